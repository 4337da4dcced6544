#!/usr/bin/env bash
# Strong against weak: two computer players of one clan with one profile each
# that differ only in Intelligence (90 and 10), from a starting town, on each
# level given, for each seed; the strong one takes slot 0 on the first,
# third, ... seed and slot 1 on the others. Prints a line per game (level,
# seed, the strong player's slot, the winner and the end turn) and per level
# how many games the strong player won.
#
#   strength_sweep.sh OTHEADLESS GAME_FOLDER TURNS LEVEL [LEVEL...]
#   e.g. strength_sweep.sh build/Tools/Headless/otheadless build/game 36000 \
#            "Boulder Ridge (2).kdk" "Wall Gap (2).kdk"
#
# SEEDS="1 3 5" chooses the seeds (default: the ten odd seeds 1 to 19, since
# seeds 2k and 2k+1 play one game); CLAN=N the clan (default 0); JOBS=N
# games at a time (default 1). The games run in a temporary copy of the game
# folder (links to its files) whose AIProfiles folder holds the two profiles.
set -euo pipefail
if [ $# -lt 4 ]; then
    sed -n '2,16p' "$0" >&2
    exit 2
fi
bin=$(realpath "$1") game=$(realpath "$2") turns=$3
shift 3
seeds=${SEEDS:-1 3 5 7 9 11 13 15 17 19}
clan=${CLAN:-0}
jobs=${JOBS:-1}
work=$(mktemp -d "${TMPDIR:-/tmp}/strength_sweep.XXXXXX")
trap 'rm -rf "$work"' EXIT

folder="$work/game"
mkdir -p "$folder/AIProfiles"
for entry in "$game"/*; do
    [ "$(basename "$entry")" = AIProfiles ] || ln -s "$entry" "$folder/$(basename "$entry")"
done
profile() {
    cat <<EOF
[AIPlayerSettings]
Name=$1
Aggressiveness=60
Cleverness=60
Exploration=50
Harassment=50
Intelligence=$2
Attention_Span=50
Battle_Gear_Usage=50
Memory=50
Horse_Usage=50
Hero_Usage=50
Healer_Usage=50
EOF
}
profile Strong 90 >"$folder/AIProfiles/Strong.ini"
profile Weak 10 >"$folder/AIProfiles/Weak.ini"

run() {
    local level=$1 seed=$2 strong=$3 out=$4
    local profiles=Strong.ini,Weak.ini
    [ "$strong" = 1 ] && profiles=Weak.ini,Strong.ini
    (cd "$folder" && "$bin" --level "Levels/$level" --data "Orvane Tessel.Dat" --players 2 --ai \
        --start-mode 1 --clans "$clan,$clan" --profiles "$profiles" --seed "$seed" --turns "$turns" \
        >"$out" 2>"$out.err") || true
}

for level in "$@"; do
    n=0 active=0
    for seed in $seeds; do
        run "$level" "$seed" $((n % 2)) "$work/$n.out" &
        n=$((n + 1)) active=$((active + 1))
        if [ "$active" -ge "$jobs" ]; then
            wait -n || true
            active=$((active - 1))
        fi
    done
    wait || true
    n=0 won=0
    for seed in $seeds; do
        strong=$((n % 2))
        end=$(grep -m1 '^game over after' "$work/$n.out" || true)
        if [ -z "$end" ]; then
            result="no end within $turns turns"
        else
            result=$(echo "$end" | sed -E 's/^game over after ([0-9]+) turns: (.*)$/\2 at turn \1/')
            winner=$(echo "$end" | sed -nE 's/.*\(player ([0-9]+)\).*/\1/p; s/.*victory of player ([0-9]+).*/\1/p' | head -n 1)
            [ "$winner" = "$strong" ] && won=$((won + 1))
        fi
        played=$(grep -m1 "^computer player $strong: " "$work/$n.out.err" | sed -E 's/^computer player [0-9]+: //' || true)
        echo "$level seed $seed: strong in slot $strong (${played:-profile unknown}); $result"
        n=$((n + 1))
    done
    echo "$level: the strong player won $won of $n"
done
