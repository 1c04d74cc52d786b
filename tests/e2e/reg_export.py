"""The text of a registry export (REGEDIT4 or 5), as Wine's reg export writes it, read into keys and
values."""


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
