#!/usr/bin/env python3
"""Writes the ground decals' textures (Data_Materials rows 42 to 52) as PNG
files with an alpha channel; the decal layer lays them on the ground, lit
and fogged like it.

  Foundation_Clan0.png .. Foundation_Clan5.png
                      the footing of a standing building of clans 0, 2, 3
                      and 5: a rim of set stones round trodden ground
                      (rows 42 to 45);
  Foundation_Site.png the ground of a construction site: dug earth inside
                      a frame of marking lines (row 46);
  Foundation_Ruin.png the ashes where a building fell (row 47);
  Scorch_A.png .. Scorch_C.png
                      three burnt marks where lightning strikes (rows 48
                      to 50);
  Scorch_Pot.png      the splash of a fire pot (row 51);
  Scorch_Ember.png    the small burn of an ember (row 52).

Run from anywhere: python3 make_decals.py. The outputs are kept in the
repository; the game build compiles them into Textures/Decals.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
import pngfile  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 64


def png(path, width, height, pixels):
    pngfile.write(path, width, height, pixels)


def hash_noise(x, y, seed):
    """A repeatable value 0..1 for a texel."""
    n = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def smooth_noise(x, y, scale, seed):
    """Value noise over cells of `scale` texels, bilinearly smoothed."""
    fx, fy = x / scale, y / scale
    ix, iy = int(fx), int(fy)
    tx, ty = fx - ix, fy - iy
    a = hash_noise(ix, iy, seed)
    b = hash_noise(ix + 1, iy, seed)
    c = hash_noise(ix, iy + 1, seed)
    d = hash_noise(ix + 1, iy + 1, seed)
    top = a + (b - a) * tx
    bottom = c + (d - c) * tx
    return top + (bottom - top) * ty


def clamp(v):
    return max(0, min(255, int(round(v))))


def foundation(stone, ground, seed):
    """A rim of stones round trodden ground; opaque inside, soft outside."""
    pixels = []
    for y in range(SIZE):
        for x in range(SIZE):
            u = (x + 0.5) / SIZE * 2.0 - 1.0
            v = (y + 0.5) / SIZE * 2.0 - 1.0
            edge = max(abs(u), abs(v))
            n = smooth_noise(x, y, 6, seed)
            if edge > 0.78:
                # Stones: blocks of 8 texels with dark joints.
                joint = (x % 8 in (0, 7)) or (y % 8 in (0, 7))
                shade = (0.62 if joint else 0.9 + 0.2 * hash_noise(x // 8, y // 8, seed)) * (0.9 + 0.15 * n)
                colour = [c * shade for c in stone]
            else:
                shade = 0.85 + 0.3 * n
                colour = [c * shade for c in ground]
            alpha = 1.0 if edge < 0.92 else max(0.0, (1.0 - edge) / 0.08)
            pixels.append((clamp(colour[0]), clamp(colour[1]), clamp(colour[2]), clamp(255 * alpha)))
    return pixels


def site(seed):
    """Dug earth inside a frame of light marking lines."""
    pixels = []
    for y in range(SIZE):
        for x in range(SIZE):
            u = (x + 0.5) / SIZE * 2.0 - 1.0
            v = (y + 0.5) / SIZE * 2.0 - 1.0
            edge = max(abs(u), abs(v))
            n = smooth_noise(x, y, 5, seed)
            colour = [158 * (0.8 + 0.4 * n), 124 * (0.8 + 0.4 * n), 84 * (0.8 + 0.4 * n)]
            if 0.8 < edge < 0.86 or (abs(u - v) < 0.04 and edge < 0.8) or (abs(u + v) < 0.04 and edge < 0.8):
                colour = [214, 200, 160]
            alpha = 0.95 if edge < 0.9 else max(0.0, (1.0 - edge) / 0.1) * 0.95
            pixels.append((clamp(colour[0]), clamp(colour[1]), clamp(colour[2]), clamp(255 * alpha)))
    return pixels


def blotch(inner, outer, reach, seed, ragged):
    """A round burnt mark: `inner` colour in the middle fading to `outer`,
    its edge torn by noise; alpha falls off to nothing at `reach`."""
    pixels = []
    half = SIZE / 2.0
    for y in range(SIZE):
        for x in range(SIZE):
            dx = (x + 0.5 - half) / half
            dy = (y + 0.5 - half) / half
            angle = math.atan2(dy, dx)
            r = math.hypot(dx, dy)
            edge = reach * (1.0 - ragged * smooth_noise(int((angle + math.pi) * 6), 0, 1.7, seed))
            t = min(1.0, r / max(edge, 0.05))
            n = smooth_noise(x, y, 4, seed + 7)
            colour = [inner[k] + (outer[k] - inner[k]) * t for k in range(3)]
            colour = [c * (0.8 + 0.4 * n) for c in colour]
            alpha = 0.0 if t >= 1.0 else (1.0 - t ** 3) * (0.85 + 0.15 * n)
            pixels.append((clamp(colour[0]), clamp(colour[1]), clamp(colour[2]), clamp(255 * alpha)))
    return pixels


def main():
    clans = {
        "0": ((176, 164, 140), (150, 128, 96)),
        "2": ((132, 138, 148), (140, 124, 100)),
        "3": ((190, 200, 212), (160, 150, 130)),
        "5": ((178, 104, 72), (156, 120, 84)),
    }
    for k, (stone, ground) in clans.items():
        png(os.path.join(HERE, f"Foundation_Clan{k}.png"), SIZE, SIZE, foundation(stone, ground, int(k) + 3))
    png(os.path.join(HERE, "Foundation_Site.png"), SIZE, SIZE, site(11))
    png(os.path.join(HERE, "Foundation_Ruin.png"), SIZE, SIZE, blotch((20, 18, 16), (70, 64, 58), 0.98, 12, 0.15))
    png(os.path.join(HERE, "Scorch_A.png"), SIZE, SIZE, blotch((8, 6, 4), (60, 40, 24), 0.9, 21, 0.35))
    png(os.path.join(HERE, "Scorch_B.png"), SIZE, SIZE, blotch((12, 8, 6), (72, 48, 30), 0.8, 22, 0.45))
    png(os.path.join(HERE, "Scorch_C.png"), SIZE, SIZE, blotch((4, 4, 4), (52, 44, 36), 0.95, 23, 0.25))
    png(os.path.join(HERE, "Scorch_Pot.png"), SIZE, SIZE, blotch((24, 10, 4), (96, 52, 20), 0.9, 31, 0.5))
    png(os.path.join(HERE, "Scorch_Ember.png"), SIZE, SIZE, blotch((30, 16, 8), (80, 50, 30), 0.6, 41, 0.3))


if __name__ == "__main__":
    main()
