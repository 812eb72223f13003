"""What the AT-SPI drivers of the end-to-end tests share: failing, waiting, finding, keys."""
import subprocess
import sys
import time

import pyatspi

WAIT_STEPS = 150  # of 0.1 s each: a loaded machine builds the tree slowly


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe):
    """The probe's first true value, or the test fails with `what`."""
    for _ in range(WAIT_STEPS):
        try:
            value = probe()
        except Exception:  # the tree is still being built, or rebuilt
            value = None
        if value:
            return value
        time.sleep(0.1)
    fail(what)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Tarvex":
            return app
    return None


def find(node, predicate):
    return pyatspi.findDescendant(node, lambda n: n is not None and predicate(n))


def find_role(node, role):
    return find(node, lambda n: n.getRole() == role)


def list_rows(app):
    """The connection list's cells as texts, row by row; None before the list exists."""
    table = find_role(app, pyatspi.ROLE_TABLE)
    if table is None:
        return None
    cells = table.queryTable()
    return [[cells.getAccessibleAt(r, c).name for c in range(cells.nColumns)]
            for r in range(cells.nRows)]


def key(window, keys):
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False)
    subprocess.run(["xdotool", "key", "--window", window, "--clearmodifiers", keys], check=True)
