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
import fcntl
import json
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
# One template prefix for every build of the checkout; WINEHOST_TEMPLATE puts it elsewhere. The
# 64-bit template lies beside it, its name ending in "-win64".
TEMPLATE = Path(os.environ.get("WINEHOST_TEMPLATE", REPO / "build" / "wine-template"))
ARCHES = ("win32", "win64")
# Program Files as a 32-bit program sees it, and the folder that holds what it sees as its system
# folder: under WOW64 both are redirected.
PROGRAM_FILES = {"win32": r"C:\Program Files", "win64": r"C:\Program Files (x86)"}
SYSTEM_FOLDER = {"win32": r"C:\windows\system32", "win64": r"C:\windows\syswow64"}
SCREEN = "1024x768x24"
X11_DRIVER_KEY = r"HKCU\Software\Wine\X11 Driver"
DRIVERS_KEY = r"HKCU\Software\Wine\Drivers"

# Files of the template's Windows folder that Wine only reads: a clone links them instead of copying
# (0.05 s instead of 1 s for 580 MB). Everything else, registry and .ini files included, is copied.
LINKED_SUFFIXES = {".dll", ".exe", ".drv", ".sys", ".nls", ".ocx", ".cpl", ".acm", ".tlb", ".vxd",
                   ".ds", ".ax", ".tsp", ".msstyles", ".ttf", ".fon"}


class WineError(RuntimeError):
    pass


def default_arch():
    """The default of the commands' --arch."""
    arch = os.environ.get("WINEHOST_ARCH", "win32")
    if arch not in ARCHES:
        raise WineError("WINEHOST_ARCH is %r, not one of %s" % (arch, ", ".join(ARCHES)))
    return arch


def template_of(arch):
    return TEMPLATE if arch == "win32" else TEMPLATE.with_name(TEMPLATE.name + "-" + arch)


