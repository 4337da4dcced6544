# Plays a drill with the tutorial bot, saves it at the first turn from SAVE_AT
# on at which no script call waits and the bot's inputs have been carried out,
# and plays on; a second process loads that save (with the view the first had)
# and lets the bot finish the drill. Both must open the end-of-tutorial menu
# at the same game turn, and print the same lines (turn checksums with the
# script state, steps, inputs) after the save. The save of one drill is
# refused on another drill's level.
#   cmake -DOTHEADLESS=... -DTUTORIAL=N -DTURNS=... -DSEED=... -DSAVE_AT=T
#         -DWORK=dir -DRUNDIR=game-folder -P TutorialSaveReload.cmake
include(${CMAKE_CURRENT_LIST_DIR}/SavedRuns.cmake)
file(MAKE_DIRECTORY ${WORK})
set(save ${WORK}/drill.ot1)
file(REMOVE ${save})
set(drill --tutorial ${TUTORIAL} --bot --seed ${SEED} --turns ${TURNS})
saved_run_play("the run without a reload failed" ${WORK}/whole.txt ${drill} --save-at ${SAVE_AT} ${save})
if(NOT SAVED_RUN_ERR MATCHES "saved at game turn ([0-9]+), view ([0-9.]+,[0-9.]+,[0-9.]+)")
  message(FATAL_ERROR "the drill was not saved: ${SAVED_RUN_ERR}")
endif()
set(saved ${CMAKE_MATCH_1})
set(view ${CMAKE_MATCH_2})
saved_run_play("the reloaded drill did not finish" ${WORK}/reloaded.txt ${drill} --load ${save} --view ${view})
saved_run_lines_after(${WORK}/whole.txt ${saved} whole)
saved_run_lines_after(${WORK}/reloaded.txt ${saved} reloaded)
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
# (Refused as another drill's, or before that as naming static objects beyond
# the other level's.)
if(NOT rc3 EQUAL 1 OR NOT err3 MATCHES
   "is of \"Drill ${TUTORIAL}\", not \"Drill ${other}\"|is refused: a static object's handle is beyond the level's")
  message(FATAL_ERROR "drill ${other} took the save of drill ${TUTORIAL} (${rc3}): ${err3}")
endif()
message(STATUS "saved at turn ${saved}; both: ${end1}")
