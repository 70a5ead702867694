#!/usr/bin/python3
"""What a screen reader's user hears: Debian's orca itself, reading the
program on a private X server, while Convertir is pressed with the input
name missing. The notice must be spoken although the keyboard stays on the
button: its words are looked for in orca's SPEECH OUTPUT log lines.

Usage: orca.py PROGRAM (in a D-Bus session: dbus-run-session -- orca.py ...).

orca runs as it would for a user, with what it needs headless: braille off,
speech-dispatcher's sound sent to a null ALSA device (without a sink orca
stalls), and its debug log flushed line by line from orca-customizations.py,
all in a temporary home. Every process started here, and those they leave
behind (speech-dispatcher, at-spi2-registryd), is this script's child (it is
a subreaper) and is ended by its id. R2Q_ORCA_KEEP=1 keeps the temporary
home, orca's whole log in it, for a look afterwards."""
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT = 60.0  # seconds for each step; generous for a loaded machine
TITLE = "Conversion RIVO vers QUILDO"
NOTICE = "Indiquer un nom de fichier RV"
CUSTOMIZATIONS = """\
# The test reads the debug log as orca writes it.
import orca.debug
if orca.debug.debugFile:
    orca.debug.debugFile.reconfigure(line_buffering=True)
"""
SPEECHD_CONF = 'AudioOutputMethod "alsa"\n'
ASOUNDRC = "pcm.!default { type null }\n"


def skip(why):
    print(f"SKIP: {why}; scripts/install-deps.sh gui installs it")
    sys.exit(77)


def need(program):
    if not shutil.which(program):
        skip(f"no {program}")


def children():
    """The pids whose parent is this process."""
    mine = []
    me = os.getpid()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The parent comes after the command's name, which may hold spaces.
        if int(stat[stat.rindex(")") + 2 :].split()[1]) == me:
            mine.append(int(entry))
    return mine


def running(pid):
    """Reaps pid if it has ended; whether it still runs."""
    try:
        return os.waitpid(pid, os.WNOHANG) == (0, 0)
    except ChildProcessError:
        return False


def other_orcas():
    """orca refuses to start while another orca of this user runs."""
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True)
    return [int(p) for p in found.stdout.split()]