def base_env(arch="win32"):
    """The environment every Wine command of ours runs with (prefix, HOME and DISPLAY are added)."""
    env = dict(os.environ)
    for name in ("WINEPREFIX", "WINESERVER", "WINELOADER", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env.update(WINEARCH=arch, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
               LC_ALL="C.UTF-8")  # Wine needs a UTF-8 locale for accented file names
    return env


def wine_id(arch):
    """What the template was made from: the Wine release, the prefix's kind and the way we prepare
    it."""
    release = subprocess.run(["wine", "--version"], capture_output=True, text=True, check=True)
    return "%s; %s; template 3" % (release.stdout.strip(), arch)


def wine_fonts():
    """Wine's own fonts (Tahoma, Marlett for the caption buttons...), beside its installation."""
    server = Path(shutil.which("wineserver")).resolve()
    for root in server.parents:
        if (root / "share" / "wine" / "fonts").is_dir():
            return root / "share" / "wine" / "fonts"
    raise WineError("Wine's fonts are missing: install fonts-wine")


def ensure_template(template=None, arch="win32"):
    """Builds the template prefix of that kind once (wineboot -i; on a busy machine about 20 s for
    win32, 30 s for win64); later calls find it ready."""
    template = Path(template or template_of(arch))
    template.parent.mkdir(parents=True, exist_ok=True)
    stamp = template / ".winehost-id"
    ident = wine_id(arch)
    with open(str(template) + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if stamp.exists() and stamp.read_text() == ident:
            return template
        work = Path(tempfile.mkdtemp(prefix=template.name + ".new-", dir=template.parent))
        try:
            prefix, home = work / "prefix", work / "home"
            home.mkdir()
            env = base_env(arch)
            env.update(WINEPREFIX=str(prefix), HOME=str(home))
            env.pop("DISPLAY", None)
            with open(work / "wineboot.log", "w") as log:
                run = dict(env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
                subprocess.run(["wineboot", "-i"], check=True, **run)
                # Unmanaged windows: no window manager to wait for when one closes, and Wine
                # draws the caption itself.
                subprocess.run(["wine", "reg", "add", X11_DRIVER_KEY, "/v", "Managed", "/d", "N",
                                "/f"], check=True, **run)
                # No audio driver: the same answer (no sound device) on every machine, and no
                # complaints from the sound library where there is no card.
                subprocess.run(["wine", "reg", "add", DRIVERS_KEY, "/v", "Audio", "/d", "", "/f"],
                               check=True, **run)
                subprocess.run(["wineserver", "-w"], check=True, **run)
            # This Wine does not look for its own fonts where it installed them; a font folder of
            # Windows is always searched.
            for font in wine_fonts().iterdir():
                shutil.copy2(font, prefix / "drive_c" / "windows" / "Fonts" / font.name)
            # The user's shell folders are links into the builder's HOME: make them real folders.
            for link in (prefix / "drive_c" / "users").glob("*/*"):
                if link.is_symlink():
                    link.unlink()
                    link.mkdir()
            (prefix / ".winehost-id").write_text(ident)
            if template.exists():
                shutil.rmtree(template)
            prefix.rename(template)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return template


def clone_prefix(template, target):
    """Copies the template to target, linking the files that Wine only reads."""
    template, target = Path(template), Path(target)
    windows = template / "drive_c" / "windows"
    with open(str(template) + ".lock", "r") as lock:
        fcntl.flock(lock, fcntl.LOCK_SH)
        for folder, dirs, files in os.walk(template):
            src = Path(folder)
            dst = target / src.relative_to(template)
            dst.mkdir(exist_ok=True)
            shutil.copystat(src, dst)
            for name in dirs + files:
                s, d = src / name, dst / name
                if s.is_symlink():
                    os.symlink(os.readlink(s), d)
                elif name in files:
                    if s.suffix.lower() in LINKED_SUFFIXES and windows in s.parents:
                        os.link(s, d)
                    else:
                        shutil.copy2(s, d)
            dirs[:] = [n for n in dirs if not (src / n).is_symlink()]
    return target


def _end_with_parent():
    """In a child before exec: have the kernel end it if we die without cleaning up."""
    try:
        import ctypes
        ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def start_xvfb(log, screen=SCREEN):
    """Starts a private Xvfb on a display number that it picks itself; returns (Popen, ':N')."""
    read_end, write_end = os.pipe()
    try:
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                                 "-nolisten", "tcp", "-noreset"],
                                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log,
                                stderr=log, preexec_fn=_end_with_parent)
        os.close(write_end)
        write_end = None
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                proc.kill()
                proc.wait()
                raise WineError("Xvfb did not start")
            number += chunk
        return proc, ":" + number.decode().strip()
    finally:
        os.close(read_end)
        if write_end is not None:
            os.close(write_end)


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


def parse_reg(text):
    """Parses a REGEDIT4/5 export into {key path: {value name: value}}, in file order."""
    tree, current = {}, None
    lines = text.replace("\r\n", "\n").split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        while line.endswith("\\") and i < len(lines) and "=hex" in line:
            line = line[:-1] + lines[i].strip()
            i += 1
        if line.startswith("[") and line.endswith("]"):
            current = tree.setdefault(line[1:-1], {})
        elif current is not None and (line.startswith('"') or line.startswith("@=")):
            name, rest = _reg_name(line)
            current[name] = _reg_data(rest)
    return tree


def _reg_name(line):
    if line.startswith("@="):
        return "", line[2:]
    name, i = _reg_string(line, 0)
    return name, line[i + 1:]


def _reg_string(line, start):
    """The quoted string at line[start]; returns (text, index after the closing quote)."""
    out, i = [], start + 1
    escapes = {"n": "\n", "r": "\r", "0": "\0"}
    while line[i] != '"':
        if line[i] == "\\":
            i += 1
            out.append(escapes.get(line[i], line[i]))
        else:
            out.append(line[i])
        i += 1
    return "".join(out), i + 1


def _reg_data(rest):
    if rest.startswith('"'):
        return _reg_string(rest, 0)[0]
    if rest.startswith("dword:"):
        return int(rest[6:], 16)
    kind, _, body = rest.partition(":")
    raw = bytes(int(b, 16) for b in body.split(",") if b)
    if kind == "hex(2)":
        return raw.decode("utf-16-le").rstrip("\0")
    if kind == "hex(7)":
        return [s for s in raw.decode("utf-16-le").split("\0") if s]
    if kind == "hex(b)":
        return int.from_bytes(raw, "little")
    return raw


def xwd_to_rgb(data):
    """Decodes a TrueColor XWD image (as Xvfb gives at depth 24) into (width, height, RGB bytes)."""
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    masks, ncolors = header[14:17], header[19]
    stride = bits_per_pixel // 8  # Xvfb at depth 24 gives packed 3-byte pixels
    if bits_per_pixel not in (24, 32) or any(m not in (0xFF, 0xFF00, 0xFF0000) for m in masks):
        raise WineError("unsupported XWD image: %d bits per pixel" % bits_per_pixel)
    start = header_size + ncolors * 12
    # Byte of each colour within a pixel, by its mask and the image's byte order.
    offsets = [(m.bit_length() - 1) // 8 for m in masks]
    if byte_order == 1:
        offsets = [stride - 1 - o for o in offsets]
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * stride]
        out = y * width * 3
        for channel, offset in enumerate(offsets):
            rgb[out + channel:out + width * 3:3] = row[offset::stride]
    return width, height, bytes(rgb)


def rgb_to_png(width, height, rgb):
    def chunk(kind, body):
        crc = zlib.crc32(kind + body)
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)
    stride = width * 3
    raw = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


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
