"""The X side of the end-to-end tests: a private Xvfb display, and its screen as a PNG picture."""

import os
import select
import signal
import struct
import subprocess
import time
import zlib

from wine_prefix import WineError

SCREEN = "1024x768x24"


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
