# Plays a drill with the tutorial bot, saves it at the first turn from SAVE_AT
# on at which no script call waits and the bot's inputs have been carried out,
# and plays on; a second process loads that save (with the view the first had)
# and lets the bot finish the drill. Both must open the end-of-tutorial menu
# at the same game turn, and print the same lines (turn checksums with the
# script state, steps, inputs) after the save. The save of one drill is
# refused on another drill's level.
#   cmake -DOTHEADLESS=... -DTUTORIAL=N -DTURNS=... -DSEED=... -DSAVE_AT=T
#         -DWORK=dir -DRUNDIR=game-folder -P TutorialSaveReload.cmake
file(MAKE_DIRECTORY ${WORK})
set(save ${WORK}/drill.ot1)
file(REMOVE ${save})
execute_process(
  COMMAND ${OTHEADLESS} --tutorial ${TUTORIAL} --bot --seed ${SEED} --turns ${TURNS} --save-at ${SAVE_AT} ${save}
  WORKING_DIRECTORY ${RUNDIR}
  OUTPUT_FILE ${WORK}/whole.txt ERROR_VARIABLE err1 RESULT_VARIABLE rc1)
if(NOT rc1 EQUAL 0)
  message(FATAL_ERROR "the run without a reload failed (${rc1}): ${err1}")
endif()
if(NOT err1 MATCHES "saved at game turn ([0-9]+), view ([0-9.]+,[0-9.]+,[0-9.]+)")
  message(FATAL_ERROR "the drill was not saved: ${err1}")
endif()
set(saved ${CMAKE_MATCH_1})
set(view ${CMAKE_MATCH_2})
execute_process(
  COMMAND ${OTHEADLESS} --tutorial ${TUTORIAL} --bot --seed ${SEED} --turns ${TURNS} --load ${save} --view ${view}
  WORKING_DIRECTORY ${RUNDIR}
  OUTPUT_FILE ${WORK}/reloaded.txt ERROR_VARIABLE err2 RESULT_VARIABLE rc2)
if(NOT rc2 EQUAL 0)
  message(FATAL_ERROR "the reloaded drill did not finish (${rc2}): ${err2}")
endif()

# The lines of the turns after the save: a turn line starts with its number,
# a bot line with "turn N:".
function(lines_after file out)
  file(STRINGS ${file} all)
  set(kept)
  foreach(line IN LISTS all)
    if(line MATCHES "^([0-9]+) " OR line MATCHES "^turn ([0-9]+):")
      if(CMAKE_MATCH_1 GREATER saved)
        list(APPEND kept "${line}")
      endif()
    else()
      list(APPEND kept "${line}")
    endif()
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()
lines_after(${WORK}/whole.txt whole)
lines_after(${WORK}/reloaded.txt reloaded)
list(GET whole -1 end1)
list(GET reloaded -1 end2)
if(NOT end1 STREQUAL end2)
  message(FATAL_ERROR "saved at turn ${saved}: without the reload \"${end1}\", reloaded \"${end2}\"")
endif()
if(NOT whole STREQUAL reloaded)
  message(FATAL_ERROR "saved at turn ${saved}: the turns after it differ: compare ${WORK}/whole.txt and "
                      "${WORK}/reloaded.txt")
endif()
math(EXPR other "${TUTORIAL} % 4 + 1")
execute_process(
  COMMAND ${OTHEADLESS} --tutorial ${other} --bot --seed ${SEED} --turns 10 --load ${save}
  WORKING_DIRECTORY ${RUNDIR} OUTPUT_QUIET ERROR_VARIABLE err3 RESULT_VARIABLE rc3)
if(NOT rc3 EQUAL 1 OR NOT err3 MATCHES "is of \"Drill ${TUTORIAL}\", not \"Drill ${other}\"")
  message(FATAL_ERROR "drill ${other} took the save of drill ${TUTORIAL} (${rc3}): ${err3}")
endif()
message(STATUS "saved at turn ${saved}; both: ${end1}")
