# Computer players starting with their clans' heroes: their war parties ask
# their keeps for more heroes, each hero comes out wearing its own gear, and
# the heroes' innate abilities answer in the fights (clan 0's strike back
# when hit, clan 5's wound the enemies as it falls). Heroes the players
# already have are sent to their gear houses for the gear only they take
# there (hero 85 at the talisman house for gear 67, hero 98 at the paint
# lodge for 89, clan 3's heroes at its training hall and gear shed for 16
# and 10), and the keeps make their keep units (66 for clans 0 and 5, 68 for
# clans 2 and 3) as the special units the war parties ask for. The heroes
# use their gear as they fight: clan 3's staff hero sets down ward stones
# (abilities 25 and 27) whose ward tires the enemy (7), clan 5's spear hero
# lays its mire (28) and clan 2's staff hero raises the gale (8). The
# games' coverage reports show each.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P HeroesInAGame.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CoverageGames.cmake)
coverage_game(ring-1 "Center Ring (8)" 8 3 1 0,2,3,5,0,2,3,5 0,0,0,0,0,0,0,0 1)
coverage_game(hills-2 "Three Hills (3)" 3 3 2 2,3,5 0,0,0 3)
require_coverage("unit_trained 85" "unit_trained 100" "gear 88" "gear 96" "ability 36" "ability 39" "gear 67"
                 "gear 89" "unit_trained 66" "unit_trained 68" "gear 16" "gear 10" "ability 8" "ability 25"
                 "ability 27" "ability 28" "ability 7")
