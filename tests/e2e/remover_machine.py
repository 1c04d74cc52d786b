"""The remover's machine: a prefix with the user's shell folders named and titles laid out in it as
their installers lay them out, snapshots of its disk and keys and how two of them differ, one
removal through the window, and the test base that keeps such a machine for a test class."""

import hashlib
import os
import shutil
from pathlib import Path

import remover_window
from titles import ACCENTED, GROUP_FILES, INSTALLED_FILES, UNACCENTED
from window_harness import IDYES, ProgramTest

# The registry keys the remover reads and removes below.
CURRENT_VERSION = r"HKLM\Software\Microsoft\Windows\CurrentVersion"
SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"
PUBLISHER_KEY = r"HKCU\Software\Lu Vareno"
UNINSTALL_KEY = CURRENT_VERSION + r"\Uninstall"


class RemoverMachine:
    """A prefix as the remover finds it: the user's Programs and Desktop folders named in the
    registry where Windows names them, Program Files where the prefix has it; titles installed
    into it, and what is on its disk and in the remover's keys."""

    def __init__(self, host):
        self.host = host
        user = "C:\\users\\" + host.user_folder().name
        self.programs = user + r"\Start Menu\Programs"
        self.desktop = user + r"\Desktop"
        self.documents = user + r"\Documents"
        host.reg_add(SHELL_FOLDERS, "Programs", self.programs)
        host.reg_add(SHELL_FOLDERS, "Desktop", self.desktop)
        self.program_files = host.reg_query(CURRENT_VERSION, "ProgramFilesDir")
        # The publisher's folders below Program Files and below Programs.
        self.pf = "%s\\%s" % (self.program_files, ACCENTED)
        self.pg = "%s\\%s" % (self.programs, ACCENTED)
        for folder in (self.programs, self.desktop):
            host.path(folder).mkdir(parents=True, exist_ok=True)

    def folder_of(self, title, publisher=ACCENTED):
        return "%s\\%s\\%s" % (self.program_files, publisher, title.folder)

    def group_of(self, title):
        return "%s\\%s" % (self.pg, title.group)

    def shortcut_of(self, title):
        return "%s\\%s.lnk" % (self.desktop, title.shortcut)

    def write(self, windows_path, text="x"):
        path = self.host.path(windows_path)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return path

    def install(self, title, publishers=None, text="x", hkcu=True):
        """The title as its installer lays it out: three files and a subfolder of two in each
        install folder (by default below both publisher's names for a download edition), two
        shortcuts in its group, its desktop shortcut and its key in each hive (hkcu False: only
        in HKEY_LOCAL_MACHINE); each file holds text."""
        if publishers is None:
            publishers = (ACCENTED, UNACCENTED) if title.unaccented_too else (ACCENTED,)
        for publisher in publishers:
            for name in INSTALLED_FILES:
                self.write(self.folder_of(title, publisher) + "\\" + name, text)
        if title.group:
            for name in GROUP_FILES:
                self.write(self.group_of(title) + "\\" + name, text)
        self.write(self.shortcut_of(title), text)
        if title.key:
            if hkcu:
                self.host.reg_add(PUBLISHER_KEY + "\\" + title.key, "Version", "1.0")
            self.host.reg_add(UNINSTALL_KEY + "\\" + title.key, "DisplayName", title.line)

    def uninstall_everything(self, titles):
        """Takes away, from the Linux side, the publisher's folders, the titles' shortcuts and
        keys: the machine as before any title was installed."""
        for folder in (self.pf, "%s\\%s" % (self.program_files, UNACCENTED), self.pg):
            shutil.rmtree(self.host.path(folder), ignore_errors=True)
        for title in titles:
            self.host.path(self.shortcut_of(title)).unlink(missing_ok=True)
            if title.key:
                self.host.reg_delete(PUBLISHER_KEY + "\\" + title.key)
                self.host.reg_delete(UNINSTALL_KEY + "\\" + title.key)

    def files(self):
        """Everything on drive C: but the Windows folder, as snapshot() gives it."""
        return snapshot(self.host.drive_c(), ("windows",))

    def keys(self, also=()):
        """The keys below the remover's two parents (and those given): {key: {value: data}}."""
        tree = {}
        for key in (PUBLISHER_KEY, UNINSTALL_KEY) + tuple(also):
            tree.update(self.host.reg_export(key))
        return tree

    def remove(self, ctl, line, answer=IDYES, result_ms=60000):
        """Starts the remover, removes the line through its window and closes it; returns the
        result box's text (None with No). The remover is ended by its PID if it does not close."""
        with remover_window.window(self.host, ctl) as remover:
            text = remover_window.remove_through_window(ctl, remover_window.CAPTION, line, answer,
                                                        result_ms)
            remover.close()
        return text


class RemoverTest(ProgramTest):
    """Tests of the remover's window, with the remover's machine (self.machine) in the class's
    prefix."""

    EXE = remover_window.EXE
    CAPTION = remover_window.CAPTION
    FONT = remover_window.FONT

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.machine = RemoverMachine(cls.host)


def snapshot(root, skip=()):
    """Everything below root but the relative paths in skip, links not followed: relative path ->
    (kind, mode, extended attributes, digest of the content, or the link's target). Wine keeps
    DOS attributes in extended attributes and read-only in the mode, so both count."""
    root = Path(root)
    found = {}
    for folder, dirs, files in os.walk(root):
        here = Path(folder)
        rel_here = here.relative_to(root)
        dirs[:] = [d for d in dirs if str(rel_here / d) not in skip]
        for name in dirs + files:
            path = here / name
            rel = str(path.relative_to(root))
            if path.is_symlink():
                found[rel] = ("link", None, None, os.readlink(path))
                continue
            stat = path.lstat()
            xattrs = tuple(sorted((a, os.getxattr(path, a, follow_symlinks=False))
                                  for a in os.listxattr(path, follow_symlinks=False)))
            content = hashlib.sha256(path.read_bytes()).hexdigest() if name in files else None
            found[rel] = ("dir" if name in dirs else "file", stat.st_mode, xattrs, content)
    return found


def differences(before, after):
    """How two snapshots differ, each part sorted: the paths that appeared, those that went, and
    those in both whose entry changed."""
    return (sorted(set(after) - set(before)), sorted(set(before) - set(after)),
            sorted(p for p in before if p in after and before[p] != after[p]))
