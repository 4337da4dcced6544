# Computer players from their towns: clan 2's war parties ask for its bowman
# with the gear of each of its three gear houses, so it builds the lotus
# shrine (42), the veil house (44) and the bone house (51), fits its bowmen
# there (gears 15, 26 and 87) and their gear's fire (ability 2) burns in the
# fights. The games' coverage reports show each.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P GearHousesInAGame.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CoverageGames.cmake)
coverage_game(ring-1 "Center Ring (8)" 8 1 1 5,0,2,3,5,0,2,3 0,0,0,0,0,0,0,0 7)
require_coverage("building 42" "building 44" "building 51" "gear 15" "gear 26" "gear 87" "ability 2")
