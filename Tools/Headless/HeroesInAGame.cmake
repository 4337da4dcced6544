# Two computer players of clans 5 and 0 from their towns on "Wall Gap (2)":
# their war parties ask their keeps for heroes, each hero comes out wearing
# its own gear, and the heroes' innate abilities answer in the fights (clan
# 0's strike back when hit, clan 5's wound the enemies as it falls). Heroes
# the players already have are sent to their gear houses for the gear only
# they take there, and the keeps make their keep unit (66) as the special
# unit the war parties ask for. The game's coverage report shows each; a
# second game, of clans 3 and 2, shows the Yin clans' keep unit (68) and
# clan 3's heroes fitted at its training hall and gear shed.
# The game runs in the game folder GAME, where the level's terrain texture
# sets are (the ground's types steer the armies), as the sweeps run it.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P HeroesInAGame.cmake
file(MAKE_DIRECTORY ${WORK})
file(REMOVE ${WORK}/coverage.txt)
execute_process(
  COMMAND ${OTHEADLESS} --level "Levels/Wall Gap (2).kdk" --data "Orvane Tessel.Dat" --players 2 --ai --start-mode 1 --clans 5,0 --seed 27
          --turns 36000 --coverage ${WORK}/coverage.txt
  WORKING_DIRECTORY ${GAME} OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game failed (${rc}): ${err}")
endif()
file(READ ${WORK}/coverage.txt report)
# A clan-0 hero (85) and a clan-5 hero (100), each with its gear (88, 96);
# hero 85 fitted at the talisman house (67), hero 98 at the paint lodge
# (89); the keep unit.
foreach(line "unit_trained 85 " "unit_trained 100 " "gear 88 " "gear 96 "
             "ability 36 " "ability 39 " "gear 67 " "gear 89 " "unit_trained 66 ")
  string(FIND "${report}" "\n${line}" at)
  if(at EQUAL -1)
    string(FIND "${report}" "${line}" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "the report has no '${line}...' line:\n${report}")
    endif()
  endif()
endforeach()
# Clans 3 and 2: the keep unit 68, hero 93 with gear 16 (the training hall
# 30) and hero 94 with gear 10 (the gear shed 37).
file(REMOVE ${WORK}/coverage-yin.txt)
execute_process(
  COMMAND ${OTHEADLESS} --level "Levels/Wall Gap (2).kdk" --data "Orvane Tessel.Dat" --players 2 --ai --start-mode 1 --clans 3,2 --seed 3
          --turns 36000 --coverage ${WORK}/coverage-yin.txt
  WORKING_DIRECTORY ${GAME} OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the clans 3 and 2 game failed (${rc}): ${err}")
endif()
file(READ ${WORK}/coverage-yin.txt report)
foreach(line "unit_trained 68 " "gear 16 " "gear 10 ")
  string(FIND "${report}" "\n${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the clans 3 and 2 report has no '${line}...' line:\n${report}")
  endif()
endforeach()
