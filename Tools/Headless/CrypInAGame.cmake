# Computer players with clan 2 among them: its war parties ask for the
# crypt's units, so its planner raises the crypt (43) and summons all three
# (31, 32, 33) there; each comes out with its gift (gears 18, 19, 20), and
# in the war party they spend their stamina on their companions: renewing
# stamina (ability 14) and sharpening sight (16). The storm hall (52) rises
# for a tomb colossus the crypt cannot summon. The keep calls the storm
# caller (114), who calls the weather up (ability 40) until its storm (147)
# breaks and strikes (169) the enemies around it, and then goes to the lotus
# shrine for its gale (gear 60). The games' coverage reports show each.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P CrypInAGame.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CoverageGames.cmake)
coverage_game(fields-1 "Peasant Fields (2)" 2 3 2 2,3 Ash_Lantern.ini,Stone_Current.ini 3)
coverage_game(hills-2 "Three Hills (3)" 3 3 2 2,3,5 0,0,0 3)
require_coverage("building 43" "building 52" "unit_trained 31" "unit_trained 32" "unit_trained 33" "gear 18"
                 "gear 19" "gear 20" "ability 14" "ability 16" "unit_trained 114" "ability 40" "ability 147"
                 "ability 169" "gear 60")
