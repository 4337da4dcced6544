#!/usr/bin/env bash
# Plays the computer-only skirmishes the war-party missions are judged by and
# reports, per set and over all sets, the games that ended, the distinct games,
# the parties that stalled more than ten game minutes and how often each of the
# twelve missions reached its fight or hold state:
#   Boulder Ridge (2), 72,000 turns, seeds 1-20: plain, and with the armies of
#     twelve of testdata/ai_mission_armies_2.txt;
#   Center Ring (8), eight computer players, 144,000 turns: plain seeds 1-5,
#     and seeds 1-10 with testdata/ai_mission_ring_records.txt (every player
#     sends its army on a mission of its own).
#
#   mission_sweep.sh BUILD_DIR          e.g. mission_sweep.sh build-test
#
# JOBS=N games at a time in each set (default 1); the sets run one by one.
set -euo pipefail
if [ $# -ne 1 ]; then
    sed -n '2,14p' "$0" >&2
    exit 2
fi
build=$1
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
bin=$build/Tools/Headless/otheadless
levels=$build/game/Levels
testdata=$top/Tools/Headless/testdata
out=$(mktemp -d "${TMPDIR:-/tmp}/mission_sweep.XXXXXX")
trap 'rm -rf "$out"' EXIT

sweep() {
    local name=$1 records=$2 level=$3 players=$4 turns=$5
    shift 5
    RECORDS=$records bash "$here/skirmish_sweep.sh" "$bin" "$levels/$level" "$players" "$turns" "$@" >"$out/$name" 2>&1
    echo "== $name"
    grep -E '^(games ended|distinct games|missions that never)' "$out/$name"
    grep -E '^Ambush [0-9]' "$out/$name"
}
sweep "Boulder Ridge (2), plain, seeds 1-20" "" "Boulder Ridge (2).kdk" 2 72000 $(seq 1 20)
sweep "Boulder Ridge (2), armies of twelve, seeds 1-20" "$testdata/ai_mission_armies_2.txt" "Boulder Ridge (2).kdk" 2 72000 $(seq 1 20)
sweep "Center Ring (8), plain, seeds 1-5" "" "Center Ring (8).kdk" 8 144000 $(seq 1 5)
sweep "Center Ring (8), ring records, seeds 1-10" "$testdata/ai_mission_ring_records.txt" "Center Ring (8).kdk" 8 144000 $(seq 1 10)

echo "== all sets"
cat "$out"/* | grep -E '^Ambush [0-9]' | awk '
    { for (i = 1; i < NF; i += 2) { n[$i] += $(i + 1); if (!($i in seen)) { seen[$i] = 1; order[++k] = $i } } }
    END {
        never = ""
        for (j = 1; j <= k; ++j) { printf "%s %d  ", order[j], n[order[j]]; if (n[order[j]] == 0) never = never " " order[j] }
        print ""
        print "missions that never fought or held:" (never == "" ? " none" : never)
    }'
cat "$out"/* | awk '/^games ended/ { e += $3; t += $5; s += $NF } /^distinct games/ { d += $NF }
    END { printf "games ended: %d of %d (%d distinct); stalled parties: %d\n", e, t, d, s }'
