#!/usr/bin/env python3
"""Writes the model sources of the unit kinds that have no hand-made model
(one unit_kNNN.txt per kind: the clans' bowmen, heroes, keep and crypt units
and the starting armies' recruits), the walking kinds' and each clan's
peasants' variants of the hand-made walker and peasant (VARIANTS below),
the projectiles' models, the units' clan skins and the team texture every unit shares (black texels take the
owner's colour; white ones keep the skin).

Run from anywhere: python3 make_unit_models.py. The outputs are kept in the
repository; the game build compiles them with the model writer.

Every unit model follows the conventions of the hand-made walker:
  - bones: Root (flag 0x1) carries the root motion, Body (0x2) is where
    shots leave from, Seat (0x100) is brought onto a horse when mounting;
  - 72 states by number: 0 the melee swing (its strike event, command 0, at
    mid-swing), 2 the shot (command 18 from the body bone at mid-draw),
    3..5 and 26 the deaths, 10/11/39/40 idle, 20 run (4 units a second), 28
    walk (2), 29 limp (1.4), 48/53/54 riding, 61/64/65/70 carrying, 55 and
    58 work; once-played states end, the others repeat;
  - attachment groups 0 drawing box and 2 pick box.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "buildings"))
from make_building_models import png  # noqa: E402

# Base colours of the clans' skins (r, g, b); 4 the clanless recruits.
CLAN_SKINS = {0: (200, 170, 120), 2: (110, 140, 110), 3: (175, 175, 195), 4: (170, 150, 130), 5: (165, 120, 165)}

# kind: (model id, clan, role, size). Roles give the silhouette: the weapon
# and what the unit wears; the clan gives the headgear; size scales it.
KINDS = {
    1: (310, 4, "spear", 1.0), 2: (311, 4, "sword", 1.0), 3: (312, 4, "bow", 1.0),
    # Clan 0's spearman, who rides the warhorse too.
    8: (356, 0, "spear", 1.0),
    12: (313, 4, "bow", 1.0), 28: (314, 3, "bow", 1.0), 30: (315, 2, "bow", 1.0), 46: (316, 5, "bow", 1.0),
    # Heroes of clan 0, 2, 3 and 5.
    85: (317, 0, "blade_hero", 1.2), 86: (318, 0, "spear_hero", 1.2), 87: (319, 0, "axe_hero", 1.3),
    88: (320, 0, "staff_hero", 1.15), 110: (321, 0, "lord", 1.35),
    89: (322, 2, "blade_hero", 1.2), 90: (323, 2, "staff_hero", 1.15), 91: (324, 2, "axe_hero", 1.3),
    114: (325, 2, "storm_caller", 1.2),
    93: (326, 3, "blade_hero", 1.2), 94: (327, 3, "spear_hero", 1.2), 95: (328, 3, "staff_hero", 1.15),
    104: (329, 3, "raiser", 1.2),
    97: (330, 5, "blade_hero", 1.2), 98: (331, 5, "spear_hero", 1.2), 99: (332, 5, "axe_hero", 1.3),
    100: (333, 5, "staff_hero", 1.15),
    # The keep units and the crypt's summons.
    66: (334, 0, "guard", 1.05), 68: (335, 2, "guard", 1.05),
    31: (336, 2, "brute", 1.35), 32: (337, 2, "brute", 1.5), 33: (338, 2, "horror", 1.6),
    34: (339, 2, "raven", 1.0), 83: (340, 3, "dead", 0.95), 27: (341, 3, "bound_dead", 1.0),
}

# Projectiles: id -> (model id, name, shapes along +y, the flight direction).
PROJECTILES = {
    0: (350, "arrow", ["box -0.02 -0.45 -0.02 0.02 0.45 0.02", "box -0.06 -0.5 0 0.06 -0.38 0.01",
                       "box -0.04 0.45 -0.04 0.04 0.55 0.04"]),
    1: (351, "bolt", ["box -0.03 -0.3 -0.03 0.03 0.3 0.03", "box -0.05 0.3 -0.05 0.05 0.4 0.05"]),
    2: (352, "seeker", ["sphere 0 0 0 0.18 slices 8 stacks 5", "box -0.03 -0.5 -0.03 0.03 0 0.03"]),
    3: (353, "fire_pot", ["sphere 0 0 0 0.22 slices 10 stacks 6", "cylinder 0 0 0.18 0.08 0.12 segments 8"]),
    4: (354, "stone", ["sphere 0 0 0 0.15 slices 8 stacks 5"]),
}


def f(v):
    """A number as the model text writes it: up to three decimals."""
    text = f"{v:.3f}".rstrip("0").rstrip(".")
    return "0" if text in ("", "-0") else text


def box(lo, hi, bone, s):
    a = " ".join(f(c * s) for c in lo)
    b = " ".join(f(c * s) for c in hi)
    return f"box {a} {b} bone {bone}"


def sphere(c, r, bone, s, slices=8, stacks=5):
    return f"sphere {' '.join(f(v * s) for v in c)} {f(r * s)} slices {slices} stacks {stacks} bone {bone}"


def cylinder(base, r, h, bone, s, segments=8):
    return f"cylinder {' '.join(f(v * s) for v in base)} {f(r * s)} {f(h * s)} segments {segments} bones {bone}"


def headgear(clan, s):
    """The clan's headgear (bone Head): a wide flat hat (0), a tall hood (2),
    a horned helm (3), a crest (5); the recruits go bare-headed (4)."""
    if clan == 0:
        return [box((-0.32, -0.32, 0.12), (0.32, 0.32, 0.18), "Head", s),
                box((-0.1, -0.1, 0.18), (0.1, 0.1, 0.3), "Head", s)]
    if clan == 2:
        return [cylinder((0, 0, 0.05), 0.22, 0.45, "Head", s)]
    if clan == 3:
        return [sphere((0, 0, 0.08), 0.22, "Head", s),
                box((-0.36, -0.04, 0.1), (-0.2, 0.04, 0.38), "Head", s),
                box((0.2, -0.04, 0.1), (0.36, 0.04, 0.38), "Head", s)]
    if clan == 5:
        return [box((-0.04, -0.25, 0.1), (0.04, 0.2, 0.42), "Head", s)]
    return []


def weapon(kind, s):
    """The weapon in the right hand (bone Weapon) or on the left arm."""
    if kind in ("sword", "blade_hero"):
        return [box((-0.03, -0.03, -0.1), (0.03, 0.03, 0.75 if kind == "blade_hero" else 0.6), "Weapon", s),
                box((-0.12, -0.03, -0.12), (0.12, 0.03, -0.08), "Weapon", s)]
    if kind in ("spear", "spear_hero", "guard"):
        out = [cylinder((0, 0, -0.6), 0.03, 2.0, "Weapon", s, 6), box((-0.05, -0.02, 1.4), (0.05, 0.02, 1.65),
                                                                       "Weapon", s)]
        if kind == "guard":
            out.append(box((-0.3, 0.18, -0.35), (0.3, 0.24, 0.35), "ArmL", s))  # a shield
        return out
    if kind == "bow":
        return [box((-0.03, 0.12, -0.7), (0.03, 0.18, 0.7), "ArmL", s), box((-0.1, -0.2, 0.3), (0.1, -0.05, 0.9),
                                                                             "Body", s)]
    if kind == "axe_hero":
        return [cylinder((0, 0, -0.2), 0.04, 1.3, "Weapon", s, 6), box((-0.03, -0.32, 0.8), (0.03, 0.05, 1.1),
                                                                        "Weapon", s)]
    if kind in ("staff_hero", "raiser", "storm_caller"):
        tip = 0.22 if kind == "staff_hero" else 0.16
        out = [cylinder((0, 0, -0.8), 0.035, 2.0, "Weapon", s, 6), sphere((0, 0, 1.25), tip, "Weapon", s)]
        if kind == "storm_caller":
            out += [box((-0.3, -0.02, 1.05), (0.3, 0.02, 1.1), "Weapon", s)]
        if kind == "raiser":
            out += [box((-0.15, -0.15, 1.0), (0.15, 0.15, 1.05), "Weapon", s)]
        return out
    if kind == "lord":
        return [box((-0.04, -0.04, -0.1), (0.04, 0.04, 0.9), "Weapon", s),
                box((-0.16, -0.04, -0.14), (0.16, 0.04, -0.08), "Weapon", s)]
    if kind in ("brute", "horror", "bound_dead"):
        return [sphere((0, 0, -0.1), 0.14 if kind != "bound_dead" else 0.08, "Weapon", s)]  # a fist
    if kind == "dead":
        return [box((-0.02, -0.02, -0.1), (0.02, 0.02, 0.5), "Weapon", s)]  # a broken blade
    return []


def humanoid(role, clan, s):
    """Bones and mesh shapes of a figure on two legs."""
    thin = role in ("dead", "bound_dead")
    wide = role in ("brute", "horror", "axe_hero", "lord")
    bw = 0.16 if thin else (0.34 if wide else 0.25)
    bones = [
        "bone Root - 0 0 0 flags 0x1",
        f"bone Seat Root 0 0 {f(0.9 * s)} flags 0x100",
        f"bone Body Root 0 0 {f(0.9 * s)} flags 0x2",
        f"bone Head Body 0 0 {f(0.75 * s)}",
        f"bone ArmL Body {f(-(bw + 0.1) * s)} 0 {f(0.55 * s)}",
        f"bone ArmR Body {f((bw + 0.1) * s)} 0 {f(0.55 * s)}",
        f"bone Weapon ArmR 0 {f(0.1 * s)} {f(-0.5 * s)}",
        f"bone LegL Root {f(-0.14 * s)} 0 {f(0.9 * s)}",
        f"bone LegR Root {f(0.14 * s)} 0 {f(0.9 * s)}",
    ]
    shapes = [
        box((-bw, -0.15, 0.0), (bw, 0.15, 0.6), "Body", s),
        sphere((0, 0, 0.0), 0.2, "Head", s),
        box((-0.07, -0.07, -0.55), (0.07, 0.07, 0.0), "ArmL", s),
        box((-0.07, -0.07, -0.55), (0.07, 0.07, 0.0), "ArmR", s),
        box((-0.09, -0.09, -0.9), (0.09, 0.09, 0.0), "LegL", s),
        box((-0.09, -0.09, -0.9), (0.09, 0.09, 0.0), "LegR", s),
    ]
    shapes += headgear(clan, s)
    shapes += weapon(role, s)
    if role.endswith("_hero") or role in ("lord", "storm_caller", "raiser"):
        # Heroes wear a cape and shoulder guards.
        shapes += [box((-bw, -0.24, -0.75), (bw, -0.17, 0.55), "Body", s),
                   box((-bw - 0.14, -0.16, 0.45), (-bw + 0.02, 0.16, 0.62), "Body", s),
                   box((bw - 0.02, -0.16, 0.45), (bw + 0.14, 0.16, 0.62), "Body", s)]
    if role in ("brute", "horror"):
        shapes += [sphere((0, 0.1, 0.45), 0.28, "Body", s)]  # a hunched back
    if role == "horror":
        shapes += [box((-0.5, -0.05, 0.55), (-0.35, 0.05, 1.0), "Body", s),
                   box((0.35, -0.05, 0.55), (0.5, 0.05, 1.0), "Body", s)]
    if role == "bound_dead":
        shapes += [box((-0.22, -0.02, 0.1), (0.22, 0.02, 0.16), "Body", s)]  # the chain
    return bones, shapes, 1.0


def raven(s):
    bones = [
        "bone Root - 0 0 0 flags 0x1",
        f"bone Seat Root 0 0 {f(0.5 * s)} flags 0x100",
        f"bone Body Root 0 0 {f(0.9 * s)} flags 0x2",
        f"bone Head Body 0 {f(0.3 * s)} {f(0.1 * s)}",
        f"bone ArmL Body {f(-0.12 * s)} 0 0",
        f"bone ArmR Body {f(0.12 * s)} 0 0",
        "bone Weapon Head 0 0 0",
        f"bone LegL Root {f(-0.06 * s)} 0 {f(0.6 * s)}",
        f"bone LegR Root {f(0.06 * s)} 0 {f(0.6 * s)}",
    ]
    shapes = [
        sphere((0, 0, 0), 0.2, "Body", s), sphere((0, 0, 0), 0.12, "Head", s),
        box((-0.02, 0.1, -0.03), (0.02, 0.25, 0.02), "Head", s),
        box((-0.7, -0.15, -0.02), (0.0, 0.12, 0.02), "ArmL", s), box((0.0, -0.15, -0.02), (0.7, 0.12, 0.02), "ArmR", s),
        box((-0.1, -0.45, -0.02), (0.1, -0.15, 0.02), "Body", s),
        box((-0.02, -0.02, -0.6), (0.02, 0.02, 0.0), "LegL", s), box((-0.02, -0.02, -0.6), (0.02, 0.02, 0.0), "LegR", s),
    ]
    return bones, shapes, 0.6


# The walking kinds and each clan's peasants: the hand-made walker's and
# peasant's skeleton, clips and states (walker.txt, peasant.txt) under a body
# of their own, so that each shows its trade at game distance while it
# moves, works and fights exactly as the model it comes from.
# model id: (template, model name, skin clan, look, the kinds that wear it)
VARIANTS = {
    342: ("walker", "walker_soldier", 4, "soldier", (7,)),
    343: ("walker", "walker_swordsman", 4, "swordsman", (10,)),
    344: ("walker", "walker_bowman", 4, "bowman", (11,)),
    345: ("walker", "walker_healer", 4, "healer", (13,)),
    346: ("walker", "walker_herder", 5, "herder", (54,)),
    347: ("peasant", "peasant_clan0", 0, "peasant", (5,)),
    348: ("peasant", "peasant_clan2", 2, "peasant", (40,)),
    349: ("peasant", "peasant_clan3", 3, "peasant", (24, 36)),
    355: ("peasant", "peasant_clan5", 5, "peasant", (51,)),
}

# The walker's body, in model space (it stands on the ground, facing +y).
WALKER_BODY = ["box -0.25 -0.15 0.9 0.25 0.15 1.5 bone Body",
               "sphere 0 0 1.75 0.2 slices 8 stacks 5 bone Head",
               "box -0.23 -0.09 0 -0.05 0.09 0.9 bone LegL",
               "box 0.05 -0.09 0 0.23 0.09 0.9 bone LegR"]


def variant_shapes(look, clan):
    """What a variant wears and carries over the walker's body."""
    if look == "soldier":  # a helmet, a spear and a shield
        return ["box -0.22 -0.22 1.8 0.22 0.22 1.95 bone Head",
                "box 0.3 -0.03 0.4 0.36 0.03 2.4 bone Body", "box 0.27 -0.06 2.4 0.39 0.06 2.65 bone Body",
                "box -0.38 -0.26 0.85 -0.3 0.26 1.55 bone Body"]
    if look == "swordsman":  # a crested helmet, shoulder guards and a sword held out
        return ["box -0.21 -0.21 1.8 0.21 0.21 1.92 bone Head", "box -0.04 -0.22 1.92 0.04 0.22 2.18 bone Head",
                "box -0.42 -0.18 1.35 -0.22 0.18 1.58 bone Body", "box 0.22 -0.18 1.35 0.42 0.18 1.58 bone Body",
                "box 0.3 0.05 0.92 0.36 1.0 0.98 bone Body", "box 0.2 0.0 0.88 0.46 0.06 1.02 bone Body"]
    if look == "bowman":  # a pointed hood, a tall bow and a quiver on the back
        return ["box -0.23 -0.23 1.68 0.23 0.23 1.9 bone Head", "box -0.13 -0.13 1.9 0.13 0.13 2.08 bone Head",
                "box -0.44 -0.03 0.55 -0.38 0.03 2.0 bone Body",
                "box 0.04 -0.32 1.0 0.2 -0.15 1.7 bone Body"]
    if look == "healer":  # a long robe and a staff with an orb
        return ["box -0.32 -0.21 0.25 0.32 0.21 0.95 bone Body",
                "box 0.34 -0.03 0.0 0.4 0.03 2.1 bone Body", "sphere 0.37 0 2.22 0.13 slices 8 stacks 5 bone Body"]
    if look == "herder":  # a wide hat and a crook
        return ["box -0.42 -0.42 1.88 0.42 0.42 1.93 bone Head", "box -0.15 -0.15 1.93 0.15 0.15 2.06 bone Head",
                "box 0.34 -0.03 0.0 0.4 0.03 2.0 bone Body", "box 0.34 -0.03 1.96 0.4 0.32 2.04 bone Body"]
    # Peasants: a basket on the back and their clan's headgear.
    out = ["box -0.18 -0.36 1.0 0.18 -0.16 1.42 bone Body"]
    if clan == 0:  # a wide straw hat
        out += ["box -0.36 -0.36 1.88 0.36 0.36 1.94 bone Head", "box -0.18 -0.18 1.94 0.18 0.18 2.02 bone Head",
                "box -0.06 -0.06 2.02 0.06 0.06 2.1 bone Head"]
    elif clan == 2:  # a tall hood
        out += ["cylinder 0 0 1.78 0.21 0.42 segments 8 bones Head"]
    elif clan == 3:  # a fur cap with two horns
        out += ["sphere 0 0 1.83 0.22 slices 8 stacks 5 bone Head",
                "box -0.34 -0.04 1.82 -0.2 0.04 2.08 bone Head", "box 0.2 -0.04 1.82 0.34 0.04 2.08 bone Head"]
    elif clan == 5:  # a headband and a crest
        out += ["box -0.21 -0.21 1.74 0.21 0.21 1.8 bone Head", "box -0.04 -0.24 1.8 0.04 0.2 2.16 bone Head"]
    return out


