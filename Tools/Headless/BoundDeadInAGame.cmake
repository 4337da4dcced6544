# Clan 3's raiser in games of computer players: its war parties' keep calls
# the raiser, which walks to the bodies near it and binds them (bound dead,
# unit kind 27, stand where the bodies lay); the bound dead that wait idle
# go to the training hall and the gear shed for their gears (82, whose
# meditation is on from the fitting; the gear shed's 91 comes up in too few
# games to be asserted here), and a raiser the player has goes to the gear
# shed for its own gear (29) when a war party asks for it. The games'
# coverage reports show each.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P BoundDeadInAGame.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CoverageGames.cmake)
coverage_game(fords-heroes "Six Fords (6)" 6 3 3 3,5,0,2,3,5
              Stone_Current.ini,Thorn_Meadow.ini,Reed_Banner.ini,Ash_Lantern.ini,Stone_Current.ini,Thorn_Meadow.ini 1)
coverage_game(fords-town "Six Fords (6)" 6 1 3 3,5,0,2,3,5 0,0,0,0,0,0 9)
coverage_game(walls "Wall Gap (2)" 2 3 3 3,5 0,0 5)
coverage_game(fields "Peasant Fields (2)" 2 3 2 2,3 0,0 3)
require_coverage("unit 27" "gear 82" "ability 12" "gear 29")
