#!/usr/bin/env python3
"""Draws the two programs' icons and writes them as classic .ico files (DIB images, no PNG)."""
import functools
import os
import struct
import sys

# The 16 colours every display since the VGA shows, in the order 4-bpp icons use them.
VGA = ((0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
       (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255))
# 256 colours: those 16, a 6x6x6 colour cube, then greys between the cube's steps.
CUBE = [(r, g, b) for r in range(0, 256, 51) for g in range(0, 256, 51) for b in range(0, 256, 51)]
PAL256 = VGA + tuple(c for c in CUBE if c not in VGA)
PAL256 += tuple((v, v, v) for v in range(2, 256, 7) if (v, v, v) not in PAL256)[:256 - len(PAL256)]
assert len(PAL256) == 256


class Canvas:
    """A square surface sampled ss x ss times per pixel; shapes are given in pixel units."""

    def __init__(self, n, ss):
        self.n, self.ss, self.m = n, ss, n * ss
        self.s = [None] * (self.m * self.m)

    def paint(self, colour, inside, box):
        x0, y0, x1, y1 = (int(v * self.ss) for v in box)
        for j in range(max(0, y0 - 1), min(self.m, y1 + 1)):
            y = (j + 0.5) / self.ss
            for i in range(max(0, x0 - 1), min(self.m, x1 + 1)):
                x = (i + 0.5) / self.ss
                if inside(x, y):
                    self.s[j * self.m + i] = colour

    def rect(self, colour, x0, y0, x1, y1, r=0.0):
        """Rectangle, its corners rounded with radius r."""
        def inside(x, y):
            dx = max(x0 + r - x, 0.0, x - (x1 - r))
            dy = max(y0 + r - y, 0.0, y - (y1 - r))
            return x0 <= x < x1 and y0 <= y < y1 and dx * dx + dy * dy <= r * r
        self.paint(colour, inside, (x0, y0, x1, y1))

    def poly(self, colour, pts):
        def inside(x, y):
            odd = False
            for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    odd = not odd
            return odd
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        self.paint(colour, inside, (min(xs), min(ys), max(xs), max(ys)))

    def line(self, colour, pts, w):
        """Polyline of width w with round ends and joins."""
        segs, h2 = list(zip(pts, pts[1:])), w * w / 4

        def inside(x, y):
            for (ax, ay), (bx, by) in segs:
                dx, dy = bx - ax, by - ay
                t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
                ex, ey = x - ax - t * dx, y - ay - t * dy
                if ex * ex + ey * ey <= h2:
                    return True
            return False
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        self.paint(colour, inside, (min(xs) - w, min(ys) - w, max(xs) + w, max(ys) + w))

    def pixels(self):
        """Per pixel (r, g, b, a): the mean of its painted samples, a = 255 x coverage."""
        out, ss, full = [], self.ss, self.ss * self.ss
        for y in range(self.n):
            for x in range(self.n):
                got = [self.s[(y * ss + j) * self.m + x * ss + i] for j in range(ss)
                       for i in range(ss)]
                got = [c for c in got if c is not None]
                k = len(got)
                if not k:
                    out.append((0, 0, 0, 0))
                    continue
                rgb = tuple((sum(c[ch] for c in got) + k // 2) // k for ch in range(3))
                out.append(rgb + ((255 * k + full // 2) // full,))
        return out


def sysprobe_art(cv):
    """A monitor whose screen shows a green check mark."""
    edge, body, light, shade = (51, 51, 51), (204, 204, 204), (240, 240, 240), (153, 153, 153)
    cv.rect(edge, 3, 4, 45, 36, 3)
    cv.rect(light, 4, 5, 44, 35, 2)
    cv.rect(body, 5, 6, 44, 35, 2)
    cv.rect(shade, 7, 8, 41, 31)
    cv.rect((0, 51, 153), 8, 9, 40, 30)
    cv.poly((0, 102, 204), [(8, 9), (40, 9), (40, 12), (8, 24)])
    cv.rect((0, 204, 0), 37, 32, 40, 34)
    cv.rect(edge, 19, 35, 29, 40)
    cv.rect(shade, 20, 35, 28, 40)
    cv.rect(edge, 11, 39, 37, 45, 2)
    cv.rect(body, 12, 40, 36, 44, 1)
    cv.rect(light, 13, 40, 35, 41)
    tick = [(15, 19.5), (20.5, 25), (31.5, 14)]
    cv.line((0, 51, 0), tick, 7.5)
    cv.line((51, 204, 51), tick, 4.5)
    cv.line((153, 255, 153), [(16, 18.5), (20.5, 23)], 1.2)


# Per size: front face of the box (x0, y0, x1, y1), depth of its top and side, tape half
# width, and the cross: the box its strokes' centre lines span, stroke width, outline width.
# Strokes run half a pixel off the pixel centres so that at 16 and 32 they cover whole pixels.
PURGER_GEOMETRY = {
    16: ((0.5, 5.5, 9.5, 14.5), 4, 0, ((8, 7.5, 14, 13.5), 1.5, 1.0)),
    32: ((1.5, 11.5, 21.5, 29.5), 8, 2, ((15, 14.5, 27, 26.5), 3.6, 0.9)),
    48: ((2.5, 17.5, 31.5, 44.5), 12, 3, ((22, 21.5, 42, 41.5), 5.5, 2.0)),
}
PURGER_TRUE = dict(edge=(102, 51, 0), front=(204, 153, 102), top=(255, 204, 153),
                   side=(153, 102, 51), tape=(255, 255, 204), red=(255, 0, 0), dark=(102, 0, 0))
PURGER_VGA = dict(edge=(0, 0, 0), front=(128, 128, 0), top=(255, 255, 0), side=(128, 128, 0),
                  tape=(255, 255, 255), red=(255, 0, 0), dark=(128, 0, 0))


def purger_art(cv, col):
    """A cardboard box struck out by a red cross over its lower right."""
    (x0, y0, x1, y1), d, t, ((a, b, c, e), w, ow) = PURGER_GEOMETRY[cv.n]
    top = [(x0, y0), (x0 + d, y0 - d), (x1 + d, y0 - d), (x1, y0)]
    side = [(x1, y0), (x1 + d, y0 - d), (x1 + d, y1 - d), (x1, y1)]
    mid = (x0 + x1) / 2
    cv.poly(col['top'], top)
    cv.poly(col['side'], side)
    cv.rect(col['front'], x0, y0, x1, y1)
    if t:
        cv.poly(col['tape'], [(mid - t, y0), (mid - t + d, y0 - d), (mid + t + d, y0 - d),
                              (mid + t, y0)])
        cv.rect(col['tape'], mid - t, y0, mid + t, y0 + d)
    for edges in (top + [top[0]], side[1:], [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]):
        cv.line(col['edge'], edges, 1.0)
    strokes = ([(a, b), (c, e)], [(c, b), (a, e)])
    for stroke in strokes:
        cv.line(col['dark'], stroke, w + 2 * ow)
    for stroke in strokes:
        cv.line(col['red'], stroke, w)


@functools.lru_cache(maxsize=None)
def nearest(pal, rgb):
    """Index of the palette colour closest to rgb, green weighed most as the eye does."""
    return min(range(len(pal)), key=lambda i: sum(
        k * (p - c) ** 2 for k, p, c in zip((2, 4, 3), pal[i], rgb)))


def pad4(b):
    return b + bytes(-len(b) % 4)


def dib(n, bpp, px):
    """One icon image: header, palette, colour rows and 1-bpp AND mask, both bottom-up."""
    pal = {4: VGA, 8: PAL256}.get(bpp, ())
    xor = mask = b''
    for y in reversed(range(n)):
        row = px[y * n:(y + 1) * n]
        clear = [p[3] < 128 for p in row]
        if bpp == 32:
            data = bytes(v for r, g, b, a in row for v in (b, g, r, a))
        elif bpp == 24:
            data = bytes(0 if c else v for (r, g, b, a), c in zip(row, clear) for v in (b, g, r))
        else:
            idx = [0 if c else nearest(pal, p[:3]) for p, c in zip(row, clear)]
            data = bytes(idx) if bpp == 8 else bytes(
                idx[i] << 4 | idx[i + 1] for i in range(0, n, 2))
        xor += pad4(data)
        mask += pad4(bytes(sum(clear[i + k] << (7 - k) for k in range(8) if i + k < n)
                           for i in range(0, n, 8)))
    head = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, bpp, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return head + b''.join(bytes((b, g, r, 0)) for r, g, b in pal) + xor + mask


def ico(images):
    """An .ico file from (size, bpp, dib) triples, images stored in the given order."""
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = len(out) + 16 * len(images)
    for n, bpp, data in images:
        out += struct.pack('<BBBBHHII', n, n, 16 if bpp == 4 else 0, 0, 1, bpp, len(data), offset)
        offset += len(data)
    return out + b''.join(data for _, _, data in images)


def image(n, bpp, draw, *args):
    """4-bpp images are drawn unsmoothed in exact palette colours; the others smoothed."""
    cv = Canvas(n, 1 if bpp == 4 else 4)
    draw(cv, *args)
    return n, bpp, dib(n, bpp, cv.pixels())


def purger_image(n, bpp):
    return image(n, bpp, purger_art, PURGER_VGA if bpp == 4 else PURGER_TRUE)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else None
    files = {
        'sysprobe': ico([image(48, 8, sysprobe_art)]),
        'purger': ico([purger_image(n, bpp) for n, bpp in
                       ((16, 4), (16, 24), (16, 32), (32, 4), (32, 8), (48, 8))]),
    }
    for name, data in files.items():
        path = os.path.join(out, name + '.ico') if out else os.path.join(
            here, '..', name, name + '.ico')
        with open(path, 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
