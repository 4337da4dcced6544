#!/usr/bin/env python3
"""Writes the pictures of the console's own buttons (menu, roster, orders,
alerts, demolish, page arrows, ...): the sheet Console_Buttons.png (256 x 256,
8 x 8 cells of 32 x 32) and one cell-animation description per button in
buttons/ (Button_<Name>.txt), which the console screens name with
"image=Uvas\\Console\\Button_<Name>.uva".

Each picture is a dark pictogram on a light plate with a grey rim; the
screens tint it with the skin's button colour, so one sheet serves the four
skins. The two flat marker buttons (fight here, look here) take a wide,
low cell (64 x 16) of the last row.

    python3 make_console_buttons.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "models", "buildings"))
from make_building_models import png  # noqa: E402

CELL, COLUMNS = 32, 8
W = H = CELL * COLUMNS

# Pictograms: 8 x 8, '#' = ink.
GLYPHS = {
    "menu": ["        ", "########", "        ", "########", "        ", "########", "        ", "        "],
    "roster": [" ##  ## ", "#  ##  #", "#  ##  #", " ##  ## ", "        ", "########", "#  ##  #", "#  ##  #"],
    "points": ["  ####  ", " #  ### ", "#  #####", "#   ####", "#### # #", "####   #", " ###  # ", "  ####  "],
    "alert": ["   ##   ", "   ##   ", "   ##   ", "   ##   ", "   ##   ", "        ", "   ##   ", "   ##   "],
    "flame": ["   #    ", "   ##   ", "  ###   ", "  #### #", " ## ####", " #   ###", " ##  ## ", "  ####  "],
    "idle": ["####  ##", "   #  # ", "    ####", "     #  ", "      # ", "       #", " ##     ", " ##     "],
    "swords": ["#      #", " #    # ", "  #  #  ", "   ##   ", "   ##   ", "  #  #  ", "##    ##", "##    ##"],
    "eye": ["        ", "  ####  ", " #    # ", "#  ##  #", "#  ##  #", " #    # ", "  ####  ", "        "],
    "cross": ["##    ##", "###  ###", " ###### ", "  ####  ", "  ####  ", " ###### ", "###  ###", "##    ##"],
    "hammer": [" ###### ", " ###### ", "   ##   ", "   ##   ", "   ##   ", "   ##   ", "   ##   ", "   ##   "],
    "sprout": ["#     ##", "##   ## ", " ## ##  ", "  ###   ", "   #    ", "   #    ", "~~~~~~~~", " ~ ~ ~ ~"],
    "hold": ["  # # # ", "  # # # ", "# # # # ", "# ##### ", "####### ", " ###### ", "  ####  ", "  ####  "],
    "stop": ["  ####  ", " ###### ", "########", "#      #", "#      #", "########", " ###### ", "  ####  "],
    "shield": ["########", "#  ##  #", "#  ##  #", "########", " # ## # ", " #    # ", "  #  #  ", "   ##   "],
    "dismount": ["      # ", "     ###", "######  ", "#####   ", "#   #   ", "   #    ", "  ###   ", "   #    "],
    "scan": ["  ###   ", " #   #  ", "#     # ", "#     # ", " #   #  ", "  #####  ", "      ##", "       #"],
    "sword": ["      ##", "     ## ", "    ##  ", "   ##   ", "# ##    ", " ##     ", " ##     ", "#  #    "],
    "volley": ["  #  #  ", " ## ##  ", "#########", " ## ##  ", "  #  #  ", "        ", "#  #  # ", "#  #  # "],
    "unload": ["########", "#      #", "#  ##  #", "#  ##  #", "   ##   ", " ###### ", "  ####  ", "   ##   "],
    "demolish": ["#  ##  #", " # ## # ", "  #### #", " ## #   ", "### ##  ", "## # ## ", "# ##### ", "########"],
    "check": ["       #", "      ##", "     ## ", "#   ##  ", "## ##   ", " ###    ", "  #     ", "        "],
    "dock": ["   #    ", "   ##   ", "   ###  ", "   #    ", "########", " ###### ", "  ####  ", "~~~~~~~~"],
    "star": ["   ##   ", "   ##   ", "########", " ###### ", "  ####  ", " ##  ## ", " #    # ", "        "],
    "left": ["   #    ", "  ##    ", " ###    ", "########", "########", " ###    ", "  ##    ", "   #    "],
    "right": ["    #   ", "    ##  ", "    ### ", "########", "########", "    ### ", "    ##  ", "    #   "],
    "hut": ["   ##   ", "  ####  ", " ###### ", "########", " #    # ", " # ## # ", " # ## # ", " ###### "],
    "crypt": ["   ##   ", "  #  #  ", " #    # ", " # ## # ", " #    # ", " # ## # ", " #    # ", "########"],
    "rice": ["  #  #  ", " ## ##  ", " #  # # ", "  # ##  ", " ## #   ", "  ###   ", "   #    ", "   #    "],
    "water": ["   #    ", "   #    ", "  ###   ", "  ###   ", " #####  ", " ## ##  ", " #####  ", "  ###   "],
    "people": ["  ##    ", "  ##  ##", " ####  #", "#### ###", " ## #### ", " ##  ## ", " ##  ## ", "##  ##  "],
}

# Button name (the screens' control name) -> pictogram; square cells first.
BUTTONS = [
    ("Menu", "menu"), ("Roster", "roster"), ("BuyPoint", "points"), ("AttackAlert", "alert"),
    ("BurningBuilding", "flame"), ("IdlePeasant", "idle"), ("Cancel", "cross"), ("Repair", "hammer"),
    ("RicePaddy", "sprout"), ("Hold", "hold"), ("Stop", "stop"), ("Guard", "shield"),
    ("Dismount", "dismount"), ("Scan", "scan"), ("AttackMode", "sword"), ("TowerSpecial", "volley"),
    ("UnloadAll", "unload"), ("Demolish", "demolish"), ("DemolishConfirm", "check"), ("DemolishCancel", "cross"),
    ("DockFull", "dock"), ("BuildingAction", "star"), ("GridBack", "left"), ("GridForward", "right"),
    ("HutOption", "hut"), ("Crypt510", "crypt"), ("Crypt511", "crypt"), ("Crypt512", "crypt"),
    # The resource counters' icons beside the numbers.
    ("Rice", "rice"), ("Water", "water"), ("People", "people"),
]
# Wide, low buttons: (name, pictogram), each 64 x 16 in the last row.
WIDE = [("FightHere", "swords"), ("LookHere", "eye")]

PLATE, RIM, INK = (236, 232, 224), (120, 116, 110), (24, 20, 16)


def draw(pixels, x0, y0, w, h, glyph):
    """One picture into the rectangle (x0, y0, w, h) of the sheet."""
    scale = max(1, min((w - 8) // 8, (h - 4) // 8))
    gx0, gy0 = x0 + (w - 8 * scale) // 2, y0 + (h - 8 * scale) // 2
    rows = GLYPHS[glyph]
    for y in range(h):
        for x in range(w):
            if x < 2 or y < 2 or x >= w - 2 or y >= h - 2:
                colour = RIM
            else:
                gx, gy = (x0 + x - gx0), (y0 + y - gy0)
                marked = False
                if 0 <= gx < 8 * scale and 0 <= gy < 8 * scale:
                    marked = rows[gy // scale].ljust(8)[gx // scale] not in " ~"
                shade = 1.0 - 0.2 * y / h
                colour = INK if marked else tuple(int(c * shade) for c in PLATE)
            pixels[(y0 + y) * W + x0 + x] = colour


def uva(name, x0, y0, w, h):
    return (f"# {name}.uva: {w} x {h} at ({x0}, {y0}) of Console_Buttons.png; written by "
            "make_console_buttons.py.\n"
            "version=3\nframes=1\ncolumns=1\nplaymode=0\nduration=0\nstartmode=0\norientation=0\n"
            f"texture=Console_Buttons.tga\nfirstu={x0 / W:.6g}\nfirstv={y0 / H:.6g}\ncellwidth={w / W:.6g}\n"
            f"cellheight={h / H:.6g}\n")


def main():
    pixels = [(0, 0, 0)] * (W * H)
    folder = os.path.join(HERE, "buttons")
    os.makedirs(folder, exist_ok=True)
    places = [(name, glyph, (i % COLUMNS) * CELL, (i // COLUMNS) * CELL, CELL, CELL)
              for i, (name, glyph) in enumerate(BUTTONS)]
    places += [(name, glyph, i * 2 * CELL, H - CELL, 2 * CELL, CELL // 2) for i, (name, glyph) in enumerate(WIDE)]
    assert len(BUTTONS) <= COLUMNS * (COLUMNS - 1)
    for name, glyph, x0, y0, w, h in places:
        draw(pixels, x0, y0, w, h, glyph)
        with open(os.path.join(folder, f"Button_{name}.txt"), "w") as out:
            out.write(uva(f"Button_{name}", x0, y0, w, h))
    png(os.path.join(HERE, "Console_Buttons.png"), W, H, pixels)


if __name__ == "__main__":
    main()
