#!/usr/bin/env bash
# The long windowed game's memory soak: the real executable plays an
# eight-player town start of computer players on the ring level in its window
# (a virtual X display of its own) for TURNS game turns, returns through the
# statistics to the main menu and plays the same game again. Prints the
# resident size at the main menu before the first game and after each, at
# each quick save the soak makes in the games, and the growth per turn of
# each game from its first quick save to its last; fails when the menu holds
# more than a tenth over its size before the first game, or the second game
# grows past the first.
# Usage: bench/Shell/memory-soak.sh [build folder] [turns per game]
# (about a tenth of a second a turn: 6,000 turns play ten minutes a game).
set -euo pipefail
build=${1:-build-test}
turns=${2:-6000}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
OT_MEMORY_SOAK_TURNS=$turns "$build/Code/FrontEnd/test_FrontEnd" \
    --gtest_filter='MemoryProcessTest.ALongGameGivesItsMemoryBackAtTheMenuAndASecondGameGrowsNoFurther' \
    > "$out" 2>&1 || status=$?
grep -E "main menu|^game [0-9]+ turn|Failure|held|grew|PASSED|FAILED" "$out" || true
awk '/^game [0-9]+ turn/ { g = $2; t = $4 + 0; k = $5 + 0;
                           if (!(g in t0)) { t0[g] = t; k0[g] = k } t1[g] = t; k1[g] = k }
     END { for (g in t0) if (t1[g] > t0[g])
             printf "game %s: %.2f KiB a turn from turn %d to %d\n", g, (k1[g] - k0[g]) / (t1[g] - t0[g]), t0[g], t1[g] }' "$out"
exit $status
