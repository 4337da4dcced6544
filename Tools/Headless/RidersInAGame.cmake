# Four computer players, one of each clan with its clan's profile, from
# their towns on "Test Crossing (4)", where wild horses graze: the war
# parties ask for riders (clan 0's spearman on raids and explores, clans 2
# and 3's bowmen, clan 5's bowman with its creatures), so each clan raises
# its stable (10, 49, 35, 68); peasants lead wild horses into them, the
# riders take them out as warhorses (79, which only a stable makes) and
# clan 5's bowmen their creatures (82), and clan 5's bowmen with the bolas
# unhorse the riders (ability 19). Clan 5's blade hero (97) takes the lasso
# (gear 47) at the trap lodge and tames the wild horses grazing near it
# (ability 43). The game's coverage report shows each.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P RidersInAGame.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CoverageGames.cmake)
coverage_game(crossing-1 "Test Crossing (4)" 4 1 3 3,5,0,2
              Stone_Current.ini,Thorn_Meadow.ini,Reed_Banner.ini,Ash_Lantern.ini 5)
require_coverage("building 10" "building 35" "building 49" "building 68" "unit 79" "unit 82" "ability 19"
                 "gear 47" "ability 43")
