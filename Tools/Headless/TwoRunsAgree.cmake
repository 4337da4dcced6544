# Runs otheadless twice, in two processes, and fails unless both print the
# same TURNS lines (turn, checksum, stream draw counts).
#   cmake -DOTHEADLESS=... -DRECORDS=... -DTURNS=... -DSEED=... -DWORK=dir [-DEXTRA=args] [-DRUNDIR=dir]
#         [-DEXTRA1=args -DEXTRA2=args] [-DSECOND_REPORTS=regex] [-DMAY_WIN=1] -P TwoRunsAgree.cmake
# RUNDIR is the folder the runs start in (default: the current one). EXTRA1
# and EXTRA2 are arguments of the first and second run only (the same game
# drawn differently, say); SECOND_REPORTS is a pattern the second run's
# standard error must match. With MAY_WIN a game that ends sooner with a
# winner passes too (its last line names the winner).
file(MAKE_DIRECTORY ${WORK})
set(where)
if(RUNDIR)
  set(where WORKING_DIRECTORY ${RUNDIR})
endif()
foreach(run 1 2)
  execute_process(
    COMMAND ${OTHEADLESS} --seed ${SEED} --turns ${TURNS} --records ${RECORDS} ${EXTRA} ${EXTRA${run}} ${where}
    OUTPUT_FILE ${WORK}/run${run}.txt ERROR_VARIABLE err${run} RESULT_VARIABLE rc${run})
  if(NOT rc${run} EQUAL 0)
    message(FATAL_ERROR "run ${run} failed (${rc${run}}): ${err${run}}")
  endif()
endforeach()
file(STRINGS ${WORK}/run1.txt lines1)
file(STRINGS ${WORK}/run2.txt lines2)
list(LENGTH lines1 n1)
set(won FALSE)
if(MAY_WIN AND n1 LESS TURNS AND n1 GREATER 1)
  list(GET lines1 -1 end1)
  if(end1 MATCHES "^game over after [0-9]+ turns: victory of ")
    set(won TRUE)
  endif()
endif()
if(NOT n1 EQUAL TURNS AND NOT won)
  message(FATAL_ERROR "run 1 printed ${n1} lines, not ${TURNS}")
endif()
if(NOT lines1 STREQUAL lines2)
  message(FATAL_ERROR "the two runs differ: compare ${WORK}/run1.txt and ${WORK}/run2.txt")
endif()
if(SECOND_REPORTS AND NOT err2 MATCHES "${SECOND_REPORTS}")
  message(FATAL_ERROR "the second run did not report '${SECOND_REPORTS}': ${err2}")
endif()
message(STATUS "${TURNS} turns agree; ${err2}")
