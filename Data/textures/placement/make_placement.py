#!/usr/bin/env python3
"""Writes the clans' building-placement markers (Data_Materials rows 38 to
41, named by Data_Clans C47) as PNG files with an alpha channel: white
texels, so that the marker takes the colour it is drawn in (green where the
building may stand, red where it may not). Each marker spans the whole
footprint: a solid frame at its edge over a faint fill, with a pattern of
the clan's own inside. The outermost texels are clear, so that the clamped
image shows nothing beyond the footprint when it is turned.

  Placement_Clan0.png  a double frame;
  Placement_Clan2.png  a frame with a diamond;
  Placement_Clan3.png  a frame with a cross;
  Placement_Clan5.png  a frame with a ring.

Run from anywhere: python3 make_placement.py. The outputs are kept in the
repository; the game build compiles them into Textures/Placement.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
import pngfile  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 64


def png(path, width, height, pixels):
    pngfile.write(path, width, height, pixels)


def marker(pattern):
    """Alpha per texel: 0 on the outermost ring, 255 on the frame (texels 1
    to 4 from the edge), the clan's pattern at 170 and a fill of 60."""
    pixels = []
    for y in range(SIZE):
        for x in range(SIZE):
            edge = min(x, y, SIZE - 1 - x, SIZE - 1 - y)
            # u, v from -1 to 1 over the image.
            u = (x + 0.5) / SIZE * 2.0 - 1.0
            v = (y + 0.5) / SIZE * 2.0 - 1.0
            if edge == 0:
                a = 0
            elif edge <= 4:
                a = 255
            elif pattern(u, v):
                a = 170
            else:
                a = 60
            pixels.append((255, 255, 255, a))
    return pixels


PATTERNS = {
    0: lambda u, v: 0.70 <= max(abs(u), abs(v)) <= 0.76,
    2: lambda u, v: 0.55 <= abs(u) + abs(v) <= 0.65,
    3: lambda u, v: min(abs(u), abs(v)) <= 0.05,
    5: lambda u, v: 0.45 <= (u * u + v * v) ** 0.5 <= 0.53,
}


def main():
    for clan, pattern in PATTERNS.items():
        png(os.path.join(HERE, f"Placement_Clan{clan}.png"), SIZE, SIZE, marker(pattern))


if __name__ == "__main__":
    main()