class Run:
    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="r2q-orca-")
        self.log = os.path.join(self.home, "orca.log")
        self.processes = {}
        for folder, name, text in [
            (".local/share/orca", "orca-customizations.py", CUSTOMIZATIONS),
            (".config/speech-dispatcher", "speechd.conf", SPEECHD_CONF),
            ("", ".asoundrc", ASOUNDRC),
        ]:
            os.makedirs(os.path.join(self.home, folder), exist_ok=True)
            with open(os.path.join(self.home, folder, name), "w") as f:
                f.write(text)
        runtime = os.path.join(self.home, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = {
            k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "QT_", "GTK_", "SPEECHD_"))
        }
        self.env.update(
            HOME=self.home,
            XDG_RUNTIME_DIR=runtime,
            XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
            XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
            XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
            LANG="C.UTF-8",
            LC_ALL="C.UTF-8",
            NO_AT_BRIDGE="0",
            GTK_A11Y="atspi",
        )

    def start(self, name, argv, **kwargs):
        self.processes[name] = subprocess.Popen(argv, env=self.env, cwd=self.home, **kwargs)
        return self.processes[name]

    def wait_for(self, what, found):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            result = found()
            if result:
                return result
            for name, p in self.processes.items():
                if p.poll() is not None:
                    self.fail(f"{name} ended (status {p.returncode}) while waiting for {what}")
            time.sleep(0.05)
        self.fail(f"{what} not seen within {TIMEOUT:.0f} s")

    def speech(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return [line.rstrip("\n") for line in f if "SPEECH OUTPUT:" in line]
        except FileNotFoundError:
            return []

    def fail(self, why):
        spoken = self.speech()
        print(f"FAIL: {why}")
        print(f"orca said ({len(spoken)} lines):")
        for line in spoken[-40:]:
            print("  " + line)
        if not spoken:
            try:
                with open(self.log, encoding="utf-8", errors="replace") as f:
                    tail = f.readlines()[-30:]
            except FileNotFoundError:
                tail = ["(no log)\n"]
            print("the end of its log:")
            for line in tail:
                print("  " + line.rstrip("\n"))
        raise SystemExit(1)

    def xdotool(self, *args):
        done = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=TIMEOUT)
        return done.stdout.strip() if done.returncode == 0 else ""

    def start_desktop(self):
        """A private X server, the accessibility bus, and orca once it is ready."""
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.access(launcher, os.X_OK):
            skip("no at-spi-bus-launcher")
        read, write = os.pipe()
        self.start("xvfb", ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                   pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            display = f.readline().strip()
        if not display:
            self.fail("Xvfb gave no display")
        self.env["DISPLAY"] = ":" + display
        self.start("bus", [launcher, "--launch-immediately"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # orca refuses to start while another orca of this user runs.
        self.wait_for("no other orca running", lambda: not other_orcas())
        self.start("orca", ["orca", "-d", "braille", "--debug-file", self.log],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait_for("orca ready", lambda: self.speech())

    def stop(self):
        # orca ignores SIGTERM while idle; Xvfb keeps its lock unless
        # SIGTERM ends it. What is left over (speech-dispatcher, the
        # registry, the accessibility bus) has become our child.
        order = [("program", signal.SIGKILL), ("orca", signal.SIGKILL), ("bus", signal.SIGTERM),
                 ("xvfb", signal.SIGTERM)]
        for name, sig in order:
            p = self.processes.get(name)
            if p and p.poll() is None:
                p.send_signal(sig)
                try:
                    p.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        for _ in range(3):
            left = children()
            for pid in left:
                try:
                    os.kill(pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + 10
            while left and time.monotonic() < deadline:
                left = [pid for pid in left if running(pid)]
                time.sleep(0.02)
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                    os.waitpid(pid, 0)
                except (ProcessLookupError, ChildProcessError):
                    pass
            if not children():
                break
        if os.environ.get("R2Q_ORCA_KEEP"):
            print(f"kept: {self.home}")
        else:
            shutil.rmtree(self.home, ignore_errors=True)


def main():
    program = os.path.abspath(sys.argv[1])
    for tool in ["orca", "Xvfb", "xdotool", "speech-dispatcher"]:
        need(tool)
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        sys.exit("FAIL: run inside dbus-run-session")
    # Whatever a child leaves running comes back to us, to be ended by its id.
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    run = Run()
    try:
        run.start_desktop()

        env = dict(run.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        run.processes["program"] = subprocess.Popen([program], env=env, cwd=run.home,
                                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = run.wait_for("the window", lambda: run.xdotool("search", "--onlyvisible", "--name", TITLE))
        window = window.split()[0]
        # The user puts the keyboard in the second field, and orca follows.
        # Clicked, not waited for: the window's first activation may come
        # before the program is on the accessibility bus, and go unheard.
        # orca says its name, or only its text when the click comes soon.
        before = len(run.speech())
        run.xdotool("mousemove", "--window", window, "316", "82", "click", "1")
        run.wait_for("orca in the second field", lambda: any(
            "Fichier pour QUILDO" in line or "exportrv" in line for line in run.speech()[before:]))
        before = len(run.speech())
        # Convertir, at the middle of its place in the client area (104, 136; 97 x 41).
        run.xdotool("mousemove", "--window", window, "152", "156", "click", "1")
        run.wait_for("the notice spoken", lambda: any(NOTICE in line for line in run.speech()[before:]))
        heard = next(line for line in run.speech()[before:] if NOTICE in line)
        print(f"ok   spoken: {heard}")
        print("1 passed, 0 failed")
        return 0
    finally:
        run.stop()


if __name__ == "__main__":
    sys.exit(main())
