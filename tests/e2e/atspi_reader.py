#!/usr/bin/python3
"""A screen reader's view of the running Tarvex through AT-SPI.

Reads the status bar's three text parts and the toolbar buttons' names, presses Alt+3 and
reads the view mode and the list again. Exits 0 when everything reads as expected.
Usage: atspi_reader.py <window id> <local port of a connection the caller holds open>
"""
import sys

import pyatspi

from atspi_common import application, fail, find_role, key, list_rows, wait_for

TOOL_TIPS = {
    "Forces an update of the list of connections (F5)",
    "Displays statistics on network interfaces",
    "Показать кэш разрешенных имен хоста               ",
    "Запрос хоста для измерения Скорости и/или состоян-я",
    "Перевести пунктирный IP в символы      ",
    "Имя хоста в Буфер обмена  ",
    "Окно параметров настройки..",
    "Определить сервер сети в отдаленном хосте       ",
    "Закрыть выбранное подключение    ",
    # The extended view's switch beside the refresh button.
    "Расширенный вид",
}


def status_parts(app):
    bar = find_role(app, pyatspi.ROLE_STATUS_BAR)
    if bar is None or bar.childCount != 3:
        return None
    return [bar.getChildAtIndex(i).name for i in range(3)]


def button_names(app):
    toolbar = find_role(app, pyatspi.ROLE_TOOL_BAR)
    if toolbar is None:
        return None
    names = []
    for child in toolbar:
        # Separators reach AT-SPI as fillers.
        if child is None or child.getRole() in (pyatspi.ROLE_SEPARATOR, pyatspi.ROLE_FILLER):
            continue
        # The toolbar's overflow button exists but is not shown while everything fits.
        if not child.getState().contains(pyatspi.STATE_SHOWING):
            continue
        names.append(child.name or "<%s unnamed>" % child.getRoleName())
    return names


def main():
    window, port = sys.argv[1], sys.argv[2]
    app = wait_for("Tarvex never appeared on the accessibility bus", application)

    parts = wait_for("the status bar has no three readable parts",
                     lambda: (p := status_parts(app)) and all(p) and p)
    print("status parts:", parts)
    if parts[2] != "Все.......":
        fail("part 3 reads %r, not the view mode" % parts[2])

    names = wait_for("no toolbar", lambda: button_names(app))
    print("toolbar buttons:", names)
    if set(names) != TOOL_TIPS or len(names) != len(TOOL_TIPS):
        fail("toolbar button names %r" % names)

    key(window, "alt+3")
    wait_for("part 3 never read 'Установлено' after Alt+3",
             lambda: status_parts(app)[2] == "Установлено")

    def established_only():
        rows = list_rows(app)
        tcp = [row for row in rows if row[2] == "TCP"]
        ours = [row for row in tcp if row[1].endswith(":" + port) or row[0].endswith(":" + port)]
        return tcp and ours and all(row[3] == "Established" for row in tcp) and rows
    rows = wait_for("the list does not show only established TCP rows", established_only)
    print("rows after Alt+3:", len(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
