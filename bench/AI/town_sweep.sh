#!/usr/bin/env bash
# Town-start games of computer players only, as a skirmish plays them (every
# player outside a team an enemy from the first turn), on every skirmish level
# of a game folder ("NAME (N).kdk" with all of its N players) for ten seeds
# each. Prints a line per game (level, seed, how it ended and when), per level
# how many games ended in a victory within the turn limit, and over the whole
# sweep how often each of the twelve war-party missions reached its fight or
# hold state and which never did (the mission coverage report).
#
#   town_sweep.sh OTHEADLESS GAME_DIR [TURNS]
#   e.g. town_sweep.sh build/Tools/Headless/otheadless build/game
#
# TURNS defaults to 36000 (sixty game minutes of 100 ms turns). SEEDS="1 3 5"
# chooses the seeds (default: the ten odd seeds 1 to 19, since seeds 2k and
# 2k+1 play one game); LEVELS="A (2) B (3)" limits the sweep to those levels
# (names without the extension); JOBS=N games at a time (default 1). The
# games run in the game folder, where the levels' terrain texture sets are.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
if [ $# -lt 2 ]; then
    sed -n '2,17p' "$0" >&2
    exit 2
fi
bin=$(realpath "$1") game=$(realpath "$2") turns=${3:-36000}
seeds=${SEEDS:-1 3 5 7 9 11 13 15 17 19}
jobs=${JOBS:-1}
cd "$game"
work=$(mktemp -d "${TMPDIR:-/tmp}/town_sweep.XXXXXX")
trap 'rm -rf "$work"' EXIT

. "$here/sweep_levels.sh"
sweep_levels "$game"

run() {
    local level=$1 seed=$2 out=$3
    local players
    players=$(level_players "$level")
    "$bin" --level "Levels/$level.kdk" --data "Orvane Tessel.Dat" --players "$players" --ai --start-mode 1 \
        --seed "$seed" --turns "$turns" >"$out" 2>"$out.err" || true
}

n=0 active=0
for level in "${levels[@]}"; do
    for seed in $seeds; do
        run "$level" "$seed" "$work/$n" &
        n=$((n + 1)) active=$((active + 1))
        if [ "$active" -ge "$jobs" ]; then
            wait -n || true
            active=$((active - 1))
        fi
    done
done
wait || true

declare -A missions=()
order="Ambush HighGround Assault AllOutAttack HomeDefence Raid Explore Diversion Lure FrontalStrike Flank Patrol"
n=0 allWon=0 allGames=0
for level in "${levels[@]}"; do
    won=0 games=0
    for seed in $seeds; do
        games=$((games + 1))
        end=$(grep -m1 '^game over after' "$work/$n" || true)
        if [ -z "$end" ]; then
            result="no end within $turns turns"
        else
            result=$(echo "$end" | sed -E 's/^game over after ([0-9]+) turns: (.*)$/\2 at turn \1/')
            echo "$end" | grep -q 'victory of' && won=$((won + 1))
        fi
        counts=$(grep -m1 '^ai missions:' "$work/$n.err" || true)
        echo "$level seed $seed: $result"
        if [ -n "$counts" ]; then
            fields=$(echo "$counts" | sed -E 's/^ai missions: //; s/;.*//')
            set -- $fields
            while [ $# -ge 2 ]; do
                missions[$1]=$((${missions[$1]:-0} + $2))
                shift 2
            done
        fi
        n=$((n + 1))
    done
    echo "$level: a victory within $turns turns in $won of $games"
    allWon=$((allWon + won)) allGames=$((allGames + games))
done
echo "all levels: a victory within $turns turns in $allWon of $allGames"
never=""
line="missions reaching their fight or hold state:"
for m in $order; do
    line="$line $m ${missions[$m]:-0}"
    [ "${missions[$m]:-0}" -gt 0 ] || never="$never $m"
done
echo "$line"
echo "missions that never fought or held:${never:- none}"
