"""Reads what the tests check in a PE32 file: headers, imports and resources, through pefile
(Debian's python3-pefile); and the resource formats pefile leaves as bytes: dialog templates and
icon groups."""

import struct

try:
    import pefile
except ImportError:  # pragma: no cover - a machine without the package
    raise SystemExit("the resource checks need pefile: install python3-pefile "
                     "(scripts/setup.sh does), or run them with an interpreter that sees it")

RT_ICON = 3
RT_DIALOG = 5
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24


def _name(entry):
    """A resource directory entry's number, or its name for a named entry."""
    return entry.id if entry.name is None else str(entry.name)


class PeFile:
    def __init__(self, path):
        self.image = pefile.PE(path)
        self.machine = self.image.FILE_HEADER.Machine
        self.timestamp = self.image.FILE_HEADER.TimeDateStamp
        self.characteristics = self.image.FILE_HEADER.Characteristics
        self.magic = self.image.OPTIONAL_HEADER.Magic
        self.subsystem = self.image.OPTIONAL_HEADER.Subsystem

    def imports(self):
        """{dll name: [function names]} from the import directory ("#N" for an ordinal)."""
        result = {}
        for entry in getattr(self.image, "DIRECTORY_ENTRY_IMPORT", []):
            result[entry.dll.decode("latin-1")] = [
                imp.name.decode("latin-1") if imp.name else "#%d" % imp.ordinal
                for imp in entry.imports]
        return result

    def _resource_tree(self):
        return getattr(self.image, "DIRECTORY_ENTRY_RESOURCE", None)

    def resources(self):
        """{(type, name, language): bytes}; names are numbers, or strings for named entries."""
        found = {}
        root = self._resource_tree()
        for kind in root.entries if root else []:
            for name in kind.directory.entries:
                for language in name.directory.entries:
                    leaf = language.data.struct
                    found[(_name(kind), _name(name), language.id)] = self.image.get_data(
                        leaf.OffsetToData, leaf.Size)
        return found

    def resource_timestamps(self):
        """The time stamp of every resource directory table."""
        stamps = []

        def walk(directory):
            stamps.append(directory.struct.TimeDateStamp)
            for entry in directory.entries:
                if hasattr(entry, "directory"):
                    walk(entry.directory)

        root = self._resource_tree()
        if root:
            walk(root)
        return stamps

    def version_strings(self):
        """The StringFileInfo values of the version resource: {(table, key): text}."""
        values = {}
        for info in getattr(self.image, "FileInfo", [[]])[0]:
            if info.Key != b"StringFileInfo":
                continue
            for table in info.StringTable:
                for key, value in table.entries.items():
                    values[(table.LangID.decode(), key.decode())] = value.decode()
        return values


def _utf16z(data, at):
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def _sz_or_ord(data, at):
    """A name-or-ordinal field of a dialog template: (value, next offset)."""
    first = struct.unpack_from("<H", data, at)[0]
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    if first == 0:
        return "", at + 2
    return _utf16z(data, at)


CLASS_ATOMS = {0x80: "Button", 0x81: "Edit", 0x82: "Static", 0x83: "ListBox",
               0x84: "ScrollBar", 0x85: "ComboBox"}


def parse_dialogex(data):
    """An extended dialog template as a dict, with its items as a list of dicts."""
    version, signature, help_id, ex_style, style, count, x, y, cx, cy = struct.unpack_from(
        "<HHIIIHhhhh", data, 0)
    if (version, signature) != (1, 0xFFFF):
        raise ValueError("not an extended dialog template")
    at = 26
    menu, at = _sz_or_ord(data, at)
    window_class, at = _sz_or_ord(data, at)
    title, at = _utf16z(data, at)
    dialog = dict(help_id=help_id, ex_style=ex_style, style=style, x=x, y=y, cx=cx, cy=cy,
                  menu=menu, window_class=window_class, title=title, items=[])
    if style & 0x40:  # DS_SETFONT
        points, weight, italic, charset = struct.unpack_from("<HHBB", data, at)
        face, at = _utf16z(data, at + 6)
        dialog.update(font_points=points, font_weight=weight, font_italic=italic,
                      font_charset=charset, font_face=face)
    for _ in range(count):
        at = (at + 3) & ~3
        item_help, item_ex, item_style, ix, iy, icx, icy, item_id = struct.unpack_from(
            "<IIIhhhhi", data, at)
        at += 24
        item_class, at = _sz_or_ord(data, at)
        item_class = CLASS_ATOMS.get(item_class, item_class)
        text, at = _sz_or_ord(data, at)
        extra = struct.unpack_from("<H", data, at)[0]
        at += 2 + extra
        dialog["items"].append(dict(help_id=item_help, ex_style=item_ex, style=item_style,
                                    x=ix, y=iy, cx=icx, cy=icy, id=item_id,
                                    window_class=item_class, text=text, extra=extra))
    return dialog


def parse_group_icon(data):
    """The images of an icon group: [(width, height, bits per pixel)]."""
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    images = []
    for i in range(count):
        width, height, _, _, _, bits, _, _ = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
        images.append((width or 256, height or 256, bits))
    return images
