# Sourced by the sweeps: fills the array `levels` with the skirmish levels of
# the game folder GAME ("NAME (N).kdk", names without the extension), or with
# those LEVELS names ("A (2) B (3)") when it is set; `level_players NAME`
# prints a level's player count N.
sweep_levels() {
    local game=$1 name f
    levels=()
    if [ -n "${LEVELS:-}" ]; then
        while read -r name; do
            [ -n "$name" ] && levels+=("$name")
        done < <(echo "$LEVELS" | sed -E 's/\) /)\n/g')
    else
        for f in "$game"/Levels/*\(*\).kdk; do
            levels+=("$(basename "$f" .kdk)")
        done
    fi
}

level_players() {
    echo "$1" | sed -E 's/.*\(([0-9]+)\)$/\1/'
}
