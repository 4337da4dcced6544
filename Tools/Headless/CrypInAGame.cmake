# Computer players from their towns on "Six Fords (6)": clan 2's war parties
# ask for the crypt's units, so its planner raises the crypt (43) and
# summons all three (31, 32, 33) there; each comes out with its gift (gears
# 18, 19, 20), and in the war party they spend their stamina on their
# companions: renewing stamina (ability 14) and sharpening sight (16). The
# storm hall (52) rises for a tomb colossus the crypt cannot summon. On seed
# 1 the keep calls the storm caller (114), who calls the weather up (ability
# 40) until its storm (147) breaks and strikes (169) the enemies around it.
# The games' coverage reports show each.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P CrypInAGame.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CoverageGames.cmake)
coverage_game(fords "Six Fords (6)" 6 1 2 2,3,5,0,2,3 0,0,0,0,0,0 5)
require_coverage("building 43" "building 52" "unit_trained 31" "unit_trained 32" "unit_trained 33" "gear 18"
                 "gear 19" "gear 20" "ability 14" "ability 16")
coverage_game(fords_storm "Six Fords (6)" 6 1 2 2,3,5,0,2,3 0,0,0,0,0,0 1)
coverage_game(fields "Peasant Fields (2)" 2 3 2 2,3 0,0 3)
require_coverage("unit_trained 114" "ability 40" "ability 147" "ability 169")
