# Computer players from their towns: their war parties ask for their special
# unit fitted where they own the gear house: the keep units at clan 0's
# talisman house (66 with gear 32: a badly hurt one steps away in shadow,
# ability 13), clan 3's gear shed (68 with 72: a badly hurt one gives its
# life for a swordsman, ability 26) and clan 2's veil house (68 with 65,
# which it gives the leader of the home defence to mend it, ability 3), and
# clan 2's crypt units at its lotus shrine (53, 57, 64), veil house (55, 58,
# 66) and bone house (56, 62, 68); in the fights the fitted crypt units strip
# their foes' gear (ability 20) and strike the foe they fight with their
# turncoat gear (145). The games' coverage reports show each.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P CrypAndKeepGearInAGame.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CoverageGames.cmake)
coverage_game(ring "Center Ring (8)" 8 1 2 2,0,2,3,2,5,2,0 0,0,0,0,0,0,0,0 1)
coverage_game(ring-5 "Center Ring (8)" 8 1 2 2,0,2,3,2,5,2,0 0,0,0,0,0,0,0,0 5)
coverage_game(crossing "Test Crossing (4)" 4 1 1 2,2,3,0 0,0,0,0 1)
coverage_game(fords "Six Fords (6)" 6 1 2 2,3,5,0,2,3 0,0,0,0,0,0 1)
coverage_game(fords-2 "Six Fords (6)" 6 1 2 2,3,5,0,2,3 0,0,0,0,0,0 2)
coverage_game(fords-clans "Six Fords (6)" 6 1 1 0,2,3,5,0,2 Reed_Banner.ini,Ash_Lantern.ini,Stone_Current.ini,Thorn_Meadow.ini,Reed_Banner.ini,Ash_Lantern.ini 1)
require_coverage("gear 32" "gear 72" "gear 53" "gear 55" "gear 56" "gear 57" "gear 58" "gear 62" "gear 64" "gear 66"
                 "gear 68" "ability 13" "ability 26" "ability 20" "ability 145" "gear 65" "ability 3")
