#!/usr/bin/env bash
# The session's loss soak: eight players in one process on 127.0.0.1 under
# 10 % and 30 % datagram loss both ways, one player stopping for good, games
# on the fake clock; every survivor must let it go at the same turn, hand out
# the same turns and play on. Prints how many games agreed at each rate.
# Usage: bench/Z_Network/session-soak.sh [build folder] [games per rate]
set -euo pipefail
build=${1:-build-test}
SESSION_SOAK_RUNS=${2:-50} "$build/COMMON/Z_Network/test_Z_Network" \
    --gtest_filter='SessionPTPTest.SurvivorsUnderLossAgreeOnTheLeavingTurn' | grep -E "games agreed|PASSED|FAILED"