def variant_text(template, name, clan, look):
    """The template's model with this variant's body and skin."""
    with open(os.path.join(HERE, template + ".txt")) as source:
        lines = source.read().split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("model "))
    out = [f"# {name.replace('_', ' ')}: written by make_unit_models.py from {template}.txt, whose",
           "# skeleton, clips and states it keeps under a body of its own."]
    in_mesh = False
    spell_entry = False
    for line in lines[start:]:
        if line.startswith("model "):
            out.append(f"model {name} version 302 group 1")
        elif line.startswith("mesh "):
            in_mesh = True
            out.append(f"mesh {name}")
            out += WALKER_BODY + variant_shapes(look, clan)
        elif in_mesh and line == "skin":
            in_mesh = False
            out.append(line)
        elif in_mesh:
            continue
        elif line.startswith("textureset "):
            out.append(f"textureset ids 0 0 names unit_clan{clan}.tga")
        elif line.startswith("# The skin of the recruits") or line.startswith("# wears its owner's colour"):
            continue
        elif look == "healer" and line.split(" ")[0] == "state" and int(line.split(" ")[1][1:]) in SPELL_STATES:
            # The healer casts its spells with the shot's gesture, once.
            state = int(line.split(" ")[1][1:])
            spell_entry = True
            out += [f"state S{state}", "entry clip Shoot", f"event 0.5 2 {SPELL_STATES[state]}"]
        elif spell_entry and line.startswith("entry "):
            spell_entry = False
        else:
            out.append(line)
    return "\n".join(out)


