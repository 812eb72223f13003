#!/usr/bin/python3
"""Drives the running Tarvex as a user would, and reads it as a screen reader does.

1. Pauses the list (F6), reads its rows through AT-SPI, presses Ctrl+S, types a name without an
   extension into the save dialog and checks that <name>.txt holds exactly those rows, in code
   page 1251, in the list's order.
2. Opens the options sheet from the toolbar, goes to "Фильтр", clicks "TCP трафик" and checks
   that the list holds no TCP row while the sheet is still open; Escape (Cancel) brings them
   back.
Usage: snapshot_options_driver.py <window id> <local port of a connection held open> <path>
"""
import os
import subprocess
import sys
import time

import pyatspi

from atspi_common import application, fail, find, key, list_rows, wait_for

OPTIONS_BUTTON = "Окно параметров настройки.."


def snapshot_rows(path):
    """The rows of a snapshot file: [remote, local, protocol, state], state empty for UDP."""
    with open(path, "rb") as f:
        data = f.read()
    if b"\r" in data or data.startswith(b"\xef\xbb\xbf"):
        fail("the snapshot has carriage returns or a byte-order mark")
    lines = data.decode("cp1251").split("\n")
    if lines[0] != path or not lines[1].startswith("ШтампВрем: ") \
            or lines[2] != "Произведен  : Tarvex 1.6" or lines[3] != "":
        fail("the snapshot header reads %r" % lines[:4])
    rows, i = [], 4
    while i < len(lines) and lines[i]:
        remote, local, protocol = (line.split(" : ", 1)[1] for line in lines[i:i + 3])
        i += 3
        state = ""
        if protocol != "UDP":
            state = lines[i].split(" : ", 1)[1]
            i += 1
        if lines[i] != "":
            fail("a block does not end with an empty line at line %d" % i)
        i += 1
        rows.append([remote, local, protocol, state])
    if lines[i:] != [""]:
        fail("something follows the last block: %r" % lines[i:])
    return rows


def check_snapshot(app, window, port, base):
    ours = lambda rows: rows and any(r[1].endswith(":" + port) for r in rows) and rows
    wait_for("the list never showed the test connection", lambda: ours(list_rows(app)))
    key(window, "F6")
    time.sleep(1.5)  # a refresh under way ends; then the list stays as it is
    shown = list_rows(app)
    key(window, "ctrl+s")
    def save_dialog():
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Save"],
                              capture_output=True, text=True).stdout.split()
    path = base + ".txt"
    # The dialog fills its folder view first; on a loaded machine keys typed at once may go
    # nowhere, so the name is typed again until the file is there.
    for _ in range(3):
        # Looked up each time: the window first found may be replaced while the dialog forms.
        dialog = wait_for("no save dialog", save_dialog)[-1]
        subprocess.run(["xdotool", "windowactivate", "--sync", dialog], check=False)
        time.sleep(1.0)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "30", base], check=True)
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], check=True)
        for _ in range(50):
            if os.path.exists(path):
                break
            time.sleep(0.1)
        if os.path.exists(path):
            break
    if not os.path.exists(path):
        fail("the snapshot %s was not written" % path)
    written = snapshot_rows(path)
    if written != shown:
        fail("snapshot rows %r\nlist rows %r" % (written, shown))
    print("snapshot rows match the list:", len(written))
    key(window, "F7")


def check_options(app, window):
    button = wait_for("no options button", lambda: find(
        app, lambda n: n.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)
        and n.name == OPTIONS_BUTTON))
    wait_for("the list shows no TCP row to begin with",
             lambda: any(r[2] == "TCP" for r in list_rows(app)))
    # A click with the pointer: an AT-SPI action would wait for the modal sheet to end.
    box = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", "1"], check=True)
    sheet = wait_for("the options sheet never opened", lambda: find(
        app, lambda n: n.name == "Tarvex Конфигурация " and n.getRole() in (
            pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW)))
    tab = wait_for("no page tab 'Фильтр'", lambda: find(
        sheet, lambda n: n.getRole() == pyatspi.ROLE_PAGE_TAB and n.name == "Фильтр"))
    tab.queryAction().doAction(0)
    box = wait_for("no check box 'TCP трафик'", lambda: find(
        sheet, lambda n: n.getRole() == pyatspi.ROLE_CHECK_BOX and n.name == "TCP трафик"
        and n.getState().contains(pyatspi.STATE_SHOWING)))
    box.queryAction().doAction(0)
    rows = wait_for("TCP rows stayed after 'TCP трафик' was switched off",
                    lambda: (r := list_rows(app)) is not None
                    and not any(row[2] == "TCP" for row in r) and [r])
    print("rows with TCP off, sheet open:", len(rows[0]))
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("Cancel did not bring the TCP rows back",
             lambda: any(r[2] == "TCP" for r in list_rows(app)))


def main():
    window, port, base = sys.argv[1], sys.argv[2], sys.argv[3]
    app = wait_for("Tarvex never appeared on the accessibility bus", application)
    check_snapshot(app, window, port, base)
    check_options(app, window)
    return 0


if __name__ == "__main__":
    sys.exit(main())
