# Saves a skirmish of computer players and loads it back in fresh processes.
#   cmake -DOTHEADLESS=... -DLEVEL=... -DDATA=... -DSEED=... -DSAVE_AT=N -DTURNS=M -DWORK=dir
#         [-DSTART_MODE=n] [-DRECORDS=file] [-DNO_AI=1 | -DAI_SLOTS=s,s] [-DPLAYERS=n] [-DCONTINUES=1]
#         [-DRESAVE_AT=K]
#         -P SaveLoadRuns.cmake
# By default every slot is a computer player; with NO_AI slot 0 is a person
# who gives no orders and the others are computer players; with AI_SLOTS only
# those slots are. RECORDS are fed to every run (a loaded game skips
# the ones before its turn).
# Run 1 plays SAVE_AT + TURNS turns and saves the game after SAVE_AT of them.
# Runs 2 and 3 each load that file in a process of their own and play TURNS
# turns; they must print the same lines. With CONTINUES a fourth process
# plays SAVE_AT + TURNS turns without saving, and runs 1, 2 and 3 must print
# the lines it printed after turn SAVE_AT (saving changes nothing, and the
# loaded game goes on exactly as the uninterrupted one, to the same end).
include(${CMAKE_CURRENT_LIST_DIR}/SavedRuns.cmake)
file(MAKE_DIRECTORY ${WORK})
set(save ${WORK}/game.ot1)
file(REMOVE ${save})
math(EXPR all "${SAVE_AT} + ${TURNS}")
if(NOT DEFINED START_MODE)
  set(START_MODE 3)
endif()
if(NOT DEFINED PLAYERS)
  set(PLAYERS 2)
endif()
set(common --level ${LEVEL} --data ${DATA} --players ${PLAYERS} --start-mode ${START_MODE})
if(AI_SLOTS)
  list(APPEND common --ai-slots ${AI_SLOTS})
elseif(NOT NO_AI)
  list(APPEND common --ai)
endif()
if(RECORDS)
  list(APPEND common --records ${RECORDS})
endif()
saved_run_play("the saving run failed" ${WORK}/run1.txt ${common} --seed ${SEED} --turns ${all} --save-at ${SAVE_AT} ${save})
if(NOT EXISTS ${save})
  message(FATAL_ERROR "the saving run wrote no saved game")
endif()
foreach(run 2 3)
  saved_run_play("loading run ${run} failed" ${WORK}/run${run}.txt ${common} --turns ${TURNS} --load ${save})
endforeach()
file(STRINGS ${WORK}/run2.txt lines2)
file(STRINGS ${WORK}/run3.txt lines3)
list(LENGTH lines2 n2)
# A game compared with the uninterrupted one may end before TURNS (a
# victory): it must then end on the same turn, and go on long enough after
# the load to show something.
if(CONTINUES)
  if(n2 LESS 100)
    message(FATAL_ERROR "the loaded game printed ${n2} lines: it ended too soon after the save to compare")
  endif()
elseif(NOT n2 EQUAL TURNS)
  message(FATAL_ERROR "the loaded game printed ${n2} lines, not ${TURNS}")
endif()
if(NOT lines2 STREQUAL lines3)
  message(FATAL_ERROR "two loads of one file differ: compare ${WORK}/run2.txt and ${WORK}/run3.txt")
endif()
if(CONTINUES)
  saved_run_play("the uninterrupted run failed" ${WORK}/run0.txt ${common} --seed ${SEED} --turns ${all})
  saved_run_lines_after(${WORK}/run0.txt ${SAVE_AT} after0)
  saved_run_lines_after(${WORK}/run1.txt ${SAVE_AT} after1)
  if(NOT after1 STREQUAL after0)
    message(FATAL_ERROR "saving changed the game: compare ${WORK}/run0.txt with ${WORK}/run1.txt")
  endif()
  if(NOT lines2 STREQUAL after0)
    message(FATAL_ERROR "the loaded game does not go on as the uninterrupted one: compare the lines after turn "
                        "${SAVE_AT} of ${WORK}/run0.txt with ${WORK}/run2.txt")
  endif()
  if(RESAVE_AT)
    set(resave ${WORK}/game2.ot1)
    file(REMOVE ${resave})
    saved_run_play("the loaded game's saving run failed" ${WORK}/run4.txt ${common} --turns ${TURNS}
                   --load ${save} --save-at ${RESAVE_AT} ${resave})
    if(NOT EXISTS ${resave})
      message(FATAL_ERROR "the loaded game wrote no saved game")
    endif()
    file(STRINGS ${WORK}/run4.txt lines4)
    if(NOT lines4 STREQUAL lines2)
      message(FATAL_ERROR "saving a loaded game changed it: compare ${WORK}/run2.txt with ${WORK}/run4.txt")
    endif()
    math(EXPR rest "${TURNS} - ${RESAVE_AT}")
    math(EXPR resaved "${SAVE_AT} + ${RESAVE_AT}")
    saved_run_play("loading the second save failed" ${WORK}/run5.txt ${common} --turns ${rest} --load ${resave})
    file(STRINGS ${WORK}/run5.txt lines5)
    saved_run_lines_after(${WORK}/run0.txt ${resaved} after5)
    if(NOT lines5 STREQUAL after5)
      message(FATAL_ERROR "the game saved again after a load does not go on as the uninterrupted one: compare "
                          "the lines after turn ${resaved} of ${WORK}/run0.txt with ${WORK}/run5.txt")
    endif()
  endif()
endif()
message(STATUS "${TURNS} turns after a load agree")