HEAVY_ROLES = ("axe_hero", "brute", "horror")
CASTER_ROLES = ("staff_hero", "storm_caller", "raiser")


def clips(role, s):
    """The animation clips: (name, seconds, keys)."""
    flap = role == "raven"
    # Heavy weapons swing slower and casters take longer over a bolt; the
    # kinds' Data_Weapons rows give the same blows a second (C2).
    strike = 1.25 if role in HEAVY_ROLES else 1.0
    shot = 1.25 if role in CASTER_ROLES else 1.0
    swing_axis = "0 0 1" if flap else "1 0 0"
    out = []
    out.append(("Stand", 1.0, ["Root 0 pos 0 0 0", "Root 1 pos 0 0 0", "Head 0 rot 0 0 1 -8",
                               "Head 0.5 rot 0 0 1 8", "Head 1 rot 0 0 1 -8"]))

    def stride(name, seconds, distance, degrees, arms=None):
        """A walking clip: the legs swing, the arms swing against them unless
        given their own keys (a raven flaps, a carrier holds its load up)."""
        keys = ["Root 0 pos 0 0 0", f"Root 1 pos 0 {f(distance)} 0"]
        for bone, sign in (("LegL", -1), ("LegR", 1), ("ArmL", 1), ("ArmR", -1)):
            if arms is not None and bone.startswith("Arm"):
                continue
            d = degrees * sign * (0.6 if bone.startswith("Arm") else 1.0)
            keys += [f"{bone} 0 rot 1 0 0 {f(d)}", f"{bone} 0.5 rot 1 0 0 {f(-d)}", f"{bone} 1 rot 1 0 0 {f(d)}"]
        return (name, seconds, keys + (arms or []))

    flaps = ["ArmL 0 rot 0 1 0 -30", "ArmL 0.5 rot 0 1 0 30", "ArmL 1 rot 0 1 0 -30",
             "ArmR 0 rot 0 1 0 30", "ArmR 0.5 rot 0 1 0 -30", "ArmR 1 rot 0 1 0 30"] if flap else None
    held = ["ArmL 0 rot 1 0 0 -160", "ArmL 1 rot 1 0 0 -160", "ArmR 0 rot 1 0 0 -160", "ArmR 1 rot 1 0 0 -160"]
    # The same speeds as every other foot unit: walk 2, run 4, limp 1.4.
    out.append(stride("Walk", 1.0, 2.0, 25, flaps))
    out.append(stride("Run", 0.5, 2.0, 35, flaps))
    out.append(stride("Limp", 1.0, 1.4, 15, flaps))
    out.append(("Strike", strike, ["Root 0 pos 0 0 0", "Root 1 pos 0 0 0", "ArmR 0 rot 1 0 0 0", "ArmR 0.4 rot 1 0 0 -120",
                                "ArmR 0.55 rot 1 0 0 60", "ArmR 1 rot 1 0 0 0", f"Body 0 rot {swing_axis} 0",
                                f"Body 0.5 rot {swing_axis} -25", f"Body 1 rot {swing_axis} 0"]))
    out.append(("Shoot", shot, ["Root 0 pos 0 0 0", "Root 1 pos 0 0 0", "ArmL 0 rot 1 0 0 0", "ArmL 0.3 rot 1 0 0 -90",
                               "ArmL 1 rot 1 0 0 0", "ArmR 0 rot 1 0 0 0", "ArmR 0.3 rot 1 0 0 -90",
                               "ArmR 0.5 rot 1 0 0 -70", "ArmR 1 rot 1 0 0 0", "Body 0 rot 0 0 1 0",
                               "Body 0.5 rot 0 0 1 -20", "Body 1 rot 0 0 1 0"]))
    out.append(("Die", 1.0, ["Root 0 pos 0 0 0", f"Root 1 pos 0 0 {f(-0.75 * s)}", "Body 0 rot 1 0 0 0",
                             "Body 0.6 rot 1 0 0 -70", "Body 1 rot 1 0 0 -90", "LegL 0 rot 1 0 0 0",
                             "LegL 1 rot 1 0 0 -90", "LegR 0 rot 1 0 0 0", "LegR 1 rot 1 0 0 -90"]))
    out.append(("Act", 1.0, ["Root 0 pos 0 0 0", "Root 1 pos 0 0 0", "ArmL 0 rot 1 0 0 0", "ArmL 0.5 rot 1 0 0 -60",
                             "ArmL 1 rot 1 0 0 0"]))
    out.append(("Quick", 0.5, ["Root 0 pos 0 0 0", "Root 1 pos 0 0 0", "ArmR 0 rot 1 0 0 0",
                               "ArmR 0.5 rot 1 0 0 -40", "ArmR 1 rot 1 0 0 0"]))
    out.append(("Work", 1.0, ["Root 0 pos 0 0 0", "Root 1 pos 0 0 0", "ArmR 0 rot 1 0 0 -100", "ArmR 0.5 rot 1 0 0 -20",
                              "ArmR 1 rot 1 0 0 -100", "Body 0 rot 1 0 0 -10", "Body 1 rot 1 0 0 -10"]))
    out.append(("Cast", 1.0, ["Root 0 pos 0 0 0", "Root 1 pos 0 0 0", "ArmL 0 rot 1 0 0 0", "ArmL 0.5 rot 1 0 0 -150",
                              "ArmL 1 rot 1 0 0 0", "ArmR 0 rot 1 0 0 0", "ArmR 0.5 rot 1 0 0 -150",
                              "ArmR 1 rot 1 0 0 0"]))
    out.append(("Ride", 1.0, ["Root 0 pos 0 0 0", "Root 1 pos 0 0 0", "LegL 0 rot 1 0 0 -80", "LegL 1 rot 1 0 0 -80",
                              "LegR 0 rot 1 0 0 -80", "LegR 1 rot 1 0 0 -80"]))
    out.append(stride("CarryWalk", 1.0, 2.0, 25, held))
    out.append(("CarryStand", 1.0, ["Root 0 pos 0 0 0", "Root 1 pos 0 0 0"] + held))
    return out


