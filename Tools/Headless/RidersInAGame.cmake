# Eight computer players, two of each clan with its clan's profile, from
# their towns on "Center Ring (8)", where wild horses graze near the starts:
# the war parties ask for riders (clan 0's spearman on raids and explores,
# clans 2 and 3's bowmen, clan 5's bowman with its creatures), so each clan
# raises its stable (10, 49, 35, 68); peasants lead wild horses into them,
# the riders take them out as warhorses (79, which only a stable makes) and
# clan 5's bowmen their creatures (82; the level has no herd), and clan 5's
# bowmen with the bolas unhorse the riders (ability 19). On "Test Crossing
# (4)" clan 5's blade hero (97) takes the lasso (gear 47) at the trap lodge
# and tames the wild horses grazing near it (ability 43). The games'
# coverage reports show each.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P RidersInAGame.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CoverageGames.cmake)
set(profiles Ash_Lantern.ini,Stone_Current.ini,Thorn_Meadow.ini,Reed_Banner.ini)
coverage_game(ring "Center Ring (8)" 8 1 2 2,3,5,0,2,3,5,0 ${profiles},${profiles} 11)
coverage_game(ring-7 "Center Ring (8)" 8 1 1 5,0,2,3,5,0,2,3 0,0,0,0,0,0,0,0 7)
require_coverage("building 10" "building 35" "building 49" "building 68" "unit 79" "unit 82" "ability 19")
coverage_game(crossing "Test Crossing (4)" 4 1 1 0,2,3,5 0,0,0,0 1)
coverage_game(fields "Peasant Fields (2)" 2 3 3 3,5 0,0 5)
require_coverage("gear 47" "ability 43")
