#!/usr/bin/env python3
"""Writes the model sources of the buildings (one NAME.txt per kind of
Data_Buildings) and their skins: a base texture per clan and the team
texture every building shares (black texels take the owner's colour).

Run from anywhere: python3 make_building_models.py. The outputs are kept in
the repository; the game build compiles them with the model writer.

Every model follows the buildings' conventions:
  - bones: Walls and Roof rise through the construction clip; Scaffold shows
    while the building is under construction; Rubble is the ruin's part;
  - bone flags: 0x1 / 0x2 the two corners of the foundation decal, 0x4 work
    slots (the first one is a well's draw point), 0x8 horse places, 0x80 dock
    places (docking kinds) or a tower's entrance foot, 0x100 a tower's top,
    0x400 / 0x800 / 0x1000 small, large and middle fire points, 0x4000 the
    placement bone (a dock's landing: the placed dock stands at the ground
    height under it), 0x8000 the door;
  - animations: state 0 construction (0 foundation, 0.5 walls, 1 whole),
    state 1 damage (0 intact, 0.5 roof sagging, 1 roof fallen), state 2 the
    ruin (its own mesh);
  - attachment groups: 0 drawing box, 1 secondary radius, 2 pick box,
    4 collision boxes, 6 footprint;
  - effects: the storm hall's effect of group 2 (its dock effects) sits on
    the bone StormEye, where the lightning of its running batch strikes;
    the embers of group 1 (work effects) of the kinds that train, fit gear
    or research rise from the bone Work over the roof;
  - the clan-0 dock's two looks: its banner (child bld_dock_banner, part
    group 2) while it waits for units, the ring of six standing stones
    (child bld_dock_stones, part group 1) once it is full, when the stones'
    dust rises from its bones Bone_Emmiter_StoneParticle00..05 (one at each
    stone's top). The entries list the banner only: the full look forces
    the stones on.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
import pngfile  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

# kind: (model id, clan, role)
KINDS = {
    2: (57, 0, "hall"), 3: (58, 0, "dock"), 4: (89, 0, "charm"), 5: (59, 0, "keep"), 6: (60, 0, "hut"),
    10: (61, 0, "stable"), 12: (62, 0, "housing"), 13: (63, 0, "tower"), 14: (64, 0, "well"),
    29: (65, 3, "keep"), 30: (66, 3, "hall"), 32: (67, 3, "hut"), 35: (68, 3, "stable"),
    38: (69, 3, "housing"), 39: (70, 3, "tower"), 40: (71, 3, "well"),
    43: (72, 2, "crypt"), 45: (73, 2, "keep"), 46: (74, 2, "hut"), 47: (75, 2, "hall"),
    49: (76, 2, "stable"), 50: (77, 2, "housing"), 52: (78, 2, "storm"), 53: (79, 2, "tower"),
    54: (88, 2, "well"),
    58: (81, 5, "keep"), 59: (82, 5, "hut"), 60: (83, 5, "hall"), 64: (84, 5, "housing"),
    66: (85, 5, "tower"), 67: (86, 5, "well"), 68: (87, 5, "creature"),
    # The gear houses where clans 3, 5 and 2 fit battle gear.
    37: (90, 3, "charm"), 56: (91, 5, "charm"), 63: (92, 5, "charm"),
    42: (93, 2, "charm"), 44: (94, 2, "charm"), 51: (95, 2, "charm"),
}

# Half sizes of the walls (x, y) and wall height per role.
SIZES = {
    "keep": (2.6, 2.6, 2.6), "hall": (2.2, 1.6, 2.0), "hut": (1.4, 1.4, 1.4), "stable": (2.4, 1.4, 1.2),
    "housing": (1.6, 1.2, 1.3), "tower": (0.9, 0.9, 4.0), "well": (0.8, 0.8, 0.6), "dock": (2.4, 1.8, 1.4),
    "crypt": (1.8, 1.8, 1.2), "storm": (1.8, 1.8, 1.8), "creature": (2.2, 1.6, 1.4), "charm": (1.6, 1.6, 1.6),
}

# Base colours of the clans' skins (r, g, b).
CLAN_COLOURS = {0: (190, 160, 120), 2: (120, 130, 120), 3: (170, 170, 185), 5: (150, 120, 150)}


def roof_shapes(clan, role, hx, hy, h):
    """Shapes of the roof (bone Roof), by clan: flat eaves and a ridge (0),
    a dome (2), a stepped cap (3), stacked layers (5)."""
    out = []
    if clan == 0:
        out.append(f"box {-hx - 0.3:.2f} {-hy - 0.3:.2f} {h:.2f} {hx + 0.3:.2f} {hy + 0.3:.2f} {h + 0.25:.2f} bone Roof")
        out.append(f"box {-hx * 0.6:.2f} {-hy * 0.25:.2f} {h + 0.25:.2f} {hx * 0.6:.2f} {hy * 0.25:.2f} {h + 0.9:.2f} bone Roof")
    elif clan == 2:
        r = min(hx, hy) * 0.9
        out.append(f"sphere 0 0 {h:.2f} {r:.2f} slices 10 stacks 6 bone Roof")
    elif clan == 3:
        out.append(f"box {-hx - 0.1:.2f} {-hy - 0.1:.2f} {h:.2f} {hx + 0.1:.2f} {hy + 0.1:.2f} {h + 0.35:.2f} bone Roof")
        out.append(f"box {-hx * 0.5:.2f} {-hy * 0.5:.2f} {h + 0.35:.2f} {hx * 0.5:.2f} {hy * 0.5:.2f} {h + 0.8:.2f} bone Roof")
    else:
        for k in range(3):
            s = 1.0 - 0.28 * k
            z = h + 0.3 * k
            out.append(f"box {-hx * s - 0.2:.2f} {-hy * s - 0.2:.2f} {z:.2f} {hx * s + 0.2:.2f} {hy * s + 0.2:.2f} {z + 0.22:.2f} bone Roof")
    if role == "tower":
        out.append(f"box {-hx - 0.4:.2f} {-hy - 0.4:.2f} {h - 0.6:.2f} {hx + 0.4:.2f} {hy + 0.4:.2f} {h - 0.4:.2f} bone Roof")
    return out


def wall_shapes(role, hx, hy, h):
    """Shapes of the walls (bone Walls): the silhouette of the role."""
    out = [f"box {-hx:.2f} {-hy:.2f} 0.2 {hx:.2f} {hy:.2f} {h:.2f} bone Walls"]
    if role == "keep":
        for sx in (-1, 1):
            for sy in (-1, 1):
                out.append(f"cylinder {sx * hx:.2f} {sy * hy:.2f} 0.2 0.6 {h + 1.2:.2f} segments 8 bones Walls")
        out.append(f"box -0.9 -0.9 {h:.2f} 0.9 0.9 {h + 1.6:.2f} bone Walls")
    elif role == "hall":
        out.append(f"box {-hx * 0.5:.2f} {-hy - 0.5:.2f} 0.2 {hx * 0.5:.2f} {-hy:.2f} {h * 0.7:.2f} bone Walls")
    elif role == "stable":
        for k in range(5):
            x = -hx + k * hx / 2
            out.append(f"box {x - 0.08:.2f} {-hy - 0.9:.2f} 0.2 {x + 0.08:.2f} {-hy - 0.75:.2f} 0.9 bone Walls")
        out.append(f"box {-hx:.2f} {-hy - 0.9:.2f} 0.7 {hx:.2f} {-hy - 0.75:.2f} 0.8 bone Walls")
    elif role == "housing":
        out.append(f"box {hx:.2f} {-hy * 0.6:.2f} 0.2 {hx + 0.9:.2f} {hy * 0.6:.2f} {h * 0.7:.2f} bone Walls")
    elif role == "well":
        out[0] = f"cylinder 0 0 0.2 {hx:.2f} {h:.2f} segments 12 bones Walls"
        out.append(f"box -0.9 -0.06 0.2 -0.78 0.06 1.8 bone Walls")
        out.append(f"box 0.78 -0.06 0.2 0.9 0.06 1.8 bone Walls")
        out.append(f"box -0.9 -0.06 1.7 0.9 0.06 1.82 bone Walls")
    elif role == "dock":
        out.append(f"box {-hx * 0.3:.2f} {-hy - 1.6:.2f} 0.2 {hx * 0.3:.2f} {-hy:.2f} 0.5 bone Walls")
    elif role == "storm":
        out.append(f"cylinder 0 0 {h:.2f} 0.45 3.2 segments 8 bones Walls")
    elif role == "creature":
        out.append(f"box {-hx * 0.4:.2f} {-hy - 0.4:.2f} {h * 0.6:.2f} {hx * 0.4:.2f} {-hy:.2f} {h * 0.9:.2f} bone Walls")
    elif role == "charm":
        # The talisman house: a porch of two posts and a spire on the roof.
        for sx in (-1, 1):
            out.append(f"box {sx * hx * 0.6 - 0.1:.2f} {-hy - 0.8:.2f} 0.2 {sx * hx * 0.6 + 0.1:.2f} {-hy - 0.6:.2f} {h:.2f} bone Walls")
        out.append(f"cylinder 0 0 {h:.2f} 0.25 2.6 segments 6 bones Walls")
    elif role == "crypt":
        for sx in (-1, 1):
            out.append(f"box {sx * hx - 0.2:.2f} {-hy - 0.2:.2f} 0.2 {sx * hx + 0.2:.2f} {-hy + 0.2:.2f} {h + 1.0:.2f} bone Walls")
    return out


# The kinds that train, fit gear or research: embers rise from their roof
# while they work (effect group 1; the game shows it only then).
WORK_ROLES = ("hall", "keep", "hut", "stable", "creature", "charm")


def model_text(kind, model_id, clan, role):
    hx, hy, h = SIZES[role]
    name = f"bld_k{kind:02d}"
    top = h + 1.0 if role != "keep" else h + 1.8
    if role == "storm":
        top = h + 3.2
    fx, fy = hx + 0.4, hy + 0.4
    if role in ("stable", "dock"):
        fy = hy + (1.0 if role == "stable" else 1.7)
    lines = [
        f"# Building kind {kind} (clan {clan}, {role}), Data_Models row {model_id}: written by",
        "# make_building_models.py; see there for the bones, clips and points.",
        f"model {name} version 302 group 7",
        "bone Root - 0 0 0",
        "bone Base Root 0 0 0",
        f"bone Walls Root 0 0 0",
        f"bone Roof Root 0 0 0",
        f"bone Scaffold Root 0 0 0",
        f"bone DecalA Root {-fx - 0.9:.2f} {-fy - 0.9:.2f} 0 flags 0x1",
        f"bone DecalB Root {fx + 0.9:.2f} {fy + 0.9:.2f} 0 flags 0x2",
        f"bone Door Root 0 {-fy - 0.8:.2f} 0 flags 0x8000",
    ]
    # Work slots: four on each side, one unit out from the footprint.
    for side in range(4):
        for k in range(4):
            t = -1.0 + (k + 0.5) * 0.5
            px, py = [(t * (fx + 1), -(fy + 1)), (fx + 1, t * (fy + 1)), (-t * (fx + 1), fy + 1),
                      (-(fx + 1), -t * (fy + 1))][side]
            lines.append(f"bone Slot{side * 4 + k} Root {px:.2f} {py:.2f} 0 flags 0x4")
    lines += [
        f"bone FireSmall Root {hx * 0.4:.2f} {-hy * 0.3:.2f} {top - 0.6:.2f} flags 0x400",
        f"bone FireMiddle Root {-hx * 0.5:.2f} {hy * 0.4:.2f} {h:.2f} flags 0x1000",
        f"bone FireLarge Root 0 0 {h * 0.6:.2f} flags 0x800",
    ]
    if role in ("stable", "creature"):
        for k in range(6):
            lines.append(f"bone Horse{k} Root {-hx + 0.4 + k * (2 * hx - 0.8) / 5:.2f} {-hy - 0.45:.2f} 0 flags 0x8")
    if role in ("dock", "storm"):
        for k in range(4):
            lines.append(f"bone Dock{k} Root {-1.2 + k * 0.8:.2f} {-hy - 0.8:.2f} 0 flags 0x80")
    if role == "dock":
        # The standing stones of the full look, in a ring on the roof.
        lines.append(f"bone StoneRing Root 0 0 {h:.2f}")
        for k in range(6):
            a = math.radians(60 * k + 30)
            lines.append(f"bone Bone_Emmiter_StoneParticle{k:02d} Root {1.5 * math.cos(a):.2f} "
                         f"{1.5 * math.sin(a):.2f} {h + 1.3:.2f}")
    if role == "dock":
        # The landing at the door side: the placement puts it on the ground.
        lines.append(f"bone Landing Root 0 {-fy:.2f} 0 flags 0x4000")
    if role == "storm":
        # Where the storm of a running batch strikes (its dock effect).
        lines.append(f"bone StormEye Root 0 0 {top + 0.5:.2f}")
    if role in WORK_ROLES:
        # Where the embers of a building at work rise (its work effect).
        lines.append(f"bone Work Root {hx * 0.5:.2f} 0 {top:.2f}")
    if role == "tower":
        lines.append(f"bone Entrance Root 0 {-fy - 0.8:.2f} 0 flags 0x80")
        lines.append(f"bone Top Root 0 0 {h:.2f} flags 0x100")
    sink = -(top + 0.5)
    lines += [
        "clip Build 1.0",
        f"key Walls 0 pos 0 0 {-(h + 0.2):.2f}",
        "key Walls 0.5 pos 0 0 0",
        "key Walls 1 pos 0 0 0",
        f"key Roof 0 pos 0 0 {sink:.2f}",
        f"key Roof 0.5 pos 0 0 {sink:.2f}",
        "key Roof 1 pos 0 0 0",
        "key Scaffold 0 pos 0 0 0",
        "key Scaffold 0.5 pos 0 0 0",
        f"key Scaffold 1 pos 0 0 {sink:.2f}",
        "clip Damage 1.0",
        "key Walls 0 pos 0 0 0",
        "key Walls 0.5 pos 0 0 -0.1",
        f"key Walls 1 pos 0 0 {-h * 0.3:.2f}",
        "key Roof 0 pos 0 0 0 rot 1 0 0 0",
        "key Roof 0.5 pos 0 0 -0.3 rot 1 0 0 8",
        f"key Roof 1 pos 0 0 {-h * 0.5:.2f} rot 1 0 0 20",
        f"key Scaffold 0 pos 0 0 {sink:.2f}",
        f"key Scaffold 1 pos 0 0 {sink:.2f}",
        "clip Ruin 1.0",
        "key Root 0 pos 0 0 0",
        "key Root 1 pos 0 0 0",
    ]
    # The standing building.
    lines.append(f"mesh {name}")
    lines.append(f"box {-fx:.2f} {-fy:.2f} 0 {fx:.2f} {fy:.2f} 0.2 bone Base")
    lines += wall_shapes(role, hx, hy, h)
    lines += roof_shapes(clan, role, hx, hy, h)
    # Scaffold: four poles and a rail.
    for sx in (-1, 1):
        for sy in (-1, 1):
            x, y = sx * (hx + 0.2), sy * (hy + 0.2)
            lines.append(f"box {x - 0.07:.2f} {y - 0.07:.2f} 0.2 {x + 0.07:.2f} {y + 0.07:.2f} {h + 0.6:.2f} bone Scaffold")
    lines.append(f"box {-hx - 0.3:.2f} {-hy - 0.3:.2f} {h * 0.5:.2f} {hx + 0.3:.2f} {-hy - 0.15:.2f} {h * 0.5 + 0.1:.2f} bone Scaffold")
    lines.append("skin")
    # The ruin: the base, broken wall stubs and a heap.
    lines.append(f"mesh {name}_ruin")
    lines.append(f"box {-fx:.2f} {-fy:.2f} 0 {fx:.2f} {fy:.2f} 0.2")
    lines.append(f"box {-hx:.2f} {-hy:.2f} 0.2 {-hx + 0.3:.2f} {hy:.2f} {h * 0.4:.2f}")
    lines.append(f"box {-hx:.2f} {hy - 0.3:.2f} 0.2 {hx * 0.2:.2f} {hy:.2f} {h * 0.3:.2f}")
    lines.append(f"sphere {hx * 0.2:.2f} {-hy * 0.2:.2f} 0.2 {min(hx, hy) * 0.6:.2f} slices 8 stacks 4")
    shown = " children 0" if role == "dock" else ""
    lines += [
        "state Construction",
        f"entry clip Build mesh 0{shown}",
        "state Standing",
        f"entry clip Damage mesh 0{shown}",
        "state Ruin",
        "entry clip Ruin mesh 1" + (" children" if role == "dock" else ""),
        f"point 0 box 0 0 {top / 2:.2f} {fx:.2f} {fy:.2f} {top / 2:.2f}",
        f"point 1 sphere 0 0 0 {max(fx, fy):.2f}",
        f"point 2 pick 0 0 {top / 2:.2f} {fx:.2f} {fy:.2f} {top / 2:.2f}",
        f"point 4 collision 0 0 {h / 2:.2f} {hx:.2f} {hy:.2f} {h / 2:.2f}",
        f"point 6 footprint 0 0 {2 * fx:.2f} {2 * fy:.2f}",
        f"textureset ids 0 0 names bld_clan{clan}.tga",
    ]
    if role == "storm":
        lines.append("effect Sparks.psys bone StormEye variants 0 groups 2")
    if role in WORK_ROLES:
        lines.append("effect Embers.psys bone Work groups 1")
    if role == "dock":
        lines.append("child bld_dock_banner.mdl bone Roof groups 2")
        lines.append("child bld_dock_stones.mdl bone StoneRing groups 1")
    return name, "\n".join(lines) + "\n"


# The clan-0 dock's two looks (its children): a banner on a pole, and six
# standing stones in a ring of radius 1.5 with a pale cap each.
# The docked units' shared models (Data_Models rows 26 and 80, for the
# docking kinds 3 and 31): a kneeling figure and a coiled one, each swaying
# in its loop of state 10 (the states before it hold still).
def docked_model(name, comment, shapes, skin):
    lines = [f"# {comment} Written by make_building_models.py.",
             f"model {name} version 302 group 7",
             "bone Root - 0 0 0", "bone Body Root 0 0 0",
             "clip Hold 1.0", "key Body 0 pos 0 0 0", "key Body 1 pos 0 0 0",
             "clip Sway 2.0", "key Body 0 rot 0 1 0 -4", "key Body 0.5 rot 0 1 0 4", "key Body 1 rot 0 1 0 -4",
             f"mesh {name}"] + shapes + ["skin"]
    for state in range(11):
        lines.append(f"state S{state} loop")
        lines.append("entry clip " + ("Sway" if state == 10 else "Hold"))
    lines.append(f"textureset ids 0 names {skin}")
    return lines


DOCK_LOOKS = {
    "bld_dock_waiting": docked_model(
        "bld_dock_waiting", "A unit waiting in a clan-0 dock (Data_Models row 26): kneeling, head bowed.",
        ["box -0.25 -0.35 0 0.25 0.15 0.45 bone Body", "box -0.22 -0.1 0.45 0.22 0.2 1.05 bone Body",
         "sphere 0 0.1 1.2 0.17 slices 8 stacks 4 bone Body"], "bld_clan0.tga"),
    "bld_dock_coiled": docked_model(
        "bld_dock_coiled", "A unit waiting in a kind-31 dock (Data_Models row 80): coiled, its head raised.",
        ["cylinder 0 0 0 0.45 0.3 segments 10 bones Body", "cylinder 0 0 0.3 0.3 0.3 segments 10 bones Body",
         "cylinder 0 0 0.6 0.12 0.6 segments 6 bones Body", "sphere 0 0.08 1.25 0.16 slices 8 stacks 4 bone Body"], "bld_clan2.tga"),
    "bld_dock_banner": [
        "# The clan-0 dock's banner while it waits for units (part group 2).",
        "model bld_dock_banner version 302 group 7",
        "mesh bld_dock_banner",
        "box -0.06 -0.06 0 0.06 0.06 2.4",
        "box 0.06 -0.03 1.3 0.9 0.03 2.3",
        "textureset ids 0 names bld_team.tga",
    ],
    "bld_dock_stones": [
        "# The clan-0 dock's ring of standing stones once it is full (part group 1).",
        "model bld_dock_stones version 302 group 7",
        "mesh bld_dock_stones",
    ] + [f"box {1.5 * math.cos(math.radians(60 * k + 30)) - 0.22:.2f} {1.5 * math.sin(math.radians(60 * k + 30)) - 0.22:.2f} 0 "
         f"{1.5 * math.cos(math.radians(60 * k + 30)) + 0.22:.2f} {1.5 * math.sin(math.radians(60 * k + 30)) + 0.22:.2f} 1.3"
         for k in range(6)] + [
        "sphere 0 0 0.9 0.45 slices 8 stacks 4",
        "textureset ids 0 names bld_dock_glow.tga",
    ],
}


def png(path, width, height, pixels):
    """An 8-bit PNG of RGB pixels, or RGBA when they carry an alpha."""
    pngfile.write(path, width, height, pixels)


def main():
    for kind, (model_id, clan, role) in sorted(KINDS.items()):
        name, text = model_text(kind, model_id, clan, role)
        with open(os.path.join(HERE, name + ".txt"), "w") as f:
            f.write(text)
    for name, lines in DOCK_LOOKS.items():
        with open(os.path.join(HERE, name + ".txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
    # The full dock's stones: pale stone with a glowing band.
    n = 16
    png(os.path.join(HERE, "bld_dock_glow.png"), n, n,
        [(250, 220, 140) if 6 <= y <= 9 else (200, 196, 186) for y in range(n) for x in range(n)])
    # Clan skins: the clan's colour in courses of stone, a darker mortar.
    n = 32
    for clan, (r, g, b) in CLAN_COLOURS.items():
        pixels = []
        for y in range(n):
            for x in range(n):
                mortar = y % 8 == 0 or (x + (8 if (y // 8) % 2 else 0)) % 16 == 0
                f = 0.7 if mortar else 1.0
                pixels.append((int(r * f), int(g * f), int(b * f)))
        png(os.path.join(HERE, f"bld_clan{clan}.png"), n, n, pixels)
    # The team texture: white, with black (the owner's colour) in its upper
    # half and a band of the lower.
    pixels = []
    for y in range(n):
        for x in range(n):
            team = y < n // 2 or (n * 5 // 8 <= y < n * 6 // 8)
            pixels.append((0, 0, 0) if team else (255, 255, 255))
    png(os.path.join(HERE, "bld_team.png"), n, n, pixels)


if __name__ == "__main__":
    main()
