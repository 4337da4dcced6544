"""PNG files of 8-bit pixels for the generators under Data/: one writer, so
that every generated picture is encoded alike.

A picture is given as its pixels row by row, each a tuple of three values
(RGB) or four (RGBA) from 0 to 255, or as a function of x and y giving them.
"""
import struct
import zlib


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def encode(width, height, pixels):
    """The bytes of a PNG file of the pixels (RGB, or RGBA when they carry an alpha)."""
    colour_type = 6 if len(pixels[0]) == 4 else 2
    raw = b"".join(b"\x00" + bytes(c for p in pixels[y * width:(y + 1) * width] for c in p) for y in range(height))
    data = b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    return data + _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b"")


def write(path, width, height, pixels):
    with open(path, "wb") as f:
        f.write(encode(width, height, pixels))


def write_function(path, width, height, pixel):
    """The picture whose pixel at x, y is pixel(x, y)."""
    write(path, width, height, [tuple(pixel(x, y)) for y in range(height) for x in range(width)])