# State number -> (clip, loops). States not named stand (and repeat).
STATES = {
    0: ("Strike", True), 2: ("Shoot", True),
    3: ("Die", False), 4: ("Die", False), 5: ("Die", False), 26: ("Die", False), 36: ("Die", False),
    6: ("Act", False), 7: ("Act", False), 27: ("Act", False), 31: ("Act", False), 32: ("Act", False),
    12: ("Walk", True), 13: ("Act", False), 16: ("Quick", False), 19: ("Quick", False),
    20: ("Run", True), 28: ("Walk", True), 29: ("Limp", True),
    21: ("Cast", False), 23: ("Cast", False), 51: ("Cast", False),
    22: ("Cast", False), 24: ("Cast", False), 25: ("Cast", False),
    48: ("Ride", True), 53: ("Ride", True), 54: ("Ride", True), 38: ("Ride", True),
    55: ("Work", True), 58: ("Work", True), 59: ("Act", False), 60: ("Act", False), 62: ("Act", False),
    63: ("Act", False), 66: ("Act", False), 67: ("Act", False), 68: ("Act", False), 71: ("Act", False),
    61: ("CarryStand", True), 65: ("CarryStand", True), 64: ("CarryWalk", True), 70: ("CarryWalk", True),
}
STATE_COUNT = 72

