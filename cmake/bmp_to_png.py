#!/usr/bin/env python3
"""Converts 24-bit bottom-up BMP files to PNG files beside them: bmp_to_png.py FILE.bmp..."""
import struct
import sys
import zlib


def convert(name):
    data = open(name, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 24:
        raise SystemExit(f"{name}: {bits} bits per pixel, 24 expected")
    row = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        source = height - 1 - y if height > 0 else y
        line = data[offset + source * row: offset + source * row + width * 3]
        # BMP keeps blue, green, red.
        rgb = bytearray(len(line))
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::3], line[1::3], line[0::3]
        rows.append(b"\0" + bytes(rgb))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, abs(height), 8, 2,
                                                              0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    open(name[:-4] + ".png", "wb").write(png)


for argument in sys.argv[1:]:
    convert(argument)
