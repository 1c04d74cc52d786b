#!/usr/bin/env python3
"""Writes the two dialog templates of templates.py, and the lines of the probe's report, as the
C++ header the simulation's tests define their dialogs from, so that the native tests, the
end-to-end tests and the checks of the built programs read one description.

    templates_header.py OUTPUT_HEADER
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import templates  # noqa: E402


def literal(text):
    """A C++ string literal of the text's Windows-1252 bytes, each non-ASCII one as an escape
    that ends its piece of the literal (a hex escape would swallow the digits after it)."""
    pieces = [""]
    for byte in text.encode("cp1252"):
        if byte in (0x22, 0x5C):
            pieces[-1] += "\\" + chr(byte)
        elif 0x20 <= byte < 0x7F:
            pieces[-1] += chr(byte)
        else:
            pieces[-1] += "\\x%02X" % byte
            pieces.append("")
    if len(pieces) > 1 and pieces[-1] == "":
        pieces.pop()
    return " ".join('"%s"' % piece for piece in pieces)


def controls(name, what, template):
    lines = ["// %s, in z-order." % what,
             "inline const std::vector<sim::ControlSpec> %s = {" % name]
    for cid, cls, text, _x, _y, _cx, _cy, style, _ex_style in template["items"]:
        lines.append("    {%d, %s, 0x%08X, %s}," % (cid, literal(cls), style, literal(text)))
    lines.append("};")
    return "\n".join(lines)


def report_lines():
    lines = ["// The probe's report as its copy writes it, after the caption: a line a field (the",
             "// label before the field's text, the unit after it), then the publisher's keys' label",
             "// and a line a key.",
             "struct ReportLine {",
             "    int id;",
             "    const char *label;",
             "    const char *unit; // null for none",
             "};",
             "inline const ReportLine kReportLines[] = {"]
    for cid, label, unit in templates.PROBE_REPORT_LINES:
        lines.append("    {%d, %s, %s}," % (cid, literal(label),
                                             literal(unit) if unit else "nullptr"))
    lines.append("};")
    cid, label = templates.PROBE_REPORT_KEYS
    lines.append("const int kReportKeysId = %d;" % cid)
    lines.append("inline const char kReportKeysLabel[] = %s;" % literal(label))
    return "\n".join(lines)


def main():
    header = "\n".join([
        "// The programs' dialog templates as the simulation builds them, written from",
        "// tests/templates.py by tests/templates_header.py: edit the description, not this file.",
        "#pragma once",
        "",
        '#include "platform/sim/sim.h"',
        "",
        "#include <vector>",
        "",
        controls("kProbeControls", "The probe's controls", templates.PROBE),
        "",
        report_lines(),
        "",
        controls("kRemoverControls", "The remover's controls", templates.REMOVER),
        "",
    ])
    out = Path(sys.argv[1])
    out.parent.mkdir(parents=True, exist_ok=True)
    # Written only when it changes, so that nothing rebuilds for nothing.
    if not out.exists() or out.read_text() != header:
        out.write_text(header)


if __name__ == "__main__":
    main()
