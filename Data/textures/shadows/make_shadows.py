#!/usr/bin/env python3
"""Writes the ground shadows' textures (Data_Materials rows 36 and 37) as
PNG files with an alpha channel: white texels whose alpha falls off from
the middle, so that the shadow pass's black colour shows as a soft blot.

  Shadow_Round.png  a round blot: units, world objects, docked units'
                    markers and the selection markers (row 36);
  Shadow_Long.png   a long blot for the horses, laid along their heading
                    (row 37).

Run from anywhere: python3 make_shadows.py. The outputs are kept in the
repository; the game build compiles them into Textures/Shadows.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
import pngfile  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 64


def png(path, width, height, pixels):
    pngfile.write(path, width, height, pixels)


def blot(rx, ry):
    """Alpha 255 in the middle, falling smoothly to 0 at the ellipse of
    half-axes rx, ry (fractions of the image's half size)."""
    pixels = []
    half = SIZE / 2.0
    for y in range(SIZE):
        for x in range(SIZE):
            dx = (x + 0.5 - half) / (half * rx)
            dy = (y + 0.5 - half) / (half * ry)
            d = (dx * dx + dy * dy) ** 0.5
            a = 0.0 if d >= 1.0 else (1.0 - d * d) ** 1.5
            pixels.append((255, 255, 255, int(round(255 * a))))
    return pixels


def main():
    png(os.path.join(HERE, "Shadow_Round.png"), SIZE, SIZE, blot(0.9, 0.9))
    png(os.path.join(HERE, "Shadow_Long.png"), SIZE, SIZE, blot(0.45, 0.9))


if __name__ == "__main__":
    main()
