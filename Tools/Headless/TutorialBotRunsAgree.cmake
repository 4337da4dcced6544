# Plays a drill with the tutorial bot twice, in two processes, and fails
# unless both print the same lines (turn checksums, steps and inputs) and the
# drill got as far as asked within the turns: to its end-of-tutorial menu
# (MIN_STEP empty), or at least to step MIN_STEP.
# RECORDS: a records file of world actions fed along (a branch to take); with
# END_STEP the drill must have ended from that step.
#   cmake -DOTHEADLESS=... -DTUTORIAL=N -DTURNS=... -DSEED=... [-DMIN_STEP=S] [-DRECORDS=file -DEND_STEP=S]
#         -DWORK=dir -DRUNDIR=game-folder -P TutorialBotRunsAgree.cmake
file(MAKE_DIRECTORY ${WORK})
set(extra)
if(RECORDS)
  set(extra --records ${RECORDS})
endif()
foreach(run 1 2)
  execute_process(
    COMMAND ${OTHEADLESS} --tutorial ${TUTORIAL} --bot --seed ${SEED} --turns ${TURNS} ${extra}
    WORKING_DIRECTORY ${RUNDIR}
    OUTPUT_FILE ${WORK}/run${run}.txt ERROR_VARIABLE err${run} RESULT_VARIABLE rc${run})
endforeach()
if(NOT rc1 EQUAL rc2)
  message(FATAL_ERROR "the two runs ended apart (${rc1}, ${rc2}): ${err1} ${err2}")
endif()
file(STRINGS ${WORK}/run1.txt lines1)
file(STRINGS ${WORK}/run2.txt lines2)
if(NOT lines1 STREQUAL lines2)
  message(FATAL_ERROR "the two runs differ: compare ${WORK}/run1.txt and ${WORK}/run2.txt")
endif()
list(GET lines1 -1 last)
file(STRINGS ${WORK}/run1.txt steps REGEX ": step [0-9]+$")
list(GET steps -1 reached)
string(REGEX REPLACE ".*: step " "" reached "${reached}")
if(END_STEP AND NOT reached EQUAL END_STEP)
  message(FATAL_ERROR "the drill ended from step ${reached}, not ${END_STEP}")
endif()
if(rc1 EQUAL 0 AND last MATCHES "^tutorial ${TUTORIAL} complete after [0-9]+ turns$")
  message(STATUS "${last}")
elseif(NOT MIN_STEP)
  message(FATAL_ERROR "the drill did not reach its end (${rc1}): ${err1}")
elseif(reached LESS MIN_STEP)
  message(FATAL_ERROR "the drill stopped at step ${reached}, before step ${MIN_STEP}: ${err1}")
else()
  message(STATUS "the drill reached step ${reached} (at least ${MIN_STEP} asked): ${err1}")
endif()
string(REPLACE ";" "\n  " steps "${steps}")
message(STATUS "steps:\n  ${steps}")
