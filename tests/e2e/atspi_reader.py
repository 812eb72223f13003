#!/usr/bin/python3
"""A screen reader's view of the running Tarvex through AT-SPI.

Reads the status bar's three text parts and the toolbar buttons' names, presses Alt+3 and
reads the view mode and the list again. Exits 0 when everything reads as expected.
Usage: atspi_reader.py <window id> <local port of a connection the caller holds open>
"""
import subprocess
import sys
import time

import pyatspi

WAIT_STEPS = 100  # of 0.1 s each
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


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe):
    for _ in range(WAIT_STEPS):
        try:
            value = probe()
        except Exception:  # the tree is still being built
            value = None
        if value:
            return value
        time.sleep(0.1)
    fail(what)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "Tarvex":
            return app
    return None


def find(node, role):
    return pyatspi.findDescendant(node, lambda n: n is not None and n.getRole() == role)


def status_parts(app):
    bar = find(app, pyatspi.ROLE_STATUS_BAR)
    if bar is None or bar.childCount != 3:
        return None
    return [bar.getChildAtIndex(i).name for i in range(3)]


def button_names(app):
    toolbar = find(app, pyatspi.ROLE_TOOL_BAR)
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


def list_rows(app):
    table = find(app, pyatspi.ROLE_TABLE)
    if table is None:
        return None
    cells = table.queryTable()
    return [[cells.getAccessibleAt(r, c).name for c in range(cells.nColumns)]
            for r in range(cells.nRows)]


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

    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False)
    subprocess.run(["xdotool", "key", "--window", window, "--clearmodifiers", "alt+3"],
                   check=True)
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
