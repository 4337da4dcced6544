# Saves a skirmish of computer players and loads it back in fresh processes.
#   cmake -DOTHEADLESS=... -DLEVEL=... -DDATA=... -DSEED=... -DSAVE_AT=N -DTURNS=M -DWORK=dir
#         [-DSTART_MODE=n] [-DRECORDS=file] [-DNO_AI=1 | -DAI_SLOTS=s,s] [-DPLAYERS=n] [-DCONTINUES=1]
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
# loaded game goes on exactly as the uninterrupted one).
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
execute_process(
  COMMAND ${OTHEADLESS} ${common} --seed ${SEED} --turns ${all} --save-at ${SAVE_AT} ${save}
  OUTPUT_FILE ${WORK}/run1.txt ERROR_VARIABLE err1 RESULT_VARIABLE rc1)
if(NOT rc1 EQUAL 0)
  message(FATAL_ERROR "the saving run failed (${rc1}): ${err1}")
endif()
if(NOT EXISTS ${save})
  message(FATAL_ERROR "the saving run wrote no saved game")
endif()
foreach(run 2 3)
  execute_process(
    COMMAND ${OTHEADLESS} ${common} --turns ${TURNS} --load ${save}
    OUTPUT_FILE ${WORK}/run${run}.txt ERROR_VARIABLE err${run} RESULT_VARIABLE rc${run})
  if(NOT rc${run} EQUAL 0)
    message(FATAL_ERROR "loading run ${run} failed (${rc${run}}): ${err${run}}")
  endif()
endforeach()
file(STRINGS ${WORK}/run2.txt lines2)
file(STRINGS ${WORK}/run3.txt lines3)
list(LENGTH lines2 n2)
if(NOT n2 EQUAL TURNS)
  message(FATAL_ERROR "the loaded game printed ${n2} lines, not ${TURNS}")
endif()
if(NOT lines2 STREQUAL lines3)
  message(FATAL_ERROR "two loads of one file differ: compare ${WORK}/run2.txt and ${WORK}/run3.txt")
endif()
if(CONTINUES)
  execute_process(
    COMMAND ${OTHEADLESS} ${common} --seed ${SEED} --turns ${all}
    OUTPUT_FILE ${WORK}/run0.txt ERROR_VARIABLE err0 RESULT_VARIABLE rc0)
  if(NOT rc0 EQUAL 0)
    message(FATAL_ERROR "the uninterrupted run failed (${rc0}): ${err0}")
  endif()
  file(STRINGS ${WORK}/run0.txt lines0)
  file(STRINGS ${WORK}/run1.txt lines1)
  list(SUBLIST lines0 ${SAVE_AT} ${TURNS} after0)
  list(SUBLIST lines1 ${SAVE_AT} ${TURNS} after1)
  if(NOT after1 STREQUAL after0)
    message(FATAL_ERROR "saving changed the game: compare ${WORK}/run0.txt with ${WORK}/run1.txt")
  endif()
  if(NOT lines2 STREQUAL after0)
    message(FATAL_ERROR "the loaded game does not go on as the uninterrupted one: compare the lines after turn "
                        "${SAVE_AT} of ${WORK}/run0.txt with ${WORK}/run2.txt")
  endif()
endif()
message(STATUS "${TURNS} turns after a load agree")
