#!/usr/bin/env python3
"""Generates the game-data row records, row readers and the table list.

The build runs it:
    python3 gen_layouts.py <output folder>
and writes DatRows.h, DatRowReaders.inc and DatTableList.inc there.

Column kinds: I int32, U uint32, F float, X 32-bit value kept as its bits,
B uint8, S string record.
"""
import os
import re
import sys

# (name, directory index, id bound, has accessor, layout)
TABLES = [
    ("Abilities", 0, 196, True,
     "0:I 1:S 2-4:I 5:X 6-8:I 9:I 10-11:I 12:X 13-14:I 15-17:X 18-22:I 23:I 24:I 25:X 26:I 27:X 28:I "
     "29-34:X 35:I 36:X 37-40:I 41-42:X 43-44:I 45:X 46-56:I 57:X 58:I 59:X 60:I 61:X 62:I 63:X "
     "64:I 65:X 66:I 67:X 68:I 69:X 70:I 71:X 72:I 73:X 74:I 75:X 76:I 77:X 78:I 79:F 80:I 81:F "
     "82:I 83:X 84:I 85-88:X 89:I 90:X 91:I 92:X 93:I 94:X 95:I 96:X 97:I 98:X 99:I 100:X 101:I "
     "102:X 103-104:I 105:F 106:I 107:F 108:I 109:F 110:I 111:F 112:I 113:F 114:I 115:F 116:X "
     "117-118:I 119:X 120-121:I 122:X 123:I 124:X 125:I 126:F 127:I 128:F 129-132:I 133:I "
     "134-135:I 136:X 137-140:I 141-143:X 144-147:I 148-149:X 150-152:I 153-155:X 156-161:I "
     "162:X 163-166:I 167:X 168:I 169:X 170-171:I", 172, 1),
    ("AIWarPartyMakeUps", 1, 12, True, "0:I 1-3:F 4:X 5-6:F 7:I 8:I", 9, 0),
    ("AmbientLife", 2, 28, True,
     "0:I 1-2:X 3:I 4:X 5:F 6:I 7-10:X 11-12:F 13-15:X 16:I 17-18:X", 19, 0),
    ("BattleGear", 5, 101, True, "0:I 1-2:I 3-4:X 5:S 6:X 7:I 8:X", 9, 1),
    ("Beams", 6, 22, True, "0:I 1:X 2:S 3-7:X 8-27:F 28-30:X 31:F", 32, 1),
    ("Buildings", 9, 84, True,
     "0:I 1:S 2:I 3-11:X 12-13:S 14-16:I 17-23:F 24-26:I 27-28:X 29-31:I 32:F 33-35:I 36:F "
     "37-39:I 40:F 41-43:I 44:F 45-47:I 48:F 49-51:I 52:F 53-54:I 55-57:X 58:I 59:F 60-65:X "
     "66:I 67-68:S 69:X 70-71:I 72:X 73-77:I 78:I 79-80:X 81-83:F 84-86:I 87:X 88:B", 89, 5),
    ("BuildingTechTree", 10, 84, True, "0:I 1:I 2-3:I 4:I", 5, 0),
    ("Buttons", 11, 185, False, "0:I 1:X 2:X", 3, 0),
    ("Clans", 12, 6, True,
     "0:I 1-2:X 3-4:I 5-19:X 20:F 21:I 22-25:X 26:I 27-39:X 40-41:I 42:F 43:X 44:F 45-46:F 47:X 48-51:S", 52, 4),
    ("ClanSFX", 13, 6, True, "0:I 1-24:X", 25, 0),
    ("Climates", 14, 1, True, "0:I 1-3:X 4:X 5-6:X 7:X 8:I", 9, 0),
    ("ConsoleToolTips", 15, 620, True, "0:I 1:X", 2, 0),
    ("Controls", 16, 875, True, "0:I 1:S 2-4:X 5:I 6:X", 7, 1),
    ("ControlScripts", 17, 2, False, "0:I 1:S", 2, 1),
    ("Creatures", 18, 30, True, "0:I 1:X", 2, 0),
    ("Cursors", 19, 53, True, "0:I 1-4:S", 5, 4),
    ("Decals", 20, 9, True, "0:I 1-18:X 19-21:I", 22, 0),
    ("DialogueResources", 21, 37, True, "0:I 1-2:S 3-5:F", 6, 2),
    ("Effects", 23, 546, True, "0:I 1-2:S 3-7:X", 8, 2),
    ("ForestAlerts", 24, 3, True, "0:I 1:S 2-4:X 5:I", 6, 1),
    ("GameLOD", 25, 5, True, "0:I 1:S 2-10:X", 11, 1),
    ("GameTriggers", 26, 5, False, "0:I 1:S", 2, 1),
    ("HorseSound", 27, 4, True, "0:I 1:I 2:I", 3, 0),
    ("HotKeyGroups", 28, 5, True, "0:I 1:X", 2, 0),
    ("HotKeys", 29, 156, True, "0:I 1:I 2-3:X 4:I", 5, 0),
    ("MagicObjects", 32, 30, True, "0:I 1:S 2:I 3-8:X 9:F 10-16:X 17:I 18-20:X", 21, 1),
    ("Materials", 33, 208, True, "0:I 1-2:S", 3, 2),
    ("MAXJointProperties", 34, 19, False, "0:I 1-2:S", 3, 2),
    ("Models", 39, 376, True, "0:I 1-2:S 3:B 4:F 5:I 6:I", 7, 2),
    ("Music", 40, 23, True, "0:I 1:S 2-4:I 5:I 6:I", 7, 1),
    ("Objects", 41, 57, True, "0:I 1:S 2:I 3-5:X 6:I 7-10:X 11:I 12-17:F 18:I 19-27:X", 28, 1),
    ("Projectiles", 43, 112, True,
     "0:I 1:S 2-3:I 4:S 5:I 6:F 7:F 8-9:I 10-12:F 13-14:I 15:X 16:F 17-24:X 25:I 26:I 27:I "
     "28-38:X 39:I 40-50:X 51:I 52:I 53-55:F 56-65:X 66:F 67:I 68-69:F 70:I 71:X 72-74:F 75:I "
     "76-78:X 79-80:F 81-86:I 87:F", 88, 2),
    ("Provinces", 44, 36, True, "0:I 1-2:S 3-4:X", 5, 2),
    ("Screens", 45, 133, True, "0:I 1:S", 2, 1),
    ("ScriptCommands", 46, 54, False, "0:I 1-25:S", 26, 25),
    ("SoundEvents", 48, 696, True, "0:I 1:S 2:I 3-4:X 5-24:I", 25, 1),
    ("Sounds", 49, 1078, True, "0:I 1:S 2:X 3:X 4:F", 5, 1),
    ("SpeechFX", 50, 2549, True, "0:I 1:S 2:X 3:F 4:F", 5, 1),
    ("SpeechFXEvents", 51, 680, True, "0:I 1:X 2-3:I 4-23:X", 24, 0),
    ("Spells", 52, 22, True, "0:I 1:X 2:I 3:X 4:I 5:I 6-7:X", 8, 0),
    ("StartingArmies", 53, 12, True, "0:I 1-8:X", 9, 0),
    ("StartingTowns", 54, 12, True, "0:I 1-5:X", 6, 0),
    ("StaticObjects", 57, 71, True,
     "0:I 1:S 2-6:X 7:F 8:X 9-10:I 11-16:F 17:I 18:X 19:I 20-21:X 22:I 23-24:X 25:I 26:X", 27, 1),
    ("TeamColors", 58, 8, True, "0:I 1-3:F 4-6:X", 7, 0),
    ("Techniques", 59, 70, True,
     "0:I 1:I 2:X 3:I 4-8:I 9:X 10:S 11:X 12:I 13:F 14:X 15:I 16-18:X 19:I 20:F 21:I 22:F 23:I 24:F", 25, 1),
    ("TerrainTextures", 60, 597, True, "0:I 1:S", 2, 1),
    ("Textures", 61, 960, True, "0:I 1:S", 2, 1),
    ("Themes", 62, 3, True, "0:I 1:S", 2, 1),
    ("UnitAndBattleGear", 63, 192, True, "0:I 1:X 2:I 3:X", 4, 0),
    ("UnitAnimStates", 64, 72, True, "0:I 1-3:S 4:I 5-8:X", 9, 3),
    ("UnitBattlePlans", 65, 2, False, "0:I 1:S 2-16:X", 17, 1),
    ("Units", 66, 116, True,
     "0:I 1:S 2:X 3-4:S 5-7:I 8:F 9-11:I 12:X 13-14:F 15:I 16:X 17:I 18-19:F 20:X 21:I 22:I "
     "23-30:X 31-36:F 37-39:X 40:I 41:X 42:I 43-51:X 52:F 53:I 54-56:I 57-59:X 60:S 61-68:X 69:F "
     "70:X 71-72:F 73-74:X 75-82:F 83:X 84:F 85-87:X 88-89:I 90:X 91:I 92:F 93:I 94-97:X 98:I 99:X "
     "100-102:I",
     103, 4),
    ("UnitSpeechFXEvents", 67, 116, True, "0:I 1-10:X", 11, 0),
    ("UnitToUnitAndBattleGear", 70, 116, True, "0:I 1-4:X", 5, 0),
    ("UnitToWarPartyEffectiveness", 71, 192, True, "0:I 1-11:I 12:X", 13, 0),
    ("Upgrades", 72, 60, False, "0:I 1-12:X 13:S 14:X", 15, 1),
    ("UVAs", 73, 982, True, "0:I 1:S", 2, 1),
    ("WeaponEffects", 74, 15, True, "0:I 1-16:I", 17, 0),
    ("WeaponImpact", 75, 15, False, "0:I 1:S", 2, 1),
    ("Weapons", 76, 157, True,
     "0:I 1-6:F 7:X 8-10:F 11-13:X 14:I 15:I 16:X 17:F 18:I 19:I 20:I 21:I 22-24:F 25:I 26:I "
     "27:X 28:U 29:U 30:I", 31, 0),
    ("WeaponSFX", 77, 15, False, "0:I 1-11:X", 12, 0),
    ("WorldVariables", 78, 1, True,
     "0:I 1:I 2:I 3:F 4-7:X 8:I 9-10:F 11-12:X 13-14:I 15:X 16:I 17-20:X 21:I 22:X 23:F 24:F "
     "25-30:F 31:X", 32, 0),
]

