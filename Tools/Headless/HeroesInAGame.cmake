# Two computer players of clans 5 and 0 from their towns on "Wall Gap (2)":
# their war parties ask their keeps for heroes, each hero comes out wearing
# its own gear, and the heroes' innate abilities answer in the fights (clan
# 0's strike back when hit, clan 5's wound the enemies as it falls). The
# game's coverage report shows each.
# The game runs in the game folder GAME, where the level's terrain texture
# sets are (the ground's types steer the armies), as the sweeps run it.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P HeroesInAGame.cmake
file(MAKE_DIRECTORY ${WORK})
file(REMOVE ${WORK}/coverage.txt)
execute_process(
  COMMAND ${OTHEADLESS} --level "Levels/Wall Gap (2).kdk" --data "Orvane Tessel.Dat" --players 2 --ai --start-mode 1 --clans 5,0 --seed 6
          --turns 36000 --coverage ${WORK}/coverage.txt
  WORKING_DIRECTORY ${GAME} OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game failed (${rc}): ${err}")
endif()
file(READ ${WORK}/coverage.txt report)
# A clan-0 hero (85) and a clan-5 hero (100), each with its gear (88, 96).
foreach(line "unit_trained 85 " "unit_trained 100 " "gear 88 " "gear 96 "
             "ability 36 " "ability 39 ")
  string(FIND "${report}" "\n${line}" at)
  if(at EQUAL -1)
    string(FIND "${report}" "${line}" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "the report has no '${line}...' line:\n${report}")
    endif()
  endif()
endforeach()
