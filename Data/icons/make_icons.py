#!/usr/bin/env python3
"""Writes the console's icons: the sheet Console_Icons.png (512 x 512,
16 x 16 cells of 32 x 32) and one cell-animation description per
icon in uvas/ (Icon_U<kind>.uva for a unit kind, Icon_B<kind>.uva for a
building kind, Icon_T<id>.uva for a technique, Icon_G<id>.uva for a battle
gear), which the Data_Units C60, Data_Buildings C67, Data_Techniques C10 and
Data_BattleGear C5 rows name.

Each icon is a pictogram of what the kind is (its weapon, a crown for a
hero, a house, a tower, ...) in light ink on the clan's colour, framed in a
darker rim.

    python3 make_icons.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "models", "buildings"))
from make_building_models import png  # noqa: E402

CELL, COLUMNS = 32, 16
W = H = CELL * COLUMNS

# Pictograms: 8 x 8, '#' = ink, drawn three times larger in the cell.
GLYPHS = {
    "sword": ["      ##", "     ## ", "    ##  ", "   ##   ", "# ##    ", " ##     ", " ##     ", "#  #    "],
    "bow": ["  ##    ", " #  #   ", "#    #  ", "#  ####>", "#    #  ", " #  #   ", "  ##    ", "        "],
    "spear": ["       #", "      ##", "     #  ", "    #   ", "   #    ", "  #     ", " #      ", "#       "],
    "staff": ["   ##   ", "  #  #  ", "   ##   ", "   #    ", "   #    ", "   #    ", "   #    ", "   #    "],
    "axe": ["  ####  ", " ##### #", "  #### #", "      # ", "     #  ", "    #   ", "   #    ", "  #     "],
    "crown": ["        ", "#  #  # ", "## ## ##", "########", "########", "# #  # #", "########", "        "],
    "shield": ["########", "#  ##  #", "#  ##  #", "########", " # ## # ", " #    # ", "  #  #  ", "   ##   "],
    "skull": ["  ####  ", " ###### ", "## ## ##", "## ## ##", " ###### ", "  ####  ", "  # # # ", "        "],
    "bird": ["        ", "#      #", "##    ##", " ## ### ", "  ##### ", "   ###  ", "    #   ", "        "],
    "brute": ["  ###   ", "  ###   ", "#######", "# ### #", "# ### #", "  # #   ", "  # #   ", " ## ##  "],
    "horse": ["      # ", "     ###", "######  ", "#####   ", "#####   ", "#   #   ", "#   #   ", "        "],
    "hoe": ["####    ", "   #    ", "    #   ", "     #  ", "      # ", "       #", "        ", "        "],
    "rider": ["   #    ", "  ###   ", "   #  # ", "######  ", "#####   ", "#   #   ", "#   #   ", "        "],
    "house": ["   ##   ", "  ####  ", " ###### ", "########", " #    # ", " # ## # ", " # ## # ", " ###### "],
    "hall": ["  #  #  ", " ###### ", "########", " #    # ", " # ## # ", " # ## # ", " # ## # ", "########"],
    "keep": ["# # # # ", "####### ", " #   #  ", " # # #  ", " #   #  ", " # # #  ", " #####  ", "####### "],
    "tower": ["  # #   ", "  ###   ", "  # #   ", "  ###   ", "  # #   ", "  ###   ", "  # #   ", " #####  "],
    "well": ["########", " #    # ", " #    # ", "  ####  ", " ###### ", " #    # ", " #    # ", " ###### "],
    "stable": ["########", "#      #", "# #### #", "# #  # #", "# #### #", "#      #", "#      #", "########"],
    "dock": ["   #    ", "   ##   ", "   ###  ", "   #    ", "########", " ###### ", "  ####  ", "~~~~~~~~"],
    "crypt": ["   ##   ", "  #  #  ", " #    # ", " # ## # ", " #    # ", " # ## # ", " #    # ", "########"],
    "storm": ["    ##  ", "   ##   ", "  ##    ", " ###### ", "    ##  ", "   ##   ", "  ##    ", " #      "],
    "pen": ["# # # # ", "########", "#  ##  #", "# #### #", "#  ##  #", "########", "# # # # ", "        "],
    "cannon": ["        ", "      ##", "    ####", "  ######", "#######", "### ##  ", " ##  ## ", "  #   # "],
    "captain": ["  #  #  ", "  ####  ", "   ##  #", " ######/", "#  ##  #", "   ##   ", "  #  #  ", " ##  ## "],
    "guard": ["########", "#  ##  #", "#  ##  #", "# #### #", "#  ##  #", "#  ##  #", "########", "        "],
    "raider": ["##    ##", " ##  ## ", "  ####  ", "   ##   ", "  ####  ", " ##  ## ", "##    ##", "        "],
    "footman": ["   ##   ", "   ##   ", "  ####  ", " # ## # ", " # ## # ", "   ##   ", "  #  #  ", "  #  #  "],
    "herder": ["   ##  #", "   ##  #", "  #### #", " # ## ##", "   ##  #", "  #  #  ", "  #  #  ", "        "],
    "mill": ["#  ##  #", " # ## # ", "  ####  ", "########", "  ####  ", " # ## # ", "#  ##  #", "        "],
    "anvil": ["        ", "########", " ###### ", "   ##   ", "   ##   ", "  ####  ", " ###### ", "        "],
    "target": ["  ####  ", " #    # ", "#  ##  #", "# #### #", "# #### #", "#  ##  #", " #    # ", "  ####  "],
    "heart": ["        ", " ##  ## ", "########", "########", " ###### ", "  ####  ", "   ##   ", "        "],
    "heartplus": [" ## ### ", "######  ", "####### ", "####### ", " ###### ", "  ####  ", "   ##   ", "        "],
    "boot": ["  ###   ", "  ###   ", "  ###   ", "  ###   ", "  ####  ", "  ######", "  ######", "        "],
    "wind": ["######  ", "      # ", " ####  #", "        ", "####### ", "       #", "  ##### ", "        "],
    "bandage": ["   ##   ", "   ##   ", "########", "########", "   ##   ", "   ##   ", "   ##   ", "        "],
    "lotus": ["   ##   ", "  ####  ", "# #### #", "## ## ##", "########", " ###### ", "  ####  ", "        "],
    "dice": ["########", "#      #", "# #  # #", "#      #", "#  ##  #", "#      #", "# #  # #", "########"],
    "drop": ["   #    ", "   ##   ", "  ####  ", " ###### ", " ###### ", " ###### ", "  ####  ", "        "],
    "eye": ["        ", "  ####  ", " #    # ", "#  ##  #", "#  ##  #", " #    # ", "  ####  ", "        "],
    "spark": ["   #    ", "#  #  # ", " # # #  ", "  ###   ", "####### ", "  ###   ", " # # #  ", "#  #  # "],
    "step": ["  ##    ", " ####   ", " ####   ", "  ##    ", "     ## ", "    ####", "    ####", "     ## "],
    "sabre": ["       #", "      ##", "     ## ", "    ##  ", "#  ##   ", " ###    ", " ##     ", "#  #    "],
    "longbow": [" ##     ", " # #    ", " #  #   ", " ######>", " #  #   ", " # #    ", " ##     ", "        "],
    "helm": ["  ####  ", " ###### ", "##    ##", "## ## ##", "## ## ##", " #    # ", " ###### ", "        "],
    "sickle": ["  ####  ", " #    # ", "      # ", "     #  ", "    #   ", "   #    ", "  ##    ", " ##     "],
    "longhouse": ["        ", "   ##   ", " ###### ", "########", "#      #", "# #  # #", "#      #", "########"],
    "tent": ["   #    ", "   #    ", "  ###   ", "  # #   ", " #   #  ", " # # #  ", "#  #  # ", "#######"],
    "deer": ["# #  # #", " #    # ", "  #  #  ", "   ##   ", "######  ", "#####   ", "#   #   ", "#   #   "],
    "ghost": ["  ####  ", " ###### ", "## ## ##", "########", "########", "########", "# ## # #", "        "],
    "shackle": ["  ####  ", " #    # ", " #    # ", "########", "########", "########", "########", "        "],
    "hammer": ["######  ", "######  ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "  ##    "],
    "charm": ["   ##   ", "  #  #  ", "   ##   ", "  ####  ", " # ## # ", " # ## # ", "  ####  ", "   ##   "],
}

# Small marks in a cell's top-left corner, one pixel to the dot: a crown for
# a hero, a star for a creature bred for war.
BADGES = {
    "crown": ["# # #", "#####", "#####"],
    "star": ["  #  ", "#####", " ### ", " # # "],
}

CLAN_COLOURS = {0: (150, 60, 40), 1: (120, 110, 60), 2: (40, 100, 60), 3: (110, 70, 140), 4: (110, 100, 90), 5: (50, 80, 120)}

# Unit kinds: (clan, pictogram).
UNITS = {
    0: (0, "footman"), 1: (4, "axe"), 2: (4, "sword"), 3: (4, "footman"), 5: (0, "hoe"), 7: (4, "helm"),
    8: (0, "spear"), 10: (4, "sabre"), 11: (4, "longbow"), 12: (4, "bow"), 13: (4, "staff"), 14: (4, "rider"),
    15: (4, "herder"), 20: (0, "cannon"), 21: (0, "guard"), 24: (3, "hoe"), 25: (0, "raider"), 27: (3, "shackle"),
    28: (3, "bow"), 30: (2, "bow"), 31: (2, "ghost"), 32: (2, "skull"), 33: (2, "brute"), 34: (2, "bird"),
    36: (3, "sickle"), 40: (2, "hoe"), 46: (5, "bow"), 51: (5, "hoe"), 54: (5, "herder"), 55: (4, "deer"),
    57: (4, "bird"),
    66: (0, "shield"), 68: (2, "shield"), 79: (4, "horse", "star"), 81: (4, "horse"), 82: (1, "horse"),
    83: (3, "skull"), 92: (0, "captain"),
    # Heroes: each its weapon or sign, with the crown.
    85: (0, "sword", "crown"), 86: (0, "spear", "crown"), 87: (0, "shield", "crown"), 88: (0, "bow", "crown"),
    110: (0, "crown"), 89: (2, "sabre", "crown"), 90: (2, "longbow", "crown"), 91: (2, "staff", "crown"),
    114: (2, "storm", "crown"), 93: (3, "sword", "crown"), 94: (3, "spear", "crown"), 95: (3, "bow", "crown"),
    104: (3, "skull", "crown"), 97: (5, "herder", "crown"), 98: (5, "rider", "crown"), 99: (5, "brute", "crown"),
    100: (5, "bow", "crown"),
}

# Building kinds: (clan, pictogram), as the building models' roles.
BUILDINGS = {
    1: (4, "mill"), 9: (4, "anvil"), 11: (4, "target"),
    2: (0, "hall"), 3: (0, "dock"), 4: (0, "charm"), 5: (0, "keep"), 6: (0, "house"), 10: (0, "stable"), 12: (0, "longhouse"),
    13: (0, "tower"), 14: (0, "well"), 29: (3, "keep"), 30: (3, "hall"), 32: (3, "house"), 35: (3, "stable"),
    38: (3, "longhouse"), 39: (3, "tower"), 40: (3, "well"), 43: (2, "crypt"), 45: (2, "keep"), 46: (2, "house"),
    47: (2, "hall"), 49: (2, "stable"), 50: (2, "longhouse"), 52: (2, "storm"), 53: (2, "tower"), 54: (2, "well"),
    58: (5, "keep"), 59: (5, "house"), 60: (5, "hall"), 64: (5, "tent"), 66: (5, "tower"), 67: (5, "well"),
    68: (5, "pen"),
    # The gear houses: clan 3's gear shed, clan 5's paint and trap lodges.
    37: (3, "anvil"), 56: (5, "charm"), 63: (5, "anvil"),
    # Clan 2's: the lotus shrine, the veil house and the bone house.
    42: (2, "lotus"), 44: (2, "charm"), 51: (2, "anvil"),
}

# Techniques: (clan, pictogram) by what each makes better (13 health, 15
# the running cost, 12 health coming back).
TECHNIQUES = {
    0: (0, "heartplus"), 4: (0, "heart"), 5: (0, "wind"),
    25: (3, "heartplus"), 26: (3, "boot"), 27: (3, "bandage"),
    40: (2, "heartplus"), 41: (2, "boot"), 42: (2, "bandage"),
    55: (5, "heartplus"), 56: (5, "boot"), 57: (5, "bandage"),
}

# Battle gear: (clan, pictogram) by the ability each grants.
GEAR = {
    1: (1, "shield"), 2: (1, "lotus"), 3: (1, "dice"), 4: (1, "drop"), 5: (1, "eye"), 6: (1, "step"),
    7: (1, "spark"), 14: (1, "hammer"),
    # The gear houses': clan 3's iron charm, clan 5's war paint and bolas.
    17: (3, "shield"), 12: (5, "spark"), 22: (5, "step"),
    # The gear the computer players' tactics name: its clan's colour, the
    # sign of what it does.
    8: (0, "eye"), 9: (0, "helm"), 10: (3, "shield", "star"), 11: (2, "drop"), 13: (5, "shield"), 15: (2, "spark"),
    16: (3, "sickle", "star"), 21: (2, "skull", "star"), 23: (3, "dice"), 24: (2, "charm", "star"),
    26: (2, "spark", "star"), 27: (5, "boot", "star"), 28: (2, "wind"), 29: (3, "ghost"), 30: (0, "heart", "star"),
    31: (0, "shield", "star"), 32: (0, "step"), 34: (5, "helm"), 35: (3, "charm"), 36: (3, "shackle", "star"),
    37: (0, "wind", "star"), 39: (2, "heartplus", "star"), 40: (2, "drop", "star"), 41: (5, "shield", "star"),
    52: (3, "ghost", "star"), 53: (2, "hammer"), 55: (2, "eye"), 56: (2, "lotus", "star"), 57: (2, "shackle"),
    58: (2, "helm"), 59: (3, "step"), 60: (2, "wind", "star"), 61: (2, "shield", "star"), 62: (2, "eye", "star"),
    64: (2, "step"), 65: (2, "step", "star"), 66: (2, "heart"), 67: (0, "spark"), 68: (2, "hammer", "star"),
    69: (2, "heart", "star"), 70: (2, "dice"), 71: (2, "boot", "star"), 72: (3, "spark"), 73: (0, "crown", "star"),
    75: (3, "spark", "star"), 76: (0, "spark", "star"), 77: (5, "herder", "star"), 78: (5, "spark", "star"),
    80: (5, "eye"), 81: (3, "dice", "star"), 82: (3, "lotus"), 83: (5, "sickle"), 84: (2, "dice", "star"),
    85: (2, "bandage", "star"), 86: (0, "helm", "star"), 87: (2, "storm", "star"), 88: (0, "dice"),
    89: (5, "step", "star"), 90: (5, "eye", "star"), 91: (3, "heart"), 92: (5, "anvil", "star"),
    93: (3, "skull", "star"), 94: (3, "hoe", "star"), 95: (2, "helm", "star"), 96: (5, "drop"),
    97: (2, "anvil", "star"), 98: (2, "sickle"), 99: (4, "step"), 100: (4, "shield"),
    # The crypt's gifts: its units renew stamina, sharpen sight, mend wounds.
    18: (2, "ghost", "star"), 19: (2, "eye", "crown"), 20: (2, "bandage", "crown"),
}


def draw(pixels, cell, clan, glyph, badge=None):
    """One icon into its cell of the sheet (RGBA), with its corner mark."""
    cx, cy = (cell % COLUMNS) * CELL, (cell // COLUMNS) * CELL
    base = CLAN_COLOURS[clan]
    rim = tuple(c // 2 for c in base)
    ink = (240, 232, 210)
    rows = GLYPHS[glyph]
    for y in range(CELL):
        for x in range(CELL):
            if x < 2 or y < 2 or x >= CELL - 2 or y >= CELL - 2:
                colour = rim
            else:
                gx, gy = (x - 4) // 3, (y - 4) // 3
                marked = 0 <= gx < 8 and 0 <= gy < 8 and rows[gy].ljust(8)[gx] != " "
                shade = 1.0 - 0.25 * y / CELL
                colour = ink if marked else tuple(int(c * shade) for c in base)
            pixels[(cy + y) * W + cx + x] = colour
    if badge is not None:
        for by, row in enumerate(BADGES[badge]):
            for bx, dot in enumerate(row):
                if dot != " ":
                    pixels[(cy + 2 + by) * W + cx + 2 + bx] = (250, 210, 60)


def uva(name, cell):
    u, v = (cell % COLUMNS) / COLUMNS, (cell // COLUMNS) / COLUMNS
    return (f"# {name}.uva: cell {cell} of Console_Icons.png; written by make_icons.py.\n"
            "version=3\nframes=1\ncolumns=1\nplaymode=0\nduration=0\nstartmode=0\norientation=0\n"
            f"texture=Console_Icons.tga\nfirstu={u:.6g}\nfirstv={v:.6g}\ncellwidth={1 / COLUMNS:.6g}\n"
            f"cellheight={1 / COLUMNS:.6g}\n")


def main():
    pixels = [(0, 0, 0)] * (W * H)
    os.makedirs(os.path.join(HERE, "uvas"), exist_ok=True)
    entries = [(f"Icon_U{k:03d}",) + v for k, v in sorted(UNITS.items())]
    entries += [(f"Icon_B{k:03d}",) + v for k, v in sorted(BUILDINGS.items())]
    entries += [(f"Icon_T{k:03d}",) + v for k, v in sorted(TECHNIQUES.items())]
    entries += [(f"Icon_G{k:03d}",) + v for k, v in sorted(GEAR.items())]
    # Every kind its own picture.
    pictures = [(clan, glyph, rest) for _, clan, glyph, *rest in entries]
    assert len(set(map(str, pictures))) == len(pictures), "two icons look the same"
    assert len(entries) <= COLUMNS * COLUMNS
    for cell, (name, clan, glyph, *badge) in enumerate(entries):
        draw(pixels, cell, clan, glyph, *badge)
        with open(os.path.join(HERE, "uvas", name + ".txt"), "w") as out:
            out.write(uva(name, cell))
    png(os.path.join(HERE, "Console_Icons.png"), W, H, pixels)


if __name__ == "__main__":
    main()
