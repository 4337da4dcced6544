#!/usr/bin/env bash
# Plays a town-start game of computer players only on every skirmish level of
# a game folder (each level "NAME (N).kdk" with all of its N players) and
# prints a line per level: for each player the rice in store at the start and
# at the end, the rice gathered, the buildings finished beyond the starting
# town, and "ok" when the player gathered rice and finished at least six
# buildings, else "SHORT". The last line counts the levels where every player
# was ok; the exit status is 1 when any level falls short. The starting
# towns are made indestructible (the records' ai_economy_shelter), so every
# player stays in the game to the end however the fighting goes: the sweep
# measures the economies, not the wars.
#
#   economy_sweep.sh OTHEADLESS GAME_DIR [TURNS [SEED]]
#   e.g. economy_sweep.sh build/Tools/Headless/otheadless build/game
#
# The games run in the game folder. TURNS defaults to 9000 (fifteen game minutes of 100 ms turns), SEED to 1.
# LEVELS="A (2) B (3)" limits the sweep to those levels (names without the
# extension); JOBS games run at a time (default 1); EXTRA="..." adds options
# (e.g. EXTRA="--clans 2,3,5,0,2,3,5,0"). A game that ends with a winner
# before the last turn is reported as such, from the turn it ended.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
if [ $# -lt 2 ]; then
    sed -n '2,21p' "$0" >&2
    exit 2
fi
bin=$(realpath "$1") game=$(realpath "$2") turns=${3:-9000} seed=${4:-1}
# The games run from the game folder, as the game does: the level's terrain
# texture set (and with it the ground's kinds) is found there.
cd "$game"
jobs=${JOBS:-1}
work=$(mktemp -d "${TMPDIR:-/tmp}/economy_sweep.XXXXXX")
trap 'rm -rf "$work"' EXIT

. "$here/sweep_levels.sh"
sweep_levels "$game"

run() {
    local name=$1 i=$2
    local players
    players=$(level_players "$name")
    : >"$work/$i.records"
    for ((p = 0; p < players; p++)); do
        echo "1 ai_economy_shelter $p" >>"$work/$i.records"
        echo "1 ai_economy_report $p" >>"$work/$i.records"
        echo "$((turns - 1)) ai_economy_report $p" >>"$work/$i.records"
    done
    local extra=()
    # shellcheck disable=SC2206
    [ -n "${EXTRA:-}" ] && extra+=($EXTRA)
    "$bin" --level "$game/Levels/$name.kdk" --players "$players" --ai --start-mode 1 --seed "$seed" \
        --turns "$turns" --records "$work/$i.records" "${extra[@]}" >"$work/$i.out" 2>"$work/$i.err" || true
}

active=0
for i in "${!levels[@]}"; do
    run "${levels[$i]}" "$i" &
    active=$((active + 1))
    if [ "$active" -ge "$jobs" ]; then
        wait -n || true
        active=$((active - 1))
    fi
done
wait || true

good=0 status=0
for i in "${!levels[@]}"; do
    name=${levels[$i]}
    players=$(level_players "$name")
    end=$(grep -m1 '^game over after' "$work/$i.out" || true)
    line="$name:"
    all=1
    for ((p = 0; p < players; p++)); do
        first=$(grep "^ai economy: player $p " "$work/$i.err" | head -n 1 || true)
        last=$(grep "^ai economy: player $p " "$work/$i.err" | sed -n 2p || true)
        if [ -z "$first" ] || [ -z "$last" ]; then
            line="$line p$p no report;"
            all=0
            continue
        fi
        r0=$(echo "$first" | sed -E 's/.* rice ([0-9]+)\/.*/\1/')
        r1=$(echo "$last" | sed -E 's/.* rice ([0-9]+)\/.*/\1/')
        b0=$(echo "$first" | sed -E 's/.* built ([0-9]+) .*/\1/')
        b1=$(echo "$last" | sed -E 's/.* built ([0-9]+) .*/\1/')
        got=$(echo "$last" | sed -E 's/.* collected ([0-9]+)$/\1/')
        built=$((b1 - b0))
        verdict=ok
        if [ "$got" -le 0 ] || [ "$built" -lt 6 ]; then
            verdict=SHORT
            all=0
        fi
        line="$line p$p rice $r0->$r1 gathered $got built $built $verdict;"
    done
    [ -n "$end" ] && line="$line (${end#game over after })"
    echo "$line"
    if [ "$all" = 1 ]; then good=$((good + 1)); else status=1; fi
done
echo "levels where every player gathered rice and built six: $good of ${#levels[@]}"
exit $status
