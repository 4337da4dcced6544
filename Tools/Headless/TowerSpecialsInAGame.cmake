# Computer players, none of clan 2 in slot 0: each clan's watchtowers use
# their special against enemies near them, clan 2's lightning towers as much
# as the others (a computer player's strike once went out as the local
# player's command, which another player's tower refuses).
# The game's coverage report shows each clan's.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P TowerSpecialsInAGame.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CoverageGames.cmake)
coverage_game(fords-1 "Six Fords (6)" 6 3 1 0,2,3,5,0,2 0,0,0,0,0,0 1)
require_coverage("tower_special 0" "tower_special 2" "tower_special 3" "tower_special 5")
