#!/usr/bin/env python3
"""Checks that the committed icons regenerate byte for byte and are sound classic .ico files."""
import os
import struct
import subprocess
import sys
import tempfile

# Per icon file, its images in order as (size, bits per pixel).
EXPECTED = {
    'sysprobe': [(48, 8)],
    'purger': [(16, 4), (16, 24), (16, 32), (32, 4), (32, 8), (48, 8)],
}


def problems(data, expected):
    """Everything wrong with one .ico file's layout; empty when it is sound."""
    found = []
    reserved, kind, count = struct.unpack_from('<HHH', data)
    if (reserved, kind) != (0, 1):
        return ['not an icon file']
    end = 6 + 16 * count
    images = []
    for k in range(count):
        w, h, colours, res, planes, bpp, size, offset = struct.unpack_from(
            '<BBBBHHII', data, 6 + 16 * k)
        images.append((w, bpp))
        where = 'image %d (%dx%d, %d bpp)' % (k, w, h, bpp)
        if w != h or res or planes != 1 or colours != (16 if bpp == 4 else 0):
            found.append(where + ': bad directory entry')
        if offset != end:
            found.append(where + ': not stored right after the one before')
        end = offset + size
        if end > len(data):
            found.append(where + ': runs past the end of the file')
            continue
        if data[offset:offset + 8] == b'\x89PNG\r\n\x1a\n':
            found.append(where + ': PNG, not a DIB')
            continue
        hsize, bw, bh, bplanes, bbpp, compression = struct.unpack_from('<IiiHHI', data, offset)
        if (hsize, bw, bh, bplanes, bbpp, compression) != (40, w, 2 * h, 1, bpp, 0):
            found.append(where + ': header does not match its directory entry')
        palette = 4 << bpp if bpp <= 8 else 0
        rows = (w * bpp + 31) // 32 * 4 * h
        mask = (w + 31) // 32 * 4 * h
        if size != 40 + palette + rows + mask:
            found.append(where + ': %d bytes, not header, palette, colours and mask' % size)
        if bpp == 32:
            alpha = data[offset + 40 + 3:offset + 40 + rows:4]
            if min(alpha) != 0 or max(alpha) != 255:
                found.append(where + ': alpha channel not set')
    if end < len(data):
        found.append('%d bytes after the last image' % (len(data) - end))
    if images != expected:
        found.append('images %s, expected %s' % (images, expected))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: icons_test.py REPO_ROOT')
    root = sys.argv[1]
    passed = failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, os.path.join(root, 'scripts', 'make_icons.py'), tmp],
                       check=True)
        for name, expected in EXPECTED.items():
            path = os.path.join(root, name, name + '.ico')
            if not os.path.exists(path):
                found = ['missing']
            else:
                with open(path, 'rb') as f, open(os.path.join(tmp, name + '.ico'), 'rb') as g:
                    data, fresh = f.read(), g.read()
                found = [] if fresh == data else ['does not match a fresh regeneration']
                try:
                    found += problems(data, expected)
                except struct.error:
                    found.append('truncated')
            for problem in found:
                print('%s.ico: %s' % (name, problem))
            passed, failed = passed + (not found), failed + bool(found)
    print('icons: %d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