# The spells' states (Data_Spells C7) and the spell each heals with: the
# heal's event (ToolScript command 2) lands halfway through the cast.
SPELL_STATES = {22: 4, 24: 11, 25: 16}


def unit_model_text(kind, model_id, clan, role, s):
    name = f"unit_k{kind:03d}"
    bones, shapes, top = raven(s) if role == "raven" else humanoid(role, clan, s)
    body = bones.index(next(b for b in bones if b.startswith("bone Body")))
    lines = [f"# Unit kind {kind} (clan {clan}, {role.replace('_', ' ')}), Data_Models row {model_id}: written by",
             "# make_unit_models.py; see there for the bones, clips and states.",
             f"model {name} version 302 group 1", ""]
    lines += bones + [""]
    for clip, seconds, keys in clips(role, s):
        lines.append(f"clip {clip} {f(seconds)}")
        lines += [f"key {k}" for k in keys]
        lines.append("")
    lines.append(f"mesh {name}")
    lines += shapes
    lines += ["skin", ""]
    for state in range(STATE_COUNT):
        clip, loops = STATES.get(state, ("Stand", True))
        lines.append(f"state S{state}" + (" loop" if loops else ""))
        lines.append(f"entry clip {clip}")
        if state == 0:
            lines.append("event 0.5 0 1.0 -1")
        elif state == 2:
            lines.append(f"event 0.5 18 1 {body}")
        elif state in SPELL_STATES:
            lines.append(f"event 0.5 2 {SPELL_STATES[state]}")
    height = (top if role == "raven" else 1.0) * 1.9 * s
    half = 0.45 * s
    lines += ["", f"point 0 box 0 0 {f(height / 2)} {f(half)} {f(half)} {f(height / 2)}",
              f"point 2 pick 0 0 {f(height / 2)} {f(half)} {f(half)} {f(height / 2)}",
              f"textureset ids 0 0 names unit_clan{clan}.tga", ""]
    return name, "\n".join(lines)


