"""Wine for the end-to-end tests: private prefixes and X displays, programs, registry, winctl.

Used as a module (WineHost, WinCtl) and as a command:
    winehost.py run [--display D] [--version NAME] [--arch ARCH] -- PROGRAM [ARGS...]
        runs one Windows program in a fresh prefix and passes its exit code through;
    winehost.py show --caption TEXT [--screenshot PNG] [--display D] [--version NAME] [--arch ARCH]
                     -- PROGRAM
        on a display of the user's, runs the program until the user closes it; otherwise, headless,
        prints its window line by line as it looks, saves a screenshot, and closes it.
A prefix is 32-bit Windows (win32) or 64-bit Windows (win64), where our 32-bit programs run under
WOW64; WINEHOST_ARCH chooses the default of --arch, here and in the end-to-end scripts (win32 when
unset).
"""

import argparse
import json
import select
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

from reg_export import parse_reg
from wine_prefix import (ARCHES, DRIVERS_KEY, X11_DRIVER_KEY, WineError, base_env,  # noqa: F401
                         clone_prefix, default_arch, ensure_template, template_of)
from x_display import SCREEN, rgb_to_png, start_xvfb, xwd_to_rgb

# Program Files as a 32-bit program sees it, and the folder that holds what it sees as its system
# folder: under WOW64 both are redirected.
PROGRAM_FILES = {"win32": r"C:\Program Files", "win64": r"C:\Program Files (x86)"}
SYSTEM_FOLDER = {"win32": r"C:\windows\system32", "win64": r"C:\windows\syswow64"}


