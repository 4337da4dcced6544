#!/usr/bin/env python3
"""Why a row of the shipped tables can or cannot come up in a skirmish.

    coverage_reasons.py TABLES_DIR CODE_DIR [SEEN_FILE]

Reads the table sources (Data/tables/*.txt), follows what makes what from
the rows a town-start skirmish of the played clans has (its starting towns
and armies, every building a build button names, the units those buildings
train, batch, call or summon, the abilities and gear those units carry, the
weapons they shoot with; a unit takes gear only where one clan has both the
unit and the building that fits the gear) and prints, for every row of the
unit, building, ability, battle-gear, technique and projectile tables, one
line

    TABLE ID reason

where the reason says either why no skirmish can reach the row ("no game
reaches it: ...") or by which way a skirmish reaches it ("a skirmish
reaches it: ..."). SEEN_FILE (the coverage sweep's union, "KIND ID COUNT"
lines) adds what the games showed as reached, so that what only the
game's rules make (peasants, raised dead) carries what it reaches further;
a row the tables already explain is named by the tables' way.
The few ways only the game's code makes a row (the keep units, the
crypt's summons, the exploding objects' shards, abilities the code fires by
id) are read from the code's headers under CODE_DIR; an ability the code
only tells apart by id is reached only when something holds it.
"""
import os
import re
import sys

PLAYED_CLANS = (0, 2, 3, 5)
# The abilities the code names by id only to tell them apart when something
# holds them (it never creates them), with what else the rule asks for.
RECOGNISED_ONLY = {
    "ABILITY_SACRIFICE": "",
    "ABILITY_NO_HOLD": "",
    "ABILITY_SPAWN_LIMITED": "",
    "ABILITY_RUNNING_BONUS": "",
    "ABILITY_CONVERT": "",
    "ABILITY_GRANT_LIMITED": "",
    "ABILITY_HOSTED_REGATHER": "",
    "ABILITY_FAR_SIGHT": " (and only a unit of kind 38 sees farther with it)",
}
TOKEN = re.compile(r'C(\d+)=("(?:[^"\\]|\\.)*"|\S+)')


def load(tables, name):
    rows, default, cur = {}, {}, None
    path = os.path.join(tables, name + ".txt")
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            if line.startswith("default"):
                cur, line = default, line[len("default"):]
            elif line.startswith("row "):
                m = re.match(r"row (\d+)", line)
                cur = rows.setdefault(int(m.group(1)), {})
                line = line[m.end():]
            elif cur is None:
                continue
            for k, v in TOKEN.findall(line):
                cur[int(k)] = v
    for r in rows.values():
        for k, v in default.items():
            r.setdefault(k, v)
    return rows


def num(row, col, default=-1):
    # A column the source leaves unset holds 0 in the compiled table.
    v = row.get(col, "0")
    if v is None or v.startswith('"'):
        return default
    try:
        return int(v, 0)
    except ValueError:
        try:
            return int(float(v))
        except ValueError:
            return default


def name_of(row):
    v = row.get(1, "")
    return v.strip('"') if v.startswith('"') else ""


def code_constant(code, path, pattern):
    """The integer values of the constants whose names match the pattern."""
    full = os.path.join(code, path)
    out = {}
    if not os.path.exists(full):
        return out
    with open(full, encoding="utf-8") as f:
        for m in re.finditer(r"constexpr int32_t (" + pattern + r")\s*=\s*(\d+)", f.read()):
            out[m.group(1)] = int(m.group(2))
    return out


