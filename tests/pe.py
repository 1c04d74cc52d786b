"""Reads what the tests check in a PE32 file: headers, imports and resources."""

import struct

RT_ICON = 3
RT_DIALOG = 5
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24


class PeFile:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise ValueError("not an MZ file")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        (self.machine, sections, self.timestamp, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", d, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", d, optional)[0]
        self.subsystem = struct.unpack_from("<H", d, optional + 68)[0]
        directories = struct.unpack_from("<I", d, optional + 92)[0]
        self.directories = [struct.unpack_from("<II", d, optional + 96 + 8 * i)
                            for i in range(directories)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, vaddr, rsize, raddr = struct.unpack_from("<8sIIII", d, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode(), vaddr, max(vsize, rsize), raddr))

    def offset(self, rva):
        for _, vaddr, size, raddr in self.sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + raddr
        raise ValueError("address 0x%x is in no section" % rva)

    def cstring(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("latin-1")

    def imports(self):
        """{dll name: [function names]} from the import directory."""
        rva, _ = self.directories[1]
        result = {}
        entry = self.offset(rva)
        while True:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, entry)
            if name == 0:
                return result
            functions = []
            table = self.offset(lookup or thunks)
            while True:
                thunk = struct.unpack_from("<I", self.data, table)[0]
                if thunk == 0:
                    break
                if thunk & 0x80000000:
                    functions.append("#%d" % (thunk & 0xFFFF))
                else:
                    functions.append(self.cstring(thunk + 2))
                table += 4
            result[self.cstring(name)] = functions
            entry += 20

    def resources(self):
        """{(type, name, language): bytes}; names are numbers, or strings for named entries."""
        rva, _ = self.directories[2]
        if rva == 0:
            return {}
        base = self.offset(rva)
        found = {}

        def entries(table):
            named, numbered = struct.unpack_from("<HH", self.data, base + table + 12)
            for i in range(named + numbered):
                ident, target = struct.unpack_from("<II", self.data, base + table + 16 + 8 * i)
                if ident & 0x80000000:
                    at = base + (ident & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, at)[0]
                    ident = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield ident, target

        for kind, types in entries(0):
            for name, names in entries(types & 0x7FFFFFFF):
                for language, leaf in entries(names & 0x7FFFFFFF):
                    data_rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(data_rva)
                    found[(kind, name, language)] = self.data[start:start + size]
        return found

    def resource_timestamps(self):
        """The time stamp of every resource directory table."""
        rva, _ = self.directories[2]
        base = self.offset(rva)
        stamps = []

        def walk(table):
            stamps.append(struct.unpack_from("<I", self.data, base + table + 4)[0])
            named, numbered = struct.unpack_from("<HH", self.data, base + table + 12)
            for i in range(named + numbered):
                _, target = struct.unpack_from("<II", self.data, base + table + 16 + 8 * i)
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF)

        walk(0)
        return stamps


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


def _version_node(data, at):
    """One node of a version resource: (key, value bytes, children)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    key, after = _utf16z(data, at + 6)
    after = (after + 3) & ~3
    value_bytes = 2 * value_length if kind == 1 else value_length
    value = data[after:after + value_bytes]
    children = []
    child = (after + value_bytes + 3) & ~3
    while child < at + length:
        children.append(_version_node(data, child))
        child_length = struct.unpack_from("<H", data, child)[0]
        if child_length == 0:
            break
        child = (child + child_length + 3) & ~3
    return key, value, children


def parse_version_strings(data):
    """The StringFileInfo values of a version resource: {(table, key): text}."""
    _, _, children = _version_node(data, 0)
    values = {}
    for key, _, tables in children:
        if key != "StringFileInfo":
            continue
        for table, _, strings in tables:
            for name, value, _ in strings:
                values[(table, name)] = value.decode("utf-16-le").rstrip("\0")
    return values
