#!/usr/bin/env python3
"""Draws the program's icon: a sheet of rows on a blue tile with a green
arrow, the conversion of one list into another.
  make_icon.py [FILE.ico]       rivo2quildo.ico, 16, 32 and 48 pixels, 32-bit
  make_icon.py --png FOLDER     FOLDER/NxN/apps/rivo2quildo.png, a hicolor theme"""
import os
import struct
import sys
import zlib


def draw(n):
    px = [[(0, 0, 0, 0)] * n for _ in range(n)]
    s = n / 32.0

    def box(x0, y0, x1, y1, c):
        for y in range(int(y0 * s), max(int(y0 * s) + 1, int(y1 * s))):
            for x in range(int(x0 * s), max(int(x0 * s) + 1, int(x1 * s))):
                if 0 <= x < n and 0 <= y < n:
                    px[y][x] = c

    blue, dark, white = (40, 90, 170, 255), (20, 50, 110, 255), (255, 255, 255, 255)
    grey, green = (150, 160, 175, 255), (40, 160, 60, 255)
    box(1, 1, 31, 31, dark)
    box(2, 2, 30, 30, blue)
    box(6, 5, 20, 27, white)            # the sheet
    for row in range(4):                # its rows
        box(8, 9 + row * 4, 18, 10.5 + row * 4, grey)
    box(15, 15, 25, 19, green)          # arrow shaft
    for i in range(6):                  # arrow head
        box(25 + i * 0.9, 11 + i, 26 + i * 0.9, 23 - i, green)
    return px


def bmp(n):
    px = draw(n)
    header = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b"".join(bytes((b, g, r, a)) for y in reversed(range(n)) for (r, g, b, a) in px[y])
    mask_row = ((n + 31) // 32) * 4
    return header + rows + b"\0" * (mask_row * n)


def png(n):
    px = draw(n)
    raw = b"".join(b"\0" + bytes(c for p in px[y] for c in p) for y in range(n))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if len(sys.argv) > 2 and sys.argv[1] == "--png":
    for n in (16, 22, 24, 32, 48, 64, 128, 256):
        folder = os.path.join(sys.argv[2], "%dx%d" % (n, n), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "rivo2quildo.png"), "wb") as f:
            f.write(png(n))
    sys.exit(0)

sizes = [16, 32, 48]
images = [bmp(n) for n in sizes]
out = struct.pack("<HHH", 0, 1, len(sizes))
offset = 6 + 16 * len(sizes)
for n, data in zip(sizes, images):
    out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
out += b"".join(images)
with open(sys.argv[1] if len(sys.argv) > 1 else "rivo2quildo.ico", "wb") as f:
    f.write(out)
