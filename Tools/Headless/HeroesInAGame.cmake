# Computer players from their towns: their war parties ask their keeps for
# heroes, each hero comes out wearing its own gear, and the heroes' innate
# abilities answer in the fights (clan 0's strike back when hit, clan 5's
# wound the enemies as it falls). Heroes the players already have are sent
# to their gear houses for the gear only they take there (hero 85 at the
# talisman house for gear 67, hero 98 at the paint lodge for 89, clan 3's
# heroes at its training hall and gear shed for 16 and 10), and the keeps
# make their keep units (66 for clans 0 and 5, 68 for clans 2 and 3) as the
# special units the war parties ask for. The games' coverage reports show
# each.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P HeroesInAGame.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CoverageGames.cmake)
coverage_game(crossing-clans "Test Crossing (4)" 4 1 1 0,2,3,5
              Reed_Banner.ini,Ash_Lantern.ini,Stone_Current.ini,Thorn_Meadow.ini 1)
coverage_game(crossing "Test Crossing (4)" 4 1 1 0,2,3,5 0,0,0,0 1)
coverage_game(fords "Six Fords (6)" 6 1 3 3,5,0,2,3,5 0,0,0,0,0,0 5)
coverage_game(crossing-clan5 "Test Crossing (4)" 4 1 1 5,5,5,5 0,0,0,0 1)
coverage_game(ring-heroes "Center Ring (8)" 8 3 1 0,2,3,5,0,2,3,5 0,0,0,0,0,0,0,0 1)
require_coverage("unit_trained 85" "unit_trained 100" "gear 88" "gear 96" "ability 36" "ability 39"
                 "gear 67" "gear 89" "unit_trained 66" "unit_trained 68" "gear 16" "gear 10")
