#!/usr/bin/python3
"""What a screen reader's user hears of the page: orca itself, reading
Chromium or Firefox with a window on a private X server, while Convertir is
pressed with the keyboard on it: the notice, a short record's error, a
refused name, the spreadsheet's warning and the report's summary must each
be spoken. orca's set-up and clean-up are the window's (tests/window/orca.py);
orca-drive.mjs drives the browser one step at a time.

Usage: orca.py chromium|firefox PAGE EXAMPLE (inside dbus-run-session)."""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
# The window's orca.py, ahead of this file of the same name.
sys.path.insert(0, os.path.dirname(os.path.abspath(os.environ["R2Q_ORCA_PY"])))
import orca  # noqa: E402

HEARD = {
    "notice": "Indiquer un nom de fichier RV",
    "short": "Indice de liste hors limites",
    "name": "Nom de fichier réservé par Windows",
    "warning": "sans niveau",
    "report": "Enregistrements convertis : 6",
}


def main():
    name, page, example = sys.argv[1:4]
    for tool in ["orca", "Xvfb", "xdotool", "speech-dispatcher"]:
        orca.need(tool)
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        sys.exit("FAIL: run inside dbus-run-session")
    import ctypes
    ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
    run = orca.Run()
    failed = 0
    try:
        run.start_desktop()
        folder = tempfile.mkdtemp(dir=run.home)
        driver = run.start("program", ["node", os.path.join(here, "orca-drive.mjs"), name, page, example, folder],
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        def said(expected):
            line = driver.stdout.readline().strip()
            if line != expected:
                run.fail(f"the driver said {line!r} instead of {expected}")

        def go_on():
            driver.stdin.write("\n")
            driver.stdin.flush()

        said("LOADED")
        window = run.wait_for("the browser's window", lambda: run.xdotool(
            "search", "--onlyvisible", "--name", "Conversion RIVO vers QUILDO")).split()[0]
        # Below the browser's bars, in the page's blank left margin.
        run.xdotool("mousemove", "--window", window, "20", "400", "click", "1")
        go_on()
        for step in HEARD:
            # The focus moved to Convertir through a field. Not waited for in
            # orca's speech: orca drops a focus now and then (1 run in 20
            # under load), which is not what is tested here.
            said(f"NAME {step}")
            go_on()
            said(f"READY {step}")
            before = len(run.speech())
            go_on()
            said(f"STEP {step}")
            run.wait_for(f"{step}: {HEARD[step]!r} spoken",
                         lambda: any(HEARD[step] in s for s in run.speech()[before:]))
            heard = [s.split("SPEECH OUTPUT:")[1].strip()[:200] for s in run.speech()[before:]]
            doubled = [s for s in heard if s.count("Fichier extrait de RIVO") > 1]
            if doubled:
                run.fail(f"{step}: the chooser's name said twice: {doubled}")
            print(f"ok   {name} {step}: {heard}")
            go_on()
        driver.stdin.close()
        driver.wait(timeout=60)
        print(f"{len(HEARD)} passed, 0 failed")
        return 0
    finally:
        run.stop()


if __name__ == "__main__":
    sys.exit(main())
