"""Checks the built programs as files: PE32 GUI for i386, small, importing only the system
libraries each uses, with no time stamps, and carrying exactly the resources they were designed
with (dialog, icon, version, manifest)."""

import argparse
import os
import re
import sys
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe  # noqa: E402
import templates  # noqa: E402

MAX_SIZE = 32 * 1024
SUPPORTED_OS = {  # Vista, 7, 8, 8.1, 10 (and 11)
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}
MANIFEST_NAMESPACES = {
    "v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
    "c": "urn:schemas-microsoft-com:compatibility.v1",
    "w": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
}
COMPANY = "Les Productions Lu Var\xe9no Inc."

PROGRAMS = {
    "sysprobe": dict(template=templates.PROBE, level="asInvoker", description="Testeur",
                     dlls={"KERNEL32.dll", "USER32.dll", "ADVAPI32.dll", "WINMM.dll"},
                     may_load_libraries=True, supported_os=SUPPORTED_OS),
    "purger": dict(template=templates.REMOVER, level="requireAdministrator",
                   description="D\xe9sinstalleur",
                   dlls={"KERNEL32.dll", "USER32.dll", "ADVAPI32.dll"},
                   may_load_libraries=False, looks_up_entry_points=True,
                   loads_themed_controls=True,
                   supported_os=set()),
}

ARGS = None


def project_version():
    with open(os.path.join(ARGS.source, "common", "version.h")) as f:
        return re.search(r'#define PROJECT_VERSION_TEXT "([^"]+)"', f.read()).group(1)


def each_program(check):
    """Runs a check once for each program, as a subtest of its own."""
    def run(self):
        for name, expected in PROGRAMS.items():
            path = os.path.join(ARGS.build, name + ".exe")
            with self.subTest(program=name):
                self.assertTrue(os.path.exists(path), path)
                check(self, name, expected, pe.PeFile(path), path)
    run.__name__ = check.__name__
    return run


