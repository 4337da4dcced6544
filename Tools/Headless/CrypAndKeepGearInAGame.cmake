# Computer players from their towns: their war parties ask for their special
# unit fitted where they own the gear house: the keep units at clan 0's
# talisman house (66 with gear 32: a badly hurt one steps away in shadow,
# ability 13), clan 3's gear shed (68 with 72: a badly hurt one gives its
# life for a swordsman, ability 26) and clan 2's veil house (68 with 65,
# which it gives the leader of the home defence to mend it, ability 3), and
# clan 2's crypt units at its lotus shrine (53, 57, 64), veil house (55, 58,
# 66, whose blood price makes the colossus's blows harder, ability 11) and
# bone house (56, 62, 68), where idle colossi go for them too; in the fights
# the fitted crypt units strip their foes' gear (ability 20) and strike the
# foe they fight with their turncoat gear (145). The games' coverage reports
# show each.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P CrypAndKeepGearInAGame.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CoverageGames.cmake)
coverage_game(fords-1 "Six Fords (6)" 6 1 1 5,0,2,3,5,0 0,0,0,0,0,0 7)
coverage_game(ring-2 "Center Ring (8)" 8 1 1 5,0,2,3,5,0,2,3 0,0,0,0,0,0,0,0 7)
coverage_game(fields-3 "Peasant Fields (2)" 2 3 2 2,3 0,0 3)
coverage_game(ridge-4 "Boulder Ridge (2)" 2 3 1 0,2 0,0 1)
require_coverage("gear 32" "gear 72" "gear 53" "gear 55" "gear 56" "gear 57" "gear 58" "gear 62" "gear 64"
                 "gear 66" "gear 68" "ability 13" "ability 26" "ability 20" "ability 145" "gear 65"
                 "ability 3" "ability 11")