def projectile_model_text(pid, model_id, name, shapes):
    lines = [f"# Projectile {pid} ({name.replace('_', ' ')}), Data_Models row {model_id}: written by",
             "# make_unit_models.py. It flies along +y.", f"model proj_{name} version 302 group 1", "",
             "bone Root - 0 0 0", "", "clip Still 1.0", "key Root 0 pos 0 0 0", "key Root 1 pos 0 0 0", "",
             f"mesh proj_{name}"]
    lines += shapes
    lines += ["skin", "", "state S0 loop", "entry clip Still", "", "textureset ids 0 0 names unit_clan4.tga", ""]
    return f"proj_{name}", "\n".join(lines)


def skin(rgb, n=64):
    """A clan's skin: its colour, lighter towards the top of each face, with
    a dark seam around the edges; near white under the team band, so that
    the owner's colour shows as it is."""
    pixels = []
    for y in range(n):
        for x in range(n):
            if n * 3 // 8 <= y < n * 5 // 8:
                pixels.append((235, 235, 235))
                continue
            edge = x < 2 or y < 2 or x >= n - 2 or y >= n - 2
            light = 1.15 - 0.3 * y / n
            k = 0.55 if edge else light * (0.95 if (x // 8 + y // 8) % 2 else 1.0)
            pixels.append(tuple(max(0, min(255, int(c * k))) for c in rgb))
    return pixels


def team(n=64):
    """The team texture: a band across the middle of every face takes the
    owner's colour (black), the rest keeps the skin (white)."""
    return [(0, 0, 0) if n * 3 // 8 <= y < n * 5 // 8 else (255, 255, 255) for y in range(n) for _ in range(n)]


# Horse coats, the horse model's texture sets by number (Data/models/units/
# horse.txt): 0..3 the wild coats a horse is born with, 5..8 the same coats
# of a horse kept in a stable (a saddle cloth across the back), 4 and 9
# spare bays, 10 the pale coat of the special horses. The wild coats keep to
# middle shades: in full sun or in shade a horse reads as a coat, never as
# the flat white of an object drawn without its skin or the black of a
# shadow without its image.
COATS = {0: (128, 82, 46), 1: (150, 96, 52), 2: (122, 118, 114), 3: (128, 104, 88), 4: (128, 82, 46),
         10: (222, 218, 204)}


def coat(rgb, saddle, n=32):
    """A coat: the colour, darker towards the legs (the bottom of each
    face), dappled a little; a kept horse wears a dark saddle band."""
    pixels = []
    for y in range(n):
        for x in range(n):
            if saddle and n * 3 // 8 <= y < n * 5 // 8:
                pixels.append((70, 40, 32))
                continue
            k = (1.1 - 0.35 * y / n) * (0.93 if (x * 7 + y * 3) % 11 < 3 else 1.0)
            pixels.append(tuple(max(0, min(255, int(c * k))) for c in rgb))
    return pixels


def main():
    for number in range(11):
        rgb = COATS.get(number, COATS.get(number - 5, COATS[0]))
        png(os.path.join(HERE, f"horse_coat{number}.png"), 32, 32, coat(rgb, 5 <= number <= 9))
    for kind, (model_id, clan, role, s) in sorted(KINDS.items()):
        name, text = unit_model_text(kind, model_id, clan, role, s)
        with open(os.path.join(HERE, name + ".txt"), "w") as out:
            out.write(text)
    for pid, (model_id, name, shapes) in sorted(PROJECTILES.items()):
        name, text = projectile_model_text(pid, model_id, name, shapes)
        with open(os.path.join(HERE, name + ".txt"), "w") as out:
            out.write(text)
    for model_id, (template, name, clan, look, kinds) in sorted(VARIANTS.items()):
        with open(os.path.join(HERE, name + ".txt"), "w") as out:
            out.write(variant_text(template, name, clan, look))
    for clan, rgb in sorted(CLAN_SKINS.items()):
        png(os.path.join(HERE, f"unit_clan{clan}.png"), 64, 64, skin(rgb))
    png(os.path.join(HERE, "unit_team.png"), 64, 64, team())
    # The rows the tables need, printed for Data_Models.
    for kind, (model_id, clan, role, s) in sorted(KINDS.items(), key=lambda k: k[1][0]):
        print(f'row {model_id} C1="unit_k{kind:03d}.mdl"')
    for pid, (model_id, name, shapes) in sorted(PROJECTILES.items()):
        print(f'row {model_id} C1="proj_{name}.mdl"')
    for model_id, (template, name, clan, look, kinds) in sorted(VARIANTS.items()):
        print(f'row {model_id} C1="{name}.mdl"  # kinds {", ".join(str(k) for k in kinds)}')


if __name__ == "__main__":
    main()
