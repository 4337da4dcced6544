# Runs otheadless twice, in two processes, with a mission script that ends
# the game itself, and fails unless both print the same lines and the game
# was ended by the script (not by a victory, the turn limit or a stall).
#   cmake -DOTHEADLESS=... -DTURNS=... -DSEED=... -DWORK=dir -DRUNDIR=game-folder -DEXTRA=args
#         -P ScriptApiRunsAgree.cmake
file(MAKE_DIRECTORY ${WORK})
foreach(run 1 2)
  execute_process(
    COMMAND ${OTHEADLESS} --seed ${SEED} --turns ${TURNS} ${EXTRA}
    WORKING_DIRECTORY ${RUNDIR}
    OUTPUT_FILE ${WORK}/run${run}.txt ERROR_VARIABLE err${run} RESULT_VARIABLE rc${run})
  if(NOT rc${run} EQUAL 0)
    message(FATAL_ERROR "run ${run} failed (${rc${run}}): ${err${run}}")
  endif()
endforeach()
file(STRINGS ${WORK}/run1.txt lines1)
file(STRINGS ${WORK}/run2.txt lines2)
if(NOT lines1 STREQUAL lines2)
  message(FATAL_ERROR "the two runs differ: compare ${WORK}/run1.txt and ${WORK}/run2.txt")
endif()
list(GET lines1 -1 last)
if(NOT last MATCHES "game over after [0-9]+ turns: the game was ended")
  message(FATAL_ERROR "the script did not end the game: ${last}")
endif()
list(LENGTH lines1 n1)
message(STATUS "${last}; ${n1} lines agree")