# Columns whose meaning the game's rules settle get a name in the row record
# instead of cN: {table: {column: field name}}.
COLUMN_NAMES = {
    "Units": {21: "firstWeapon", 22: "secondWeapon", 40: "mountKind", 47: "pointsPrice", 48: "noHeal", 53: "materialClass"},
    "Buildings": dict([(2, "modelId"), (14, "clan"), (15, "menuOrder"), (16, "maxHitPoints"), (17, "fireRate"),
                       (18, "armour1"), (19, "armour5"), (20, "armour0"), (21, "armour3"), (22, "armour2"),
                       (23, "armour4"), (24, "range"), (28, "attackable"), (53, "destructible"), (54, "releasable"),
                       (58, "materialClass"), (67, "iconName"), (68, "onePerPlayer"), (70, "dockUnitKind"), (71, "dockCapacity"), (73, "dockQueues"),
                       (74, "batchSize"), (75, "batchTime"), (76, "batchOutput"), (77, "aiBuildingLimit"),
                       (81, "burnDamage"), (82, "dieDownThreshold"), (83, "spreadThreshold"),
                       (84, "grantedKind"), (85, "grantedCount"), (86, "producedEffect"),
                       (88, "trainPermission")] +
                      [(29 + 4 * k + c, n + str(k)) for k in range(6)
                       for c, n in enumerate(["trainInput", "trainOutput", "trainPoints", "trainTime"])]),
    "BattleGear": {1: "riceCost", 2: "waterCost", 7: "fittingTime"},
    "Techniques": {3: "researchTime"},
    "WorldVariables": {1: "horseWanderBase", 2: "horseWanderJitter", 21: "fallDamage", 24: "rainExtinguishRate",
                       30: "raisedUnitDecay"},
    "Clans": {10: "hutRice", 17: "hutWater", 20: "alertRadius", 21: "keepUnitLimit", 23: "extraHousingRice",
              24: "extraHousingWater"},
    "Creatures": {1: "ambientLifeIndex"},
}