class ProgramFile(unittest.TestCase):
    def resource(self, image, kind, name, language):
        found = image.resources()
        self.assertIn((kind, name, language), found, sorted(found))
        return found[(kind, name, language)]

    @each_program
    def test_pe32_gui_i386_small_and_without_time_stamps(self, name, expected, image, path):
        self.assertEqual(image.machine, 0x14C)
        self.assertEqual(image.magic, 0x10B, "PE32, not PE32+")
        self.assertEqual(image.subsystem, 2, "GUI subsystem")
        self.assertLessEqual(os.path.getsize(path), MAX_SIZE)
        self.assertEqual(image.timestamp, 0)
        self.assertEqual(set(image.resource_timestamps()), {0})

    @each_program
    def test_imports_only_the_system_libraries_it_uses(self, name, expected, image, path):
        imports = {dll.upper(): names for dll, names in image.imports().items()}
        self.assertEqual(set(imports), {dll.upper() for dll in expected["dlls"]})
        functions = {f for names in imports.values() for f in names}
        if not expected["may_load_libraries"]:
            # An entry point of a module already there (GetModuleHandleA) may be looked up:
            # that loads nothing.
            forbidden = {"LoadLibraryA", "LoadLibraryExA", "GetProcAddress", "CreateProcessA",
                         "WinExec", "ShellExecuteA"}
            if expected.get("looks_up_entry_points"):
                forbidden.discard("GetProcAddress")
                self.assertIn("GetModuleHandleA", functions)
            # The themed controls' library on XP and Server 2003, by its name, which the
            # manifest's activation context resolves to the system's copy (LoadThemedControls,
            # whose unit test pins the name and the systems).
            if expected.get("loads_themed_controls"):
                forbidden.discard("LoadLibraryA")
            self.assertFalse(functions & forbidden)

    @each_program
    def test_dialog_template_as_designed(self, name, expected, image, path):
        t = expected["template"]
        dialog = pe.parse_dialogex(self.resource(image, pe.RT_DIALOG, 101, t["language"]))
        self.assertEqual(dialog["title"], t["title"])
        self.assertEqual(hex(dialog["style"]), hex(t["style"]))
        self.assertEqual(hex(dialog["ex_style"]), hex(t["ex_style"]))
        self.assertEqual((dialog["x"], dialog["y"], dialog["cx"], dialog["cy"]),
                         (t["x"], t["y"], t["cx"], t["cy"]))
        self.assertEqual((dialog["font_points"], dialog["font_weight"],
                          dialog["font_italic"], dialog["font_charset"],
                          dialog["font_face"]), t["font"])
        self.assertEqual((dialog["menu"], dialog["window_class"], dialog["help_id"]),
                         ("", "", 0))
        self.assertEqual(len(dialog["items"]), len(t["items"]))
        for item, want in zip(dialog["items"], t["items"]):
            ident, cls, text, x, y, cx, cy, style, ex_style = want
            with self.subTest(item=text or ident):
                self.assertEqual(item["id"], ident)
                self.assertEqual(str(item["window_class"]).upper(), cls)
                self.assertEqual(item["text"], text)
                self.assertEqual((item["x"], item["y"], item["cx"], item["cy"]),
                                 (x, y, cx, cy))
                self.assertEqual(hex(item["style"]), hex(style))
                self.assertEqual(hex(item["ex_style"]), hex(ex_style))
                self.assertEqual((item["help_id"], item["extra"]), (0, 0))

    @each_program
    def test_icon_group(self, name, expected, image, path):
        t = expected["template"]
        group = self.resource(image, pe.RT_GROUP_ICON, t["icon"], t["language"])
        self.assertEqual(pe.parse_group_icon(group), t["icon_images"])

    @each_program
    def test_version_resource(self, name, expected, image, path):
        version = project_version()
        language = expected["template"]["language"]
        self.resource(image, pe.RT_VERSION, 1, language)  # the one version resource is there
        strings = image.version_strings()
        table = "%04X04E4" % language
        self.assertEqual(strings.get((table, "CompanyName")), COMPANY)
        self.assertEqual(strings.get((table, "FileDescription")), expected["description"])
        self.assertEqual(strings.get((table, "FileVersion")), version)
        self.assertEqual(strings.get((table, "ProductVersion")), version)
        self.assertEqual(strings.get((table, "OriginalFilename")), name + ".exe")

    @each_program
    def test_manifest(self, name, expected, image, path):
        ns = MANIFEST_NAMESPACES
        language = expected["template"]["language"]
        root = ET.fromstring(self.resource(image, pe.RT_MANIFEST, 1, language))
        level = root.find("v3:trustInfo/v3:security/v3:requestedPrivileges/"
                          "v3:requestedExecutionLevel", ns)
        self.assertEqual(level.get("level"), expected["level"])
        self.assertEqual(level.get("uiAccess"), "false")
        ids = {e.get("Id") for e in root.findall("c:compatibility/c:application/c:supportedOS", ns)}
        # Only the probe, which shows the version, asks for the real one.
        self.assertEqual(ids, expected["supported_os"])
        dpi = root.find("v3:application/v3:windowsSettings/w:dpiAware", ns)
        self.assertEqual(dpi.text, "true")
        # Themed controls from XP on: the Common Controls' version 6, the one x86 build.
        dependencies = [(d.get("type"), d.get("name"), d.get("version"),
                         d.get("processorArchitecture"), d.get("publicKeyToken"), d.get("language"))
                        for d in root.findall("v1:dependency/v1:dependentAssembly/"
                                              "v1:assemblyIdentity", ns)]
        self.assertEqual(dependencies, [("win32", "Microsoft.Windows.Common-Controls", "6.0.0.0",
                                         "x86", "6595b64144ccf1df", "*")])
        identity = root.find("v1:assemblyIdentity", ns)
        self.assertEqual(identity.get("version"), project_version() + ".0")
        self.assertEqual(identity.get("processorArchitecture"), "x86")

    def test_readme_quotes_the_project_version(self):
        with open(os.path.join(ARGS.source, "README.md"), encoding="utf-8") as f:
            self.assertIn("version " + project_version(), f.read())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
