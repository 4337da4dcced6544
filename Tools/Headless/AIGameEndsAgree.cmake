# Runs a computer-only skirmish twice, in two processes, until it ends, and
# fails unless it ended with a winner within TURNS game turns and both runs
# printed the same lines (every turn's checksum line, the last turn's
# included, and the line naming the winner and the end turn).
#   cmake -DOTHEADLESS=... -DTURNS=... -DSEED=... -DWORK=dir -DEXTRA=args [-DMISSIONS=regex]
#         -P AIGameEndsAgree.cmake
# MISSIONS is a pattern the second run's mission counters must match.
file(MAKE_DIRECTORY ${WORK})
foreach(run 1 2)
  execute_process(
    COMMAND ${OTHEADLESS} --seed ${SEED} --turns ${TURNS} ${EXTRA}
    OUTPUT_FILE ${WORK}/run${run}.txt ERROR_VARIABLE err${run} RESULT_VARIABLE rc${run})
  if(NOT rc${run} EQUAL 0)
    message(FATAL_ERROR "run ${run} failed (${rc${run}}): ${err${run}}")
  endif()
endforeach()
file(STRINGS ${WORK}/run1.txt lines1)
file(STRINGS ${WORK}/run2.txt lines2)
list(LENGTH lines1 n1)
if(n1 LESS 2)
  message(FATAL_ERROR "run 1 printed ${n1} lines")
endif()
list(GET lines1 -1 end1)
if(NOT end1 MATCHES "^game over after ([0-9]+) turns: victory of (player|team) ")
  message(FATAL_ERROR "the game did not end with a winner within ${TURNS} turns (last line: ${end1})")
endif()
set(endTurn ${CMAKE_MATCH_1})
math(EXPR beforeEnd "${n1} - 2")
list(GET lines1 ${beforeEnd} last1)
if(NOT last1 MATCHES "^${endTurn} ")
  message(FATAL_ERROR "the last checksum line is not that of the end turn ${endTurn}: ${last1}")
endif()
if(NOT lines1 STREQUAL lines2)
  message(FATAL_ERROR "the two runs differ: compare ${WORK}/run1.txt and ${WORK}/run2.txt")
endif()
if(NOT err2 MATCHES "ai missions: ")
  message(FATAL_ERROR "the second run did not report its missions: ${err2}")
endif()
if(MISSIONS AND NOT err2 MATCHES "${MISSIONS}")
  message(FATAL_ERROR "the missions' counters do not match '${MISSIONS}': ${err2}")
endif()
message(STATUS "${end1}; ${err2}")