# Tables whose name column is searched by bisection and so is written sorted.
SORTED_NAME_TABLES = {"Textures", "TerrainTextures", "UVAs"}

FILLER_INDICES = [3, 4, 7, 8, 22, 30, 31, 35, 36, 37, 38, 42, 47, 55, 56, 68, 69]

CTYPE = {"I": "int32_t", "U": "uint32_t", "F": "float", "X": "uint32_t", "B": "uint8_t",
         "S": "Z_String"}
KIND_NOTE = {"X": "  // 32-bit value, kept as stored"}


def expand(layout, expect_cols, expect_strings, name):
    kinds = []
    for tok in layout.split():
        m = re.fullmatch(r"(\d+)(?:-(\d+))?:([IUFXBS])", tok)
        if not m:
            sys.exit("bad token %s in %s" % (tok, name))
        a = int(m.group(1))
        b = int(m.group(2) or a)
        if a != len(kinds) or b < a:
            sys.exit("columns out of order at %s in %s" % (tok, name))
        kinds.extend(m.group(3) * (b - a + 1))
    if len(kinds) != expect_cols:
        sys.exit("%s: %d columns, expected %d" % (name, len(kinds), expect_cols))
    if kinds.count("S") != expect_strings:
        sys.exit("%s: %d strings, expected %d" % (name, kinds.count("S"), expect_strings))
    if kinds[0] != "I":
        sys.exit("%s: column 0 must be int32" % name)
    return "".join(kinds)


