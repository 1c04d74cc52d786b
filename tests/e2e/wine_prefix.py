"""Wine prefixes for the end-to-end tests: a template of each kind (32-bit Windows, or 64-bit
Windows where our 32-bit programs run under WOW64), built once, and the private clones made of it."""

import fcntl
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
# One template prefix for every build of the checkout; WINEHOST_TEMPLATE puts it elsewhere. The
# 64-bit template lies beside it, its name ending in "-win64".
TEMPLATE = Path(os.environ.get("WINEHOST_TEMPLATE", REPO / "build" / "wine-template"))
ARCHES = ("win32", "win64")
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
