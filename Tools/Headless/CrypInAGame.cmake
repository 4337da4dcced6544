# Computer players from their towns on "Six Fords (6)": clan 2's war parties
# ask for the crypt's units, so its planner raises the crypt (43) and
# summons all three (31, 32, 33) there; each comes out with its gift (gears
# 18, 19, 20), and in the war party they spend their stamina on their
# companions: renewing stamina (ability 14) and sharpening sight (16). The
# storm hall (52) rises for a tomb colossus the crypt cannot summon. The
# game's coverage report shows each.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P CrypInAGame.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CoverageGames.cmake)
coverage_game(fords "Six Fords (6)" 6 1 2 2,3,5,0,2,3 0,0,0,0,0,0 5)
require_coverage("building 43" "building 52" "unit_trained 31" "unit_trained 32" "unit_trained 33" "gear 18"
                 "gear 19" "gear 20" "ability 14" "ability 16")