def field(table, i):
    if i == 0:
        return "id"
    return COLUMN_NAMES.get(table, {}).get(i, "c%d" % i)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: gen_layouts.py <output folder>")
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    tables = []
    names = []
    for (name, idx, bound, acc, layout, ncols, nstr) in TABLES:
        tables.append((name, idx, bound, acc, expand(layout, ncols, nstr, name)))
        names.append(name)
    for table, cols in COLUMN_NAMES.items():
        kinds = dict((t[0], t[4]) for t in tables)[table]
        for col in cols:
            if not 0 < col < len(kinds):
                sys.exit("%s: no column %d to name" % (table, col))
    if len(tables) != 62:
        sys.exit("expected 62 tables")
    if names != sorted(names, key=lambda s: s.lower()):
        sys.exit("tables not in case-insensitive order")
    indices = [t[1] for t in tables]
    if sorted(indices + FILLER_INDICES) != list(range(79)):
        sys.exit("directory indices do not cover 0..78")

    head = ("// Generated by Code/Data/gen_layouts.py during the build; edit the layouts there.\n")

    # Row records.
    h = [head, "#pragma once\n\n#include <cstdint>\n\n#include \"z_standard/Z_String.h\"\n\n",
         "// One record per row of a game-data table: one field per column, in\n"
         "// column order. Column 0 is the row's id; column n is the field cn, or\n"
         "// the name the game's rules give it.\n"
         "// Fields marked as kept values hold the stored four bytes unchanged.\n"]
    for (name, idx, bound, acc, kinds) in tables:
        h.append("\n// \"Data_%s\": %d columns.\nstruct Dat%sRow\n{\n" % (name, len(kinds), name))
        for i, k in enumerate(kinds):
            h.append("    %s %s;%s\n" % (CTYPE[k], field(name, i), KIND_NOTE.get(k, "")))
        h.append("};\n")
    write(os.path.join(out_dir, "DatRows.h"), "".join(h))

    # Row readers.
    r = [head, "// Included by DatLoader.cpp: one reader per row layout, reading every\n"
         "// column in order from the buffered file. Returns 1, or 0 at the first\n"
         "// value that the file cannot supply.\n"]
    for (name, idx, bound, acc, kinds) in tables:
        r.append("\nstatic int DatReadRow_%s(Dat%sRow& r, Z_DataCursor& c)\n{\n    return " % (name, name))
        parts = []
        for i, k in enumerate(kinds):
            parts.append("c.Get(r.%s)" % field(name, i))
        lines = []
        line = ""
        for p in parts:
            piece = (p if not line else " && " + p)
            if len(line) + len(piece) > 90:
                lines.append(line)
                line = "&& " + p
            else:
                line += piece
        lines.append(line)
        r.append("\n        ".join(lines))
        r.append(" ? 1 : 0;\n}\n")
    write(os.path.join(out_dir, "DatRowReaders.inc"), "".join(r))

    # Table list.
    t = [head, "// DAT_TABLE(number, name, directory index, id bound, has accessor, layout)\n"
         "// Layout letters: I int32, U uint32, F float, X 32-bit value, B uint8,\n"
         "// S string record.\n"]
    for n, (name, idx, bound, acc, kinds) in enumerate(tables):
        t.append("DAT_TABLE(%d, %s, %d, %d, %d, \"%s\")\n" % (n, name, idx, bound, 1 if acc else 0, kinds))
    write(os.path.join(out_dir, "DatTableList.inc"), "".join(t))


def write(path, text):
    with open(path, "w", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
