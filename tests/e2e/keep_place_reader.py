#!/usr/bin/python3
"""Checks through AT-SPI that the running Tarvex keeps the row at the top of its list.

Holds loopback connections on 127.0.0.3 (their rows sort after 127.0.0.1 and 127.0.0.2),
scrolls the list with the wheel until one of them is at the top, opens connections on
127.0.0.2 (rows above it), waits for the rebuild that lists them and reads the top row again.
Every connection is the script's own, on loopback, and goes when it ends.
Usage: keep_place_reader.py <window id>
"""
import socket
import subprocess
import sys
import time

import pyatspi

WAIT_STEPS = 150  # of 0.1 s each
OURS = "127.0.0.3:"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe):
    for _ in range(WAIT_STEPS):
        try:
            value = probe()
        except Exception:  # the tree is being rebuilt
            value = None
        if value:
            return value
        time.sleep(0.1)
    fail(what)


def connections(address, count):
    listener = socket.socket()
    listener.bind((address, 0))
    listener.listen(count)
    held = [listener]
    for _ in range(count):
        client = socket.socket()
        client.bind((address, 0))
        client.connect(listener.getsockname())
        server, _ = listener.accept()
        held += [client, server]
    return held


def table():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "Tarvex":
            return pyatspi.findDescendant(
                app, lambda n: n is not None and n.getRole() == pyatspi.ROLE_TABLE)
    return None


def row_count(list_table):
    return list_table.queryTable().nRows


def local_text(list_table, row):
    return list_table.queryTable().getAccessibleAt(row, 1).name


def top_row(list_table):
    """The row whose first cell sits highest among the cells inside the viewport."""
    cells = list_table.queryTable()
    top_y = list_table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y
    header = cells.getColumnHeader(0)
    if header is not None:
        extents = header.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        top_y = extents.y + extents.height
    best = None
    for row in range(cells.nRows):
        y = cells.getAccessibleAt(row, 1).queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y
        if y >= top_y - 1 and (best is None or y < best[0]):
            best = (y, row)
    return best[1] if best else None


def top_with_text(list_table):
    """(row, local text) of the top row, or None while the list is being rebuilt."""
    row = top_row(list_table)
    return None if row is None else (row, local_text(list_table, row))


def main():
    window = sys.argv[1]
    held = connections("127.0.0.3", 120)
    list_table = wait_for("no list on the accessibility bus", table)
    first = wait_for("our rows were never listed", lambda: next(
        (r for r in range(row_count(list_table)) if local_text(list_table, r).startswith(OURS)),
        None) if row_count(list_table) > 200 else None)

    extents = list_table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(extents.x + extents.width // 2),
                    str(extents.y + extents.height // 2)], check=True)
    for _ in range(60):
        try:
            row = top_row(list_table)
        except Exception:  # the list is being rebuilt
            row = None
        if row is not None and row >= first + 30:
            break
        subprocess.run(["xdotool", "click", "5"], check=True)
        time.sleep(0.05)
    row, before = wait_for("the top row cannot be read", lambda: top_with_text(list_table))
    if not before.startswith(OURS):
        fail("could not scroll to our rows: top row %d reads %r" % (row, before))
    count = row_count(list_table)
    print("top row before:", row, before, "of", count)

    held += connections("127.0.0.2", 40)
    wait_for("the new rows were never listed", lambda: row_count(list_table) >= count + 81)
    time.sleep(0.5)
    row_after, after = wait_for("the top row cannot be read",
                                lambda: top_with_text(list_table))
    print("top row after:", row_after, after, "of", row_count(list_table))
    if after != before:
        fail("the top row read %r before and %r after rows were added above it" % (before, after))
    return 0


if __name__ == "__main__":
    sys.exit(main())
