#!/usr/bin/env bash
# The coverage sweep: games of computer players only on every skirmish level
# of a game folder, in each start mode (a village and army, a town, a keep,
# an army with heroes) and for several seeds, the clans of the slots turning
# with the seed so that each clan plays every level, and the starting army's
# size (--army-level 1, 2, 3: two, four or six units a player) turning with
# the seed too, once with the default computer-player profile and once with
# the profile written for each player's clan (AIProfiles); each game writes
# its coverage report (otheadless --coverage) and the sweep prints their union
# against the shipped tables: how many rows of the unit, building, ability,
# battle-gear, technique and projectile tables came up at least once, the
# four clans' tower specials and the twelve war-party missions, then every
# row that never came up with its reason (bench/AI/coverage_reasons.py reads
# it from the tables): why no skirmish can reach it, or the way a skirmish
# reaches it that these games' computer players did not take.
#
#   coverage_sweep.sh OTHEADLESS GAME_DIR [TURNS]
#   e.g. coverage_sweep.sh build/Tools/Headless/otheadless build/game
#
# TURNS defaults to 36000 (sixty game minutes). SEEDS="1 3" chooses the seeds
# (default 1 3 5 7), MODES="1 3" the start modes (default 0 1 2 3),
# PROFILES="clan" the profiles (default "default clan"),
# LEVELS="A (2) B (3)" the levels, JOBS=N the games run at
# a time (default 2). KEEP=DIR keeps each game's report in DIR.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
tables=$(realpath "$here/../../Data/tables")
if [ $# -lt 2 ]; then
    sed -n '2,24p' "$0" >&2
    exit 2
fi
bin=$(realpath "$1") game=$(realpath "$2") turns=${3:-36000}
seeds=${SEEDS:-1 3 5 7}
modes=${MODES:-0 1 2 3}
profile_choices=${PROFILES:-default clan}
jobs=${JOBS:-2}
cd "$game"
work=$(mktemp -d "${TMPDIR:-/tmp}/coverage_sweep.XXXXXX")
trap 'rm -rf "$work"' EXIT

. "$here/sweep_levels.sh"
sweep_levels "$game"

# The shipped profile written for each clan (0, 2, 3, 5).
profile_of() {
    case $1 in
    0) echo Reed_Banner.ini ;;
    2) echo Ash_Lantern.ini ;;
    3) echo Stone_Current.ini ;;
    5) echo Thorn_Meadow.ini ;;
    esac
}

profiles_for() {
    local list="" clan
    for clan in ${1//,/ }; do
        if [ "$2" = default ]; then
            list="$list${list:+,}0"
        else
            list="$list${list:+,}$(profile_of "$clan")"
        fi
    done
    echo "$list"
}

clans_for() {
    local players=$1 shift=$2 list="" i
    local all=(0 2 3 5)
    for ((i = 0; i < players; i++)); do
        list="$list${list:+,}${all[$(((i + shift) % 4))]}"
    done
    echo "$list"
}

n=0 active=0
for profile in $profile_choices; do
    for mode in $modes; do
        for level in "${levels[@]}"; do
            players=$(level_players "$level")
            k=0
            for seed in $seeds; do
                clans=$(clans_for "$players" "$k")
                profiles=$(profiles_for "$clans" "$profile")
                army=$((1 + k % 3))
                "$bin" --level "Levels/$level.kdk" --data "Orvane Tessel.Dat" --players "$players" --ai \
                    --start-mode "$mode" --army-level "$army" --clans "$clans" --profiles "$profiles" \
                    --seed "$seed" --turns "$turns" --coverage "$work/$n.cov" >/dev/null 2>"$work/$n.err" &
                echo "$level start $mode army $army seed $seed clans $clans profiles $profiles" >"$work/$n.name"
                n=$((n + 1)) active=$((active + 1)) k=$((k + 1))
                if [ "$active" -ge "$jobs" ]; then
                    wait -n || true
                    active=$((active - 1))
                fi
            done
        done
    done
done
wait || true

games=0
for ((i = 0; i < n; i++)); do
    if [ -s "$work/$i.cov" ]; then
        games=$((games + 1))
    else
        echo "no report: $(cat "$work/$i.name") ($(tail -1 "$work/$i.err" 2>/dev/null))"
    fi
done
if [ -n "${KEEP:-}" ]; then
    mkdir -p "$KEEP"
    cp "$work"/*.cov "$work"/*.name "$KEEP"/ 2>/dev/null || true
fi
echo "games with a report: $games of $n"
cat "$work"/*.cov 2>/dev/null | awk '{ seen[$1 " " $2] += $3 } END { for (k in seen) print k, seen[k] }' \
    | sort -k1,1 -k2,2n >"$work/union"

# The rows a table source writes ("row N ..."), in id order.
rows_of() {
    sed -nE 's/^row ([0-9]+)( .*)?$/\1/p' "$tables/$1.txt" | sort -n | uniq
}
python3 "$here/coverage_reasons.py" "$tables" "$here/../.." "$work/union" >"$work/reasons"
reason_of() {
    local r
    r=$(awk -v t="$1" -v i="$2" '$1 == t && $2 == i { $1 = ""; $2 = ""; sub(/^  /, ""); print; exit }' \
        "$work/reasons")
    if [ -z "$r" ]; then
        echo "not reached in these games"
    elif [[ "$r" == "no game reaches it"* ]]; then
        echo "$r"
    else
        echo "$r, but not in these games"
    fi
}
missing=""
report() {
    local table=$1 kind=$2 total=0 hit=0 id
    for id in $(rows_of "$table"); do
        total=$((total + 1))
        if grep -q "^$kind $id " "$work/union"; then
            hit=$((hit + 1))
        else
            missing="$missing$table $id: $(reason_of "$table" "$id")"$'\n'
        fi
    done
    echo "$table: $hit of $total rows came up ($kind)"
}
report Data_Units unit
report Data_Buildings building
report Data_Abilities ability
report Data_BattleGear gear
report Data_Techniques technique
report Data_Projectiles projectile
line="tower specials by clan:"
for clan in 0 2 3 5; do
    count=$(awk -v c="$clan" '$1 == "tower_special" && $2 == c { print $3 }' "$work/union")
    line="$line $clan ${count:-0}"
    [ "${count:-0}" -gt 0 ] || missing="${missing}tower special of clan $clan: $(reason_of tower_special "$clan")"$'\n'
done
echo "$line"
line="missions reaching their fight or hold state:"
for m in Ambush HighGround Assault AllOutAttack HomeDefence Raid Explore Diversion Lure FrontalStrike Flank Patrol; do
    count=$(awk -v m="$m" '$1 == "mission" && $2 == m { print $3 }' "$work/union")
    line="$line $m ${count:-0}"
    [ "${count:-0}" -gt 0 ] || missing="${missing}mission $m: $(reason_of mission "$m")"$'\n'
done
echo "$line"
if [ -n "$missing" ]; then
    echo "never came up ($(printf '%s' "$missing" | grep -c ': no game reaches it') of them no game reaches):"
    printf '%s' "$missing"
else
    echo "never came up: none"
fi