def kinds_list(ids):
    ids = sorted(ids)
    return ", ".join(str(i) for i in ids)


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    tables, code = sys.argv[1], sys.argv[2]
    seen = {}
    if len(sys.argv) > 3:
        with open(sys.argv[3], encoding="utf-8") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 3 and parts[1].lstrip("-").isdigit():
                    seen.setdefault(parts[0], set()).add(int(parts[1]))

    U = load(tables, "Data_Units")
    B = load(tables, "Data_Buildings")
    A = load(tables, "Data_Abilities")
    G = load(tables, "Data_BattleGear")
    T = load(tables, "Data_Techniques")
    P = load(tables, "Data_Projectiles")
    W = load(tables, "Data_Weapons")
    M = load(tables, "Data_MagicObjects")
    C = load(tables, "Data_Controls")
    towns = load(tables, "Data_StartingTowns")
    armies = load(tables, "Data_StartingArmies")

    # The game's code: where each gear type is fitted, the keep units, the
    # crypt and its summons, the abilities it fires by id.
    fittings = {}
    gb = os.path.join(code, "Code/Data/GearBuildings.cpp")
    if os.path.exists(gb):
        with open(gb, encoding="utf-8") as f:
            text = f.read()
        body = text[text.find("kGearFittings"):]
        body = body[:body.find("};")]
        for t, b in re.findall(r"\{(\d+),\s*(\d+)\}", body):
            fittings[int(t)] = int(b)
    keep_units = code_constant(code, "Code/UnitsAndBuildings/KeepManager.h", r"kKeepUnit\w+")
    if not keep_units:
        keep_units = code_constant(code, "Code/UnitsAndBuildings/KeepManager.cpp", r"kKeepUnit\w+")
    cryp = code_constant(code, "Code/UnitsAndBuildings/CrypManager.h", r"CRYP_\w+")
    named = code_constant(code, "Code/UnitsAndBuildings/NamedAbilities.h", r"ABILITY_\w+")
    named_abilities = {v: k for k, v in named.items()}
    ember = code_constant(code, "Code/World/StaticObject.cpp", r"kEmberProjectile")
    serpent = code_constant(code, "Code/UnitsAndBuildings/SerpentManager.h", r"SERPENT_\w+_KIND")
    stable_kinds = set()
    bc = os.path.join(code, "Code/UnitsAndBuildings/Building.cpp")
    if os.path.exists(bc):
        with open(bc, encoding="utf-8") as f:
            m = re.search(r"Building::IsStableKind\(int32_t kind\)\s*\{\s*return KindIs\(kind, ([\d, ]+)\)", f.read())
        if m:
            stable_kinds = {int(k) for k in m.group(1).split(",")}
    # The magic objects the rules set down by kind: a disturbed forest's stir,
    # a shot's tell-tale mark.
    code_magic = {}
    for root, dirs, files in os.walk(os.path.join(code, "Code")):
        dirs[:] = [d for d in dirs if d != "tests"]
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for m in re.finditer(r"CreateMagicObject\((\d+),", text):
                code_magic[int(m.group(1))] = name
            for m in re.finditer(r"constexpr int32_t (k\w*MagicObject) = (\d+);", text):
                code_magic.setdefault(int(m.group(2)), name)
    horses = code_constant(code, "Code/Game/Player.h", r"UNIT_KIND_\w*HORSE")

    # Buildings a skirmish player can raise: of a played clan and named by a
    # build button or a starting town.
    buttons = {}
    for cid, c in C.items():
        k = num(c, 2)
        if k >= 0:
            buttons.setdefault(k, cid)
    town_kinds = {num(t, c) for t in towns.values() for c in range(1, 6)} - {-1}
    reason = {}
    buildings = set()
    for b, row in B.items():
        clan = num(row, 14)
        if clan not in PLAYED_CLANS:
            reason[("Data_Buildings", b)] = "no game reaches it: a clan-%d building, and no skirmish player plays clan %d" % (clan, clan)
        elif b not in buttons and b not in town_kinds:
            reason[("Data_Buildings", b)] = "no game reaches it: no build button or starting town names it"
        else:
            buildings.add(b)
            reason[("Data_Buildings", b)] = "a skirmish reaches it: %s" % (
                "build button %d" % buttons[b] if b in buttons else "a starting town")
    buildings |= seen.get("building", set()) & set(B)

    # Units, abilities and gear: what the reached rows make, until nothing new.
    # Each reached row carries the played clans that can have it, so that a
    # unit takes gear only at a gear house of a clan that has both.
    everyone = set(PLAYED_CLANS)
    clans = {}

    def building_clans(b):
        return {num(B.get(b, {}), 14)} & everyone

    def grow(key, more):
        have = clans.setdefault(key, set())
        if more - have:
            have |= more
            return True
        return False

    units, unit_way = set(), {}
    for r in sorted(armies):
        for c in range(1, 9):
            u = num(armies[r], c)
            if u in U and 0 <= r // 3 < len(PLAYED_CLANS):
                grow(("unit", u), {PLAYED_CLANS[r // 3]})
                if u not in units:
                    units.add(u)
                    unit_way[u] = "starting army %d holds it" % r
    abilities, ability_way = set(), {}
    gears, gear_way = set(), {}
    crypt = cryp.get("CRYP_KIND", -1)
    first_summon = cryp.get("CRYP_FIRST_SUMMON_UNIT", -1)
    summon_kinds = cryp.get("CRYP_SUMMON_KINDS", 0)
    keeps = {b for b, row in B.items() if any(num(row, 30 + 4 * k) >= 0 and num(row, 29 + 4 * k) == -1
                                              for k in range(6))}

    def add(table, kind_set, ways, item, way, who):
        if not who:
            return False
        grown = grow((table, item), who)
        if item not in kind_set:
            kind_set.add(item)
            ways[item] = way
            return True
        return grown

    def of(table, item):
        return clans.get((table, item), set())

    for mo in sorted(code_magic):
        for col in (12, 13):
            a = num(M.get(mo, {}), col)
            if a in A:
                grow(("ability", a), everyone)
                if a not in abilities:
                    abilities.add(a)
                    ability_way[a] = "magic object %d, which the rules set down (%s)" % (mo, code_magic[mo])

    def close():
        changed = True
        while changed:
            changed = False
            for b in sorted(buildings):
                row = B.get(b, {})
                own = building_clans(b)
                for k in range(6):
                    out, inp = num(row, 30 + 4 * k), num(row, 29 + 4 * k)
                    if out >= 0 and out in U and (inp == -1 or inp in units):
                        who = own if inp == -1 else own & of("unit", inp)
                        changed |= add("unit", units, unit_way, out, "building %d makes it" % b, who)
                batch, dock = num(row, 76), num(row, 70)
                if batch >= 0 and batch in U and (dock == -1 or dock in units):
                    who = own if dock == -1 else own & of("unit", dock)
                    changed |= add("unit", units, unit_way, batch, "building %d's batch makes it" % b, who)
                if b == crypt:
                    for u in range(first_summon, first_summon + summon_kinds):
                        if u in U:
                            changed |= add("unit", units, unit_way, u, "the crypt (building %d) calls it" % b, own)
                if b in keeps:
                    for u in keep_units.values():
                        if u in U:
                            changed |= add("unit", units, unit_way, u, "a keep calls it as its keep unit", own)
            # A wild horse led into a stable becomes a warhorse.
            wild, tame = horses.get("UNIT_KIND_WILD_HORSE", -1), horses.get("UNIT_KIND_HORSE", -1)
            stables = sorted(stable_kinds & buildings)
            if wild in units and stables and tame in U:
                who = set()
                for st in stables:
                    who |= building_clans(st)
                changed |= add("unit", units, unit_way, tame, "a wild horse led into stable %d" % stables[0],
                               who & of("unit", wild))
            raiser = serpent.get("SERPENT_RAISER_KIND", -1)
            if raiser in units:
                who = of("unit", raiser)
                if named.get("ABILITY_SERPENT_RAISE", -1) in A:
                    changed |= add("ability", abilities, ability_way, named["ABILITY_SERPENT_RAISE"],
                                   "unit %d raises the dead" % raiser, who)
                for k in ("SERPENT_RAISED_KIND", "SERPENT_BOUND_KIND"):
                    if serpent.get(k, -1) in U:
                        changed |= add("unit", units, unit_way, serpent[k], "unit %d raises or binds it" % raiser, who)
            for u in sorted(units):
                row = U.get(u, {})
                who = of("unit", u)
                a = num(row, 93)
                if a in A:
                    changed |= add("ability", abilities, ability_way, a, "unit %d's innate ability" % u, who)
                worn = num(row, 98)
                if worn in G:
                    changed |= add("gear", gears, gear_way, worn, "unit %d wears it from the start" % u, who)
                for col in (100, 101, 102):
                    g = num(row, col)
                    fit = fittings.get(num(G[g], 4)) if g in G else None
                    if fit in buildings:
                        changed |= add("gear", gears, gear_way, g, "unit %d takes it at building %d" % (u, fit),
                                       who & building_clans(fit))
            for g in sorted(gears):
                a = num(G[g], 3)
                if a in A:
                    changed |= add("ability", abilities, ability_way, a, "gear %d grants it" % g, of("gear", g))
            for a in sorted(abilities):
                row = A.get(a, {})
                who = of("ability", a)
                spawn = num(row, 122)
                if spawn in U:
                    changed |= add("unit", units, unit_way, spawn, "ability %d makes it" % a, who)
                mo = num(row, 170)
                if mo in M:
                    for col in (12, 13):
                        b2 = num(M[mo], col)
                        if b2 in A:
                            changed |= add("ability", abilities, ability_way, b2, "magic object %d of ability %d" % (mo, a), who)

    close()
    # What the games showed and the tables do not explain: any played clan
    # may have had it.
    for u in sorted((seen.get("unit", set()) | seen.get("unit_trained", set())) & set(U)):
        if u not in units:
            add("unit", units, unit_way, u, "it came up in the games", everyone)
    for a in sorted(seen.get("ability", set()) & set(A)):
        if a not in abilities:
            add("ability", abilities, ability_way, a, "fired in the games", everyone)
    for g in sorted(seen.get("gear", set()) & set(G)):
        if g not in gears:
            add("gear", gears, gear_way, g, "fitted in the games", everyone)
    close()

    # Units.
    makers = {}
    for b, row in B.items():
        for k in range(6):
            makers.setdefault(num(row, 30 + 4 * k), set()).add(("building", b))
        makers.setdefault(num(row, 76), set()).add(("building", b))
    for a, row in A.items():
        makers.setdefault(num(row, 122), set()).add(("ability", a))
    for u in U:
        key = ("Data_Units", u)
        if u in units:
            reason[key] = "a skirmish reaches it: " + unit_way[u]
            continue
        m = makers.get(u, set())
        if not m:
            reason[key] = "no game reaches it: no building, ability or starting army makes it (only a level or a mission script places it)"
        else:
            names = ", ".join("%s %d" % w for w in sorted(m))
            reason[key] = "no game reaches it: only %s make%s it, which no skirmish reaches" % (
                names, "s" if len(m) == 1 else "")

    # Battle gear.
    takers = {}
    for u, row in U.items():
        for col in (98, 100, 101, 102):
            takers.setdefault(num(row, col), set()).add(u)
    for g, row in G.items():
        key = ("Data_BattleGear", g)
        if g in gears:
            reason[key] = "a skirmish reaches it: " + gear_way[g]
            continue
        t = takers.get(g, set())
        gtype = num(row, 4)
        fit = fittings.get(gtype)
        if not t:
            reason[key] = "no game reaches it: no unit kind wears or takes it"
        elif not (t & units):
            reason[key] = "no game reaches it: only unit kinds %s take it, which no skirmish makes" % kinds_list(t)
        elif fit is None:
            reason[key] = "no game reaches it: no building fits gear of type %d and no unit wears it from the start" % gtype
        elif fit in buildings:
            reason[key] = "no game reaches it: only building %d (clan %d) fits it, and no clan that has it has unit kinds %s" % (
                fit, num(B[fit], 14), kinds_list(t & units))
        else:
            reason[key] = "no game reaches it: only building %d fits it, which no skirmish builds" % fit

    # Abilities.
    referrers = {}
    for u, row in U.items():
        referrers.setdefault(num(row, 93), set()).add(("unit", u))
    for g, row in G.items():
        referrers.setdefault(num(row, 3), set()).add(("gear", g))
    for mo, row in M.items():
        for col in (12, 13):
            referrers.setdefault(num(row, col), set()).add(("magic object", mo))
    for a, row in A.items():
        key = ("Data_Abilities", a)
        if a in abilities:
            reason[key] = "a skirmish reaches it: " + ability_way[a]
        elif a in named_abilities and named_abilities[a] in RECOGNISED_ONLY and not referrers.get(a):
            reason[key] = "no game reaches it: the rules only tell it by id (%s) in an ability a unit, gear or magic object holds, and none holds it%s" % (
                named_abilities[a], RECOGNISED_ONLY[named_abilities[a]])
        elif a in named_abilities and named_abilities[a] not in RECOGNISED_ONLY:
            reason[key] = "the game's rules fire it by id (%s)" % named_abilities[a]
        elif num(row, 2) == -1:
            reason[key] = "no game reaches it: inert (attach mode -1), nothing may hold it"
        elif not referrers.get(a):
            reason[key] = "no game reaches it: no unit, gear, magic object or rule of the code names it"
        else:
            names = ", ".join("%s %d" % w for w in sorted(referrers[a]))
            reason[key] = "no game reaches it: only %s name%s it, which no skirmish reaches" % (
                names, "s" if len(referrers[a]) == 1 else "")

    # Techniques.
    for t, row in T.items():
        key = ("Data_Techniques", t)
        b = num(row, 11)
        if b in buildings:
            reason[key] = "a skirmish reaches it: building %d researches it" % b
        elif b < 0:
            reason[key] = "no game reaches it: no building researches it"
        else:
            reason[key] = "no game reaches it: only building %d researches it, which no skirmish builds" % b

    # Projectiles: shot by the weapons of the units a skirmish makes; the
    # exploding objects' shards and the embers are the code's own.
    shooters = {}
    for u, row in U.items():
        for col in (21, 22):
            w = num(row, col)
            if w in W:
                shooters.setdefault(num(W[w], 19), set()).add(u)
    code_launched = {}
    for k in ember.values():
        code_launched[k] = "a burning building or thicket throws embers of it"
    wop = os.path.join(code, "Code/World/WorldObjectPhysics.cpp")
    if os.path.exists(wop):
        with open(wop, encoding="utf-8") as f:
            m = re.search(r"for \(int32_t kind = (\d+); kind <= (\d+); \+\+kind\) \{\s*\n[^\n]*CreateProjectile\(kind",
                          f.read())
        if m:
            for k in range(int(m.group(1)), int(m.group(2)) + 1):
                code_launched[k] = "an exploding world object throws shards of it"
    for p, row in P.items():
        key = ("Data_Projectiles", p)
        s = shooters.get(p, set())
        if s & units:
            reason[key] = "a skirmish reaches it: unit %d shoots it" % min(s & units)
        elif p in seen.get("projectile", set()):
            reason[key] = "a skirmish reaches it: launched in the games"
        elif p in code_launched:
            reason[key] = "the game's rules launch it: " + code_launched[p]
        elif s:
            reason[key] = "no game reaches it: only unit kinds %s shoot it, which no skirmish makes" % kinds_list(s)
        else:
            reason[key] = "no game reaches it: no unit's weapon shoots it and the game's rules launch no such kind by id"

    for (table, i), r in sorted(reason.items()):
        print("%s %d %s" % (table, i, r))
    return 0


if __name__ == "__main__":
    sys.exit(main())
