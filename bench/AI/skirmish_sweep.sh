#!/usr/bin/env bash
# Plays computer-only skirmishes for a list of seeds and reports, per seed,
# how the game ended (winner and end turn), the last turn's checksum, how
# often each war-party mission reached its fight or hold state and the
# parties that stalled; then the totals: games that ended, missions that
# never fought or held, stalled parties.
#
#   skirmish_sweep.sh OTHEADLESS LEVEL PLAYERS TURNS SEED [SEED...]
#   e.g. skirmish_sweep.sh build-test/Tools/Headless/otheadless \
#            "build-test/game/Levels/Boulder Ridge (2).kdk" 2 72000 $(seq 1 20)
#
# Runs JOBS games at a time (default 1); RECORDS=FILE feeds that records file
# to every game (e.g. Tools/Headless/testdata/ai_mission_armies_2.txt, which
# gives both players armies that can fight), EXTRA="..." adds options. Each
# game's output goes to a temporary folder of its own, removed at the end.
# TURN_MS is the game turn's length for the real-time factor (default 110 ms,
# the harness's game speed 4).
set -euo pipefail
if [ $# -lt 5 ]; then
    sed -n '2,18p' "$0" >&2
    exit 2
fi
bin=$1 level=$2 players=$3 turns=$4
shift 4
jobs=${JOBS:-1}
work=$(mktemp -d "${TMPDIR:-/tmp}/skirmish_sweep.XXXXXX")
trap 'rm -rf "$work"' EXIT

run() {
    local seed=$1
    local extra=()
    [ -n "${RECORDS:-}" ] && extra+=(--records "$RECORDS")
    # shellcheck disable=SC2206
    [ -n "${EXTRA:-}" ] && extra+=($EXTRA)
    "$bin" --level "$level" --players "$players" --ai --seed "$seed" --turns "$turns" "${extra[@]}" \
        >"$work/$seed.out" 2>"$work/$seed.err" || true
}
active=0
for seed in "$@"; do
    run "$seed" &
    active=$((active + 1))
    if [ "$active" -ge "$jobs" ]; then
        wait -n || true
        active=$((active - 1))
    fi
done
wait || true

ended=0 total=0 stalled=0
declare -A missions=() games=()
for seed in "$@"; do
    total=$((total + 1))
    end=$(grep -m1 '^game over after' "$work/$seed.out" || true)
    last=$(grep -v '^game over' "$work/$seed.out" | tail -n 1 | awk '{print $1, $2}')
    counts=$(grep -m1 '^ai missions:' "$work/$seed.err" || true)
    speed=$(grep -m1 'game turns per second' "$work/$seed.err" | awk '{print $1}' || true)
    if [ -n "$end" ]; then
        ended=$((ended + 1))
        summary=$(echo "$end" | sed -E 's/^game over after ([0-9]+) turns: (.*)$/end turn \1, \2/')
    else
        summary="no end within $turns turns"
    fi
    factor=$(awk -v s="${speed:-0}" -v ms="${TURN_MS:-110}" 'BEGIN { printf "%.0f", s * ms / 1000 }')
    games["$last"]=1
    echo "seed $seed: $summary; last turn/checksum $last; ${speed:-?} turns/s (${factor}x real time)"
    if [ -n "$counts" ]; then
        echo "    ${counts#ai missions: }"
        s=$(echo "$counts" | sed -E 's/.*stalled parties ([0-9]+).*/\1/')
        stalled=$((stalled + s))
        fields=$(echo "$counts" | sed -E 's/^ai missions: //; s/;.*//')
        set -- $fields
        while [ $# -ge 2 ]; do
            missions[$1]=$(( ${missions[$1]:-0} + $2 ))
            shift 2
        done
    fi
done
echo "games ended: $ended of $total; stalled parties (over ten game minutes): $stalled"
# The random streams start from an odd seed (2k and 2k+1 play one game), so
# the seeds give fewer games than there are seeds: count them by their last
# turn and checksum.
echo "distinct games (by last turn and checksum): ${#games[@]}"
never=""
for m in Ambush HighGround Assault AllOutAttack HomeDefence Raid Explore Diversion Lure FrontalStrike Flank Patrol; do
    printf '%s %s  ' "$m" "${missions[$m]:-0}"
    [ "${missions[$m]:-0}" -gt 0 ] || never="$never $m"
done
echo
echo "missions that never fought or held:${never:- none}"
