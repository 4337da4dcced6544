#!/usr/bin/env python3
"""Writes the models of the introductory sequences (shown by the start-up
screens 29, 2, 113 and 1 as their control 1) and their skins.

Run from anywhere: python3 make_splash_models.py. The outputs are kept in
the repository; the game build compiles them with the model writer into
Interface/Models. A screen shows a model's x-z plane face on (x to the
right, z up), so the marks lie in that plane.

  splash_studio  the studio's card: two crossed rings of beads turning
                 about a lantern (loops; the card runs on its own clock);
  splash_engine  the engine's mark: a hub whose eight spokes (children 0-7,
                 the sequence hides the eighth) unfold once;
  splash_mark    the publisher's mark: seven tiles (children 0-6) that the
                 sequence fades in and out along one pass of the animation;
  splash_title   the title's tessellation: a ring of tiles rising and
                 turning once before the title fades.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "buildings"))
from make_building_models import png  # noqa: E402


def skin(name, base, accent):
    n = 16
    pixels = []
    for y in range(n):
        for x in range(n):
            edge = x in (0, n - 1) or y in (0, n - 1)
            t = y / (n - 1)
            c = accent if edge else tuple(int(b * (0.75 + 0.25 * t)) for b in base)
            pixels.append(c)
    png(os.path.join(HERE, name + ".png"), n, n, pixels)


def ring(radius, count, plane, size, bone):
    lines = []
    for i in range(count):
        a = 2 * math.pi * i / count
        u, v = radius * math.cos(a), radius * math.sin(a)
        x, y, z = (u, v, 0.0) if plane == "xy" else ((u, 0.0, v) if plane == "xz" else (0.0, u, v))
        lines.append(f"sphere {x:.3f} {y:.3f} {z:.3f} {size} slices 8 stacks 5 bone {bone}")
    return lines


def turn_keys(bone, axis, duration_turns, times=(0, 0.25, 0.5, 0.75, 1)):
    ax = {"x": "1 0 0", "y": "0 1 0", "z": "0 0 1"}[axis]
    return [f"key {bone} {t} rot {ax} {360 * duration_turns * t:.1f}" for t in times]


def write(name, lines):
    with open(os.path.join(HERE, name + ".txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    skin("splash_gold", (220, 170, 70), (255, 236, 180))
    skin("splash_jade", (70, 170, 130), (200, 255, 220))
    skin("splash_ink", (70, 90, 170), (190, 210, 255))

    # One tile, the child of the engine's and the publisher's marks.
    write("splash_tile", [
        "# A tile of the start-up marks (a child model).",
        "model splash_tile version 302 group 7",
        "mesh splash_tile",
        "box -0.6 -0.6 -0.6 0.6 0.6 0.6",
        "textureset ids 0 names splash_jade.tga",
    ])

    studio = [
        "# The studio's card: two crossed rings of beads turning about a lantern.",
        "model splash_studio version 302 group 7",
        "bone Root - 0 0 0 flags 0x1",
        "bone Spin Root 0 0 0",
        "clip Turn 6.0",
    ] + turn_keys("Spin", "y", 1) + ["mesh splash_studio", "sphere 0 0 0 1.6 slices 12 stacks 8 bone Root"]
    studio += ring(4.0, 12, "xz", 0.45, "Spin") + ring(4.0, 12, "xy", 0.45, "Spin")
    studio += ["skin", "state Turn loop", "entry clip Turn", "textureset ids 0 names splash_gold.tga"]
    write("splash_studio", studio)

    engine = [
        "# The engine's mark: a hub whose eight spokes unfold once.",
        "model splash_engine version 302 group 7",
        "bone Root - 0 0 0 flags 0x1",
    ]
    for i in range(8):
        engine.append(f"bone Spoke{i} Root 0 0 0")
    engine.append("clip Unfold 3.0")
    for i in range(8):
        a = 2 * math.pi * i / 8
        x, z = 4.5 * math.cos(a), 4.5 * math.sin(a)
        engine += [f"key Spoke{i} 0 pos 0 0 0", f"key Spoke{i} 0.6 pos {x:.3f} 0 {z:.3f}",
                   f"key Spoke{i} 1 pos {x:.3f} 0 {z:.3f}"]
    engine += ["mesh splash_engine", "sphere 0 0 0 2.0 slices 16 stacks 10 bone Root", "skin",
               "state Unfold", "entry clip Unfold"]
    engine += [f"child splash_tile.mdl bone Spoke{i}" for i in range(8)]
    engine += ["textureset ids 0 names splash_ink.tga"]
    write("splash_engine", engine)

    mark = [
        "# The publisher's mark: seven tiles in a flower, faded by the sequence.",
        "model splash_mark version 302 group 7",
        "bone Root - 0 0 0 flags 0x1",
        "bone Turn Root 0 0 0",
    ]
    places = [(0, 0)] + [(3.0 * math.cos(2 * math.pi * i / 6), 3.0 * math.sin(2 * math.pi * i / 6))
                         for i in range(6)]
    for i, (x, z) in enumerate(places):
        mark.append(f"bone Tile{i} Turn {x:.3f} 0 {z:.3f}")
    mark.append("clip Bloom 4.0")
    mark += turn_keys("Turn", "y", 0.25)
    mark += ["mesh splash_mark", "sphere 0 0 0 0.3 slices 6 stacks 4 bone Root", "skin", "state Bloom",
             "entry clip Bloom"]
    mark += [f"child splash_tile.mdl bone Tile{i}" for i in range(7)]
    mark += ["textureset ids 0 names splash_gold.tga"]
    write("splash_mark", mark)

    title = [
        "# The title's tessellation: a ring of tiles rising and turning once.",
        "model splash_title version 302 group 7",
        "bone Root - 0 0 0 flags 0x1",
        "bone Turn Root 0 0 0",
        "clip Rise 5.0",
        "key Turn 0 pos 0 0 -6 rot 0 1 0 0",
        "key Turn 0.5 pos 0 0 0 rot 0 1 0 180",
        "key Turn 1 pos 0 0 0 rot 0 1 0 360",
        "mesh splash_title",
    ]
    for i in range(10):
        a = 2 * math.pi * i / 10
        x, z = 5.0 * math.cos(a), 5.0 * math.sin(a)
        title.append(f"box {x - 0.7:.3f} -0.3 {z - 0.7:.3f} {x + 0.7:.3f} 0.3 {z + 0.7:.3f} bone Turn")
    title += ["skin", "state Rise", "entry clip Rise", "textureset ids 0 names splash_ink.tga"]
    write("splash_title", title)


if __name__ == "__main__":
    main()
