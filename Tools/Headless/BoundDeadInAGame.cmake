# Clan 3's raiser in games of computer players: its war parties' keep calls
# the raiser, which walks to the bodies near it and binds them (bound dead,
# unit kind 27, stand where the bodies lay); the bound dead that wait idle
# go to the training hall and the gear shed for their gears (82, whose
# meditation is on from the fitting, and 91); a raiser the player has goes
# to the gear shed for its own gear (29), and with it raises two or more of
# its player's fallen lying together (ability 77); a raised unit that can
# reach the training hall before it withers is fitted there with its gear
# (75). The games' coverage reports show each.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P BoundDeadInAGame.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CoverageGames.cmake)
coverage_game(crossing-1 "Test Crossing (4)" 4 3 3 3,5,0,2
              Stone_Current.ini,Thorn_Meadow.ini,Reed_Banner.ini,Ash_Lantern.ini 5)
coverage_game(meadow-2 "Horse Meadow (2)" 2 3 2 2,3 0,0 3)
coverage_game(crossing-3 "Test Crossing (4)" 4 3 1 5,0,2,3 0,0,0,0 7)
require_coverage("unit 27" "gear 82" "ability 12" "gear 29" "gear 91" "ability 77" "gear 75")
