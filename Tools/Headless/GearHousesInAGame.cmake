# Three computer players of clans 2, 3 and 5, each with its clan's profile,
# from their towns on "Three Hills (3)": clan 2's war parties ask for its
# bowman with the gear of each of its three gear houses, so it builds the
# lotus shrine (42), the veil house (44) and the bone house (51), fits its
# bowmen there (gears 15 and 87 in this game) and their gear's fire (ability
# 2) burns in the fights. The game's coverage report shows each.
# The game runs in the game folder GAME, as the sweeps run it.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P GearHousesInAGame.cmake
file(MAKE_DIRECTORY ${WORK})
file(REMOVE ${WORK}/coverage.txt)
execute_process(
  COMMAND ${OTHEADLESS} --level "Levels/Three Hills (3).kdk" --data "Orvane Tessel.Dat" --players 3 --ai --start-mode 1
          --clans 2,3,5 --profiles Ash_Lantern.ini,Stone_Current.ini,Thorn_Meadow.ini --seed 3 --turns 36000
          --coverage ${WORK}/coverage.txt
  WORKING_DIRECTORY ${GAME} OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game failed (${rc}): ${err}")
endif()
file(READ ${WORK}/coverage.txt report)
foreach(line "building 42 " "building 44 " "building 51 " "gear 15 " "gear 87 " "ability 2 ")
  string(FIND "${report}" "\n${line}" at)
  if(at EQUAL -1)
    string(FIND "${report}" "${line}" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "the report has no '${line}...' line:\n${report}")
    endif()
  endif()
endforeach()