class WineHost:
    """One private prefix (a clone of the template), its own wineserver and, unless a display is
    given, its own Xvfb. arch: the prefix's kind. Use as a context manager; everything started is
    ended on exit."""

    def __init__(self, build=None, display=None, template=None, keep=False, screen=SCREEN,
                 arch="win32"):
        self.build = Path(build) if build else None
        self.keep = keep
        self.arch = arch
        if self.arch not in ARCHES:
            raise WineError("no prefix of kind %r" % self.arch)
        self._template = template or template_of(self.arch)
        # Our programs and tools are 32-bit: by default the registry as they see it, where a
        # 32-bit installer writes.
        self._views = {None: ["/reg:32"], 32: ["/reg:32"], 64: ["/reg:64"]} if (
            self.arch == "win64") else {None: [], 32: []}
        self._given_display = display
        self._screen = screen  # WIDTHxHEIGHTxDEPTH of the private Xvfb
        self._xvfb = None
        self._procs = []
        self._ctls = []
        self.root = None

    # Life cycle

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        template = ensure_template(self._template, self.arch)
        self.root = Path(tempfile.mkdtemp(prefix="winehost-"))
        self.prefix = clone_prefix(template, self.root / "prefix")
        self.home = self.root / "home"
        self.home.mkdir()
        self._log = open(self.root / "wine.log", "w")
        try:
            if self._given_display:
                self.display = self._given_display
            else:
                self._xvfb, self.display = start_xvfb(self._log, self._screen)
            self.env = base_env(self.arch)
            self.env.update(WINEPREFIX=str(self.prefix), HOME=str(self.home), DISPLAY=self.display)
            # A server of our own, started apart and warmed up with output to a file, so that no
            # Wine process holds the pipes of whoever runs the next command.
            self._quiet(["wineserver", "-p"])
            self._quiet(["wine", "cmd", "/c", "exit"])
        except BaseException:
            self.stop()
            raise

    def stop(self):
        for ctl in self._ctls:
            ctl.close()
        self._ctls = []
        if self.root is None:
            return
        if getattr(self, "env", None):
            subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=self._log, stderr=self._log)
        for proc in self._procs:
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self._procs = []
        if self._xvfb:
            self._xvfb.terminate()
            try:
                self._xvfb.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self._xvfb.kill()
                self._xvfb.wait()
            self._xvfb = None
        self._log.close()
        if not self.keep:
            shutil.rmtree(self.root, ignore_errors=True)
        self.root = None

    def _quiet(self, argv, check=True):
        result = subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=self._log,
                                stderr=self._log)
        if check and result.returncode != 0:
            raise WineError("%s failed with code %d" % (" ".join(argv), result.returncode))
        return result.returncode

    def wine(self, *args, check=True):
        """Runs a Wine command to its end; returns (exit code, output text)."""
        result = subprocess.run(["wine", *map(str, args)], env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True)
        if check and result.returncode != 0:
            raise WineError("wine %s: code %d: %s" % (" ".join(map(str, args)), result.returncode,
                                                       result.stderr.decode(errors="replace")))
        return result.returncode, result.stdout.decode(errors="replace")

    # Programs

    def start_program(self, program, *args, stdout=None):
        """Starts a program under Wine and returns its Popen; its exit code is the program's."""
        proc = subprocess.Popen(["wine", str(program), *map(str, args)], env=self.env,
                                stdin=subprocess.DEVNULL, stdout=stdout or self._log,
                                stderr=stdout or self._log)
        self._procs.append(proc)
        return proc

    def run_program(self, program, *args):
        """Runs a program with our own standard streams; returns its exit code."""
        proc = subprocess.Popen(["wine", str(program), *map(str, args)], env=self.env)
        self._procs.append(proc)
        return proc.wait()

    def exe(self, name):
        if not self.build:
            raise WineError("no build folder given")
        return self.build / name

    def winctl(self):
        """A winctl session: one Wine process that answers command after command."""
        ctl = WinCtl(self)
        self._ctls.append(ctl)
        return ctl

    def wait_window(self, caption, timeout_ms=10000):
        """Waits for a visible top-level window with exactly this caption; returns winctl's answer
        (hwnd, pid, class). Raises WinCtlError when none comes."""
        if not self._ctls:
            self.winctl()
        return self._ctls[0]("wait", caption, timeout_ms)

    def set_version(self, name):
        """The Windows version that Wine reports: win95, win98, nt40, win2k, winxp, win10..."""
        self._quiet(["wine", "winecfg", "-v", name])

    # Drive C:

    def drive_c(self, *parts):
        return self.prefix.joinpath("drive_c", *parts)

    def path(self, windows_path):
        """The file of the prefix that a Windows path (C:\\...) names."""
        drive, _, rest = windows_path.partition(":")
        if drive.lower() != "c":
            raise WineError("only drive C: is mapped: " + windows_path)
        return self.drive_c(*[p for p in rest.split("\\") if p])

    def program_files(self):
        """Program Files as a 32-bit program sees it."""
        return PROGRAM_FILES[self.arch]

    def system_folder(self):
        """The folder that a 32-bit program's system folder names."""
        return SYSTEM_FOLDER[self.arch]

    def user_folder(self, *parts):
        """The profile folder of the prefix's user (drive_c/users/NAME)."""
        users = [p for p in self.drive_c("users").iterdir() if p.name != "Public"]
        return users[0].joinpath(*parts)

    # Registry, in the view of a 32-bit program unless view is 64 (a 64-bit prefix's other view)

    def _view(self, view):
        if view not in self._views:
            raise WineError("a %s prefix has no %s-bit registry view" % (self.arch, view))
        return self._views[view]

    def reg_add(self, key, name=None, data=None, kind="REG_SZ", view=None):
        """Creates a key; with a name ("" for the default value) also sets that value."""
        argv = ["reg", "add", key]
        if name is not None:
            argv += ["/ve"] if name == "" else ["/v", name]
            argv += ["/t", kind]
            if data is not None:
                argv += ["/d", str(data)]
        self.wine(*argv, "/f", *self._view(view))

    def reg_delete(self, key, name=None, view=None):
        """Deletes a key with its subkeys, or one value; False when there was none."""
        argv = ["reg", "delete", key]
        if name is not None:
            argv += ["/ve"] if name == "" else ["/v", name]
        return self.wine(*argv, "/f", *self._view(view), check=False)[0] == 0

    def reg_export(self, key, view=None):
        """The key and its subkeys: {key path: {value name: value}}; {} when the key is missing.
        Read through an export file, which is UTF-16 whatever the console's code page."""
        out = self.root / "export.reg"
        target = "Z:" + str(out).replace("/", "\\")  # drive Z: is the Unix root
        if self.wine("reg", "export", key, target, "/y", *self._view(view),
                     check=False)[0] != 0:
            return {}
        data = out.read_bytes().decode("utf-16")
        out.unlink()
        return parse_reg(data)

    def reg_keys(self, key):
        """Names of the key's direct subkeys, or None when the key is missing."""
        tree = self.reg_export(key)
        if not tree:
            return None
        top = next(iter(tree))
        below = [k[len(top) + 1:] for k in tree if k.startswith(top + "\\")]
        return [k for k in below if "\\" not in k]

    def reg_values(self, key, view=None):
        """The key's values {name: value} ("" is the default value), or None when it is missing."""
        tree = self.reg_export(key, view)
        return next(iter(tree.values())) if tree else None

    def reg_query(self, key, name):
        """One value: str, int, list of str or bytes by its type; None when missing."""
        values = self.reg_values(key)
        return None if values is None else values.get(name)

    # Screen

    def xdotool(self, *args, check=True):
        """Runs xdotool on the display, as the person's mouse and keyboard would act; returns its
        result, output as text. Raises WineError when it fails, unless check is false."""
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=30)
        if check and result.returncode != 0:
            raise WineError("xdotool %s: code %d: %s" % (" ".join(map(str, args)),
                                                          result.returncode, result.stderr))
        return result

    def screenshot(self, png, rect=None):
        """Saves the screen, or the part of it in rect (left, top, right, bottom), as a PNG file."""
        xwd = subprocess.run(["xwd", "-root", "-silent", "-display", self.display],
                             capture_output=True, check=True).stdout
        width, height, rgb = xwd_to_rgb(xwd)
        if rect:
            left, top, right, bottom = [max(0, v) for v in rect]
            right, bottom = min(right, width), min(bottom, height)
            rgb = b"".join(rgb[(y * width + left) * 3:(y * width + right) * 3]
                           for y in range(top, bottom))
            width, height = right - left, bottom - top
        Path(png).write_bytes(rgb_to_png(width, height, rgb))
        return Path(png)


