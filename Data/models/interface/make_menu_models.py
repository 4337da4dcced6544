#!/usr/bin/env python3
"""Writes the models of the main menu's scene (screen 56) and their skins.

Run from anywhere: python3 make_menu_models.py. The outputs are kept in the
repository; the game build compiles them with the model writer into
Interface/Models. A screen places a 3-D control in the frame of its camera:
x to the right, y away from the eye, z up; a model's x-z plane faces the
player. At the menu's rest depth (29.3) the picture spans about x -6.3..6.3
and z -4.7..4.7.

  menu_dusk          the backdrop far behind everything (control 372);
  menu_crest         the menu model (444): four lanterns at the corners of
                     the picture and the bones that place the five items
                     beside their labels (bone_newgame ... bone_exit);
  menu_ring_gold,    the two companions (430, 431): rings of beads around
  menu_ring_jade     the labels;
  menu_half_left,    the intro's two halves (428, 369) that slide together
  menu_half_right    into one disc before the crest shows;
  menu_gem_*         the five items (425, 424, 426, 423, 427), each a gem of
                     its own colour with a box to pick it by.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", ".."))
import pngfile  # noqa: E402

# Where the items rest, beside their labels (the labels' centres at 0.375,
# 0.465, 0.555, 0.645 and 0.735 of the picture's height, left of them).
ITEM_X = -3.0
ITEM_ROWS = {"newgame": 1.19, "multiplayer": 0.33, "options": -0.52, "loadgame": -1.38, "exit": -2.24}
GEMS = {
    "newgame": "splash_gold",
    "multiplayer": "menu_rose",
    "options": "splash_jade",
    "loadgame": "splash_ink",
    "exit": "menu_pearl",
}


def skin(name, base, accent, n=16):
    pixels = []
    for y in range(n):
        for x in range(n):
            edge = x in (0, n - 1) or y in (0, n - 1)
            t = y / (n - 1)
            pixels.append(accent if edge else tuple(int(b * (0.75 + 0.25 * t)) for b in base))
    pngfile.write(os.path.join(HERE, name + ".png"), n, n, pixels)


def dusk():
    # A night sky from deep indigo at the top to a dull plum at the horizon,
    # with a few faint stars.
    n = 64
    stars = {(7, 5), (23, 11), (41, 4), (55, 14), (13, 20), (33, 25), (49, 27), (60, 6), (28, 2), (3, 30)}

    def pixel(x, y):
        t = y / (n - 1)
        c = (int(18 + 52 * t), int(16 + 20 * t), int(52 + 10 * t))
        if (x, y) in stars:
            c = (200, 196, 170)
        return c

    pngfile.write_function(os.path.join(HERE, "menu_dusk.png"), n, n, pixel)


def write(name, lines):
    with open(os.path.join(HERE, name + ".txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def ring(radius, count, size, phase, bone):
    lines = []
    for i in range(count):
        a = 2 * math.pi * (i + phase) / count
        lines.append(f"sphere {radius * math.cos(a):.3f} 0 {radius * math.sin(a):.3f} {size} slices 8 stacks 5 "
                     f"bone {bone}")
    return lines


def main():
    skin("menu_rose", (210, 90, 120), (255, 200, 215))
    skin("menu_pearl", (200, 200, 215), (255, 255, 255))
    dusk()

    write("menu_dusk", [
        "# The main menu's backdrop: a night sky far behind the scene.",
        "model menu_dusk version 302 group 7",
        "mesh menu_dusk",
        "box -45 -1 -34 45 1 34",
        "textureset ids 0 names menu_dusk.tga",
    ])

    crest = [
        "# The main menu's crest: lanterns at the corners of the picture, a",
        "# medallion behind the labels and the bones that place the items.",
        "model menu_crest version 302 group 7",
        "bone Root - 0 0 0 flags 0x1",
        "bone top Root 0 0 4.2",
        "bone bottom Root 0 0 -4.2",
    ]
    for item, z in ITEM_ROWS.items():
        crest.append(f"bone bone_{item} Root {ITEM_X} 0 {z}")
    crest += ["clip Rest 1.0", "key Root 0 pos 0 0 0", "key Root 1 pos 0 0 0", "mesh menu_crest", "sphere 0 1.5 0 2.2 slices 16 stacks 10 bone Root"]
    for x, z in ((-5.2, 3.6), (5.2, 3.6), (-5.2, -3.6), (5.2, -3.6)):
        crest.append(f"sphere {x} 0 {z} 0.55 slices 10 stacks 6 bone Root")
        crest.append(f"box {x - 0.12:.2f} -0.1 {z - 0.9:.2f} {x + 0.12:.2f} 0.1 {z + 0.9:.2f} bone Root")
    crest += ["skin", "state Rest loop", "entry clip Rest", "textureset ids 0 names splash_gold.tga"]
    write("menu_crest", crest)

    for name, radius, count, size, phase, tex in (("menu_ring_gold", 4.3, 20, 0.22, 0.0, "splash_gold"),
                                                  ("menu_ring_jade", 3.95, 20, 0.16, 0.5, "splash_jade")):
        turn = 1 if phase == 0.0 else -1
        lines = [f"# A ring of beads around the main menu's labels ({tex}), turning slowly.",
                 f"model {name} version 302 group 7", "bone Root - 0 0 0 flags 0x1", "bone Spin Root 0 0 0",
                 "clip Turn 40.0"]
        lines += [f"key Spin {t} rot 0 1 0 {turn * 360 * t:.1f}" for t in (0, 0.25, 0.5, 0.75, 1)]
        lines += [f"mesh {name}"]
        lines += ring(radius, count, size, phase, "Spin")
        lines += ["skin", "state Turn loop", "entry clip Turn", f"textureset ids 0 names {tex}.tga"]
        write(name, lines)

    for name, side in (("menu_half_left", -1), ("menu_half_right", 1)):
        lines = [f"# Half of the disc the main menu's intro closes ({'left' if side < 0 else 'right'}).",
                 f"model {name} version 302 group 7", "bone Root - 0 0 0 flags 0x1", "clip Rest 1.0",
                 "key Root 0 pos 0 0 0", "key Root 1 pos 0 0 0", f"mesh {name}"]
        for i in range(7):
            a = math.pi / 2 + math.pi * i / 6
            x, z = -side * 2.4 * math.cos(a), 2.4 * math.sin(a)
            lines.append(f"sphere {x:.3f} 0 {z:.3f} 0.35 slices 8 stacks 5 bone Root")
        lines.append(f"box {min(0, side * 1.6):.2f} -0.2 -1.6 {max(0, side * 1.6):.2f} 0.2 1.6 bone Root")
        lines += ["skin", "state Rest loop", "entry clip Rest",
                  f"textureset ids 0 names {'splash_ink' if side < 0 else 'splash_jade'}.tga"]
        write(name, lines)

    for item, tex in GEMS.items():
        write(f"menu_gem_{item}", [
            f"# The main menu's item {item}: a gem.",
            f"model menu_gem_{item} version 302 group 7",
            "bone Root - 0 0 0 flags 0x1",
            "clip Rest 1.0",
            "key Root 0 pos 0 0 0",
            "key Root 1 pos 0 0 0",
            f"mesh menu_gem_{item}",
            "sphere 0 0 0 0.42 slices 8 stacks 4 bone Root",
            "skin",
            "state Rest loop",
            "entry clip Rest",
            "point 2 box 0 0 0 0.45 0.45 0.45 bone Root",
            f"textureset ids 0 names {tex}.tga",
        ])


if __name__ == "__main__":
    main()
