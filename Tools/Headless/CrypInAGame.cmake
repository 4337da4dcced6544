# Two computer players of clans 2 and 0 from their towns on "Wall Gap (2)":
# clan 2's war parties ask for the crypt's units, so its planner raises the
# crypt (43) and summons all three (31, 32, 33) there; each comes out with
# its gift (gears 18, 19, 20), and in the war party the first two spend
# their stamina on their companions: renewing stamina (ability 14) and
# sharpening sight (16). The storm hall (52) rises for a tomb colossus the
# crypt cannot summon. The game's coverage report shows each.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P CrypInAGame.cmake
file(MAKE_DIRECTORY ${WORK})
file(REMOVE ${WORK}/coverage.txt)
execute_process(
  COMMAND ${OTHEADLESS} --level "Levels/Wall Gap (2).kdk" --data "Orvane Tessel.Dat" --players 2 --ai --start-mode 1 --clans 2,0 --seed 1
          --turns 36000 --coverage ${WORK}/coverage.txt
  WORKING_DIRECTORY ${GAME} OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game failed (${rc}): ${err}")
endif()
file(READ ${WORK}/coverage.txt report)
foreach(line "building 43 " "building 52 " "unit_trained 31 " "unit_trained 32 " "unit_trained 33 " "gear 18 "
             "gear 19 " "gear 20 " "ability 14 " "ability 16 ")
  string(FIND "${report}" "\n${line}" at)
  if(at EQUAL -1)
    string(FIND "${report}" "${line}" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "the report has no '${line}...' line:\n${report}")
    endif()
  endif()
endforeach()