class WinCtlError(AssertionError):
    pass


class WinCtl:
    """Drives winctl.exe: each call sends one command and returns its answer as a dict."""

    def __init__(self, host):
        self._proc = subprocess.Popen(["wine", str(host.exe("winctl.exe")), "-"], env=host.env,
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=host._log)

    def __call__(self, *words, check=True, timeout=600):
        """Every command has its own time limit; timeout only guards against a stuck winctl."""
        line = " ".join(quote_word(str(w)) for w in words) + "\n"
        self._proc.stdin.write(line.encode())
        self._proc.stdin.flush()
        answer = self._read_line(timeout)
        if check and not answer.get("ok"):
            raise WinCtlError("winctl %s: %s" % (line.strip(), answer.get("error")))
        return answer

    def _read_line(self, timeout):
        out = self._proc.stdout
        ready, _, _ = select.select([out], [], [], timeout)
        line = out.readline() if ready else b""
        if not line:
            raise WinCtlError("winctl gave no answer")
        return json.loads(line)

    def close(self):
        if self._proc.poll() is None:
            self._proc.stdin.close()
            try:
                self._proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._proc.kill()
                self._proc.wait()
        self._proc.stdout.close()


def quote_word(word):
    if word and not any(c in word for c in ' \t"\\'):
        return word
    return '"' + word.replace("\\", "\\\\").replace('"', '\\"') + '"'


def window_lines(controls, lists, line_height):
    """The window's texts line by line, as they look: controls whose middles lie within half a
    line of each other, left to right. A group box counts at its caption, a list box by its lines."""
    placed = []
    for n, c in enumerate(controls):
        x, y, w, h = c["px"]
        style = c["style"] & 0xF
        is_group = c["class"].lower() == "button" and style == 7  # BS_GROUPBOX
        middle = y + line_height / 2 if is_group else y + h / 2
        text = "[%s]" % ", ".join(lists[n]) if n in lists else c["text"].strip()
        if text:
            placed.append((middle, x, text))
    placed.sort()
    lines, last = [], None
    for middle, x, text in placed:
        if last is not None and middle - last <= line_height / 2:
            lines[-1].append((x, text))
        else:
            lines.append([(x, text)])
            last = middle
    return [" ".join(text for _, text in sorted(words)) for words in lines]


def show(host, program, caption, screenshot):
    """Starts the program, prints its window's texts, saves a screenshot, and closes it."""
    proc = host.start_program(program)
    ctl = host.winctl()
    ctl("wait", caption, 30000)
    ctl("sleep", 500)  # let it paint before the screenshot
    info = ctl("info")
    controls = ctl("controls")["controls"]
    lists = {n: ctl("items", "#%d" % (n + 1))["items"]
             for n, c in enumerate(controls) if c["class"].lower() == "listbox"}
    print(info["caption"])
    for line in window_lines(controls, lists, info["base"][1]):
        print("  " + line)
    if screenshot:
        print("screenshot: %s" % host.screenshot(screenshot, info["window"]).resolve())
    ctl("close")
    ctl("gone")
    return proc.wait(timeout=30)


def _stop_on_signal(signum, frame):
    raise SystemExit(128 + signum)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawTextHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    run = commands.add_parser("run", help="run one program in a fresh prefix; exit with its code")
    shown = commands.add_parser("show", help="show a program's window, or print it when headless")
    shown.add_argument("--caption", required=True, help="the caption of the program's window")
    shown.add_argument("--screenshot", help="where to save a PNG of the window (headless only)")
    for command in (run, shown):
        command.add_argument("--display", help="an X display to use instead of a private Xvfb")
        command.add_argument("--version", help="the Windows version Wine reports (winecfg -v)")
        command.add_argument("--arch", choices=ARCHES, default=default_arch(),
                             help="the prefix's kind (default %(default)s)")
        command.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    program = args.program[1:] if args.program[:1] == ["--"] else args.program
    if not program:
        parser.error("no program given")
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, _stop_on_signal)
    build = Path(program[0]).resolve().parent
    with WineHost(build=build, display=args.display, arch=args.arch) as host:
        if args.version:
            host.set_version(args.version)
        if args.command == "show" and args.display:
            # On the user's desktop: the window manager frames the window, and the sound card
            # counts.
            host.reg_add(X11_DRIVER_KEY, "Managed", "Y")
            host.reg_delete(DRIVERS_KEY, "Audio")
        if args.command == "show" and not args.display:
            code = show(host, program[0], args.caption, args.screenshot)
        else:
            code = host.run_program(*program)
    return code if code >= 0 else 128 - code


if __name__ == "__main__":
    sys.exit(main())
