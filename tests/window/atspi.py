#!/usr/bin/python3
"""The window as a screen reader sees it, through AT-SPI: the form a frame,
the browse buttons named by what they choose, the fields by their labels,
and the notice announced when Convertir finds both names missing.

Usage: atspi.py PROGRAM (in a D-Bus session, on an X server)."""
import os
import subprocess
import sys
import time

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib
    import pyatspi
except (ImportError, ValueError) as missing:
    print(f"SKIP: no pyatspi ({missing}); scripts/install-deps.sh gui installs it")
    sys.exit(77)

TIMEOUT = 60.0  # seconds; generous for a loaded machine
NOTICE = "Indiquer un nom de fichier RV Indiquer un nom de fichier QUILDO "


def pump(seconds=0.05):
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.01)


def wait_for(what, find):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        try:
            found = find()
        except Exception:  # the tree may change under us while it is built
            found = None
        if found:
            return found
        pump()
    sys.exit(f"FAIL: {what} not seen within {TIMEOUT:.0f} s")


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def by_role(root, role):
    return [n for n in descendants(root) if n.getRole() == role]


def main():
    program = sys.argv[1]
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    env.pop("QT_QPA_PLATFORMTHEME", None)
    events = []

    def on_event(event):
        try:
            if event.source.getRole() == pyatspi.ROLE_STATUS_BAR:
                events.append((event.type, event.source.name))
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name")
    pyatspi.Registry.registerEventListener(on_event, "object:announcement")
    failures = []
    passed = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        (passed if ok else failures).append(what)

    process = subprocess.Popen([program], env=env, cwd=os.environ.get("TMPDIR", "/tmp"))
    try:
        name = os.path.basename(program)
        app = wait_for(
            "the application on the accessibility bus",
            lambda: next((a for a in pyatspi.Registry.getDesktop(0) if a and a.name == name), None),
        )
        frame = wait_for(
            "the form",
            lambda: next((w for w in app if w and w.name == "Conversion RIVO vers QUILDO"), None),
        )
        check(frame.getRole() == pyatspi.ROLE_FRAME, f"the form is a frame (is {frame.getRoleName()})")

        buttons = wait_for("the buttons", lambda: (b := by_role(frame, pyatspi.ROLE_PUSH_BUTTON)) and len(b) == 4 and b)
        names = sorted(b.name for b in buttons)
        check(
            names == sorted(["Choisir le fichier extrait de RIVO", "Choisir le fichier pour QUILDO", "Convertir", "Quitter"]),
            f"the buttons' names: {names}",
        )
        fields = by_role(frame, pyatspi.ROLE_TEXT) + by_role(frame, pyatspi.ROLE_ENTRY)
        field_names = sorted(f.name for f in fields)
        check(field_names == ["Fichier extrait de RIVO :", "Fichier pour QUILDO :"], f"the fields' names: {field_names}")
        notices = by_role(frame, pyatspi.ROLE_STATUS_BAR)
        check(len(notices) == 1 and notices[0].name == "", "one status line, empty at the start")

        # Both names empty, then Convertir, as a screen reader's user would.
        for field in fields:
            field.queryEditableText().setTextContents("")
        convertir = next(b for b in buttons if b.name == "Convertir")
        action = convertir.queryAction()
        press = next(i for i in range(action.nActions) if action.getName(i) in ("press", "Press", "click"))
        action.doAction(press)
        wait_for("the notice's announcement", lambda: any(text == NOTICE for _, text in events))
        check(True, f"announced: {events[-1]}")
        check(notices and notices[0].name == NOTICE, "the status line reads the notice")
    finally:
        process.terminate()
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
    print(f"{len(passed)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
