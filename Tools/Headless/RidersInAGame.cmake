# Eight computer players, two of each clan with its clan's profile, from
# their towns on "Center Ring (8)", where wild horses graze near the starts:
# the war parties ask for riders (clan 0's spearman on raids and explores,
# clans 2 and 3's bowmen, clan 5's bowman with its creatures), so each clan
# raises its stable (10, 49, 35, 68); peasants lead wild horses into them,
# the riders take them out as warhorses (79, which only a stable makes) and
# clan 5's bowmen their creatures (82; the level has no herd), and clan 5's
# bowmen with the bolas unhorse the riders (ability 19). The game's coverage
# report shows each.
#   cmake -DOTHEADLESS=... -DGAME=... -DWORK=dir -P RidersInAGame.cmake
file(MAKE_DIRECTORY ${WORK})
file(REMOVE ${WORK}/coverage.txt)
set(profiles Reed_Banner.ini,Ash_Lantern.ini,Stone_Current.ini,Thorn_Meadow.ini)
execute_process(
  COMMAND ${OTHEADLESS} --level "Levels/Center Ring (8).kdk" --data "Orvane Tessel.Dat" --players 8 --ai --start-mode 1
          --clans 0,2,3,5,0,2,3,5 --profiles ${profiles},${profiles} --seed 1 --turns 36000
          --coverage ${WORK}/coverage.txt
  WORKING_DIRECTORY ${GAME} OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game failed (${rc}): ${err}")
endif()
file(READ ${WORK}/coverage.txt report)
foreach(line "building 10 " "building 35 " "building 49 " "building 68 " "unit 79 " "unit 82 " "ability 19 ")
  string(FIND "${report}" "\n${line}" at)
  if(at EQUAL -1)
    string(FIND "${report}" "${line}" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "the report has no '${line}...' line:\n${report}")
    endif()
  endif()
endforeach()
