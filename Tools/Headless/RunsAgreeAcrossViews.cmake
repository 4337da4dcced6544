# Runs otheadless twice, in two processes, with the same game but different
# drawing (EXTRA1, EXTRA2: views, frame steps, detail levels), and fails
# unless both print the same TURNS lines and the second run saw units.
#   cmake -DOTHEADLESS=... -DRECORDS=... -DTURNS=... -DSEED=... -DWORK=dir -DCOMMON=args
#         -DEXTRA1=args -DEXTRA2=args -P RunsAgreeAcrossViews.cmake
file(MAKE_DIRECTORY ${WORK})
foreach(run 1 2)
  execute_process(
    COMMAND ${OTHEADLESS} --seed ${SEED} --turns ${TURNS} --records ${RECORDS} ${COMMON} ${EXTRA${run}}
    OUTPUT_FILE ${WORK}/run${run}.txt ERROR_VARIABLE err${run} RESULT_VARIABLE rc${run})
  if(NOT rc${run} EQUAL 0)
    message(FATAL_ERROR "run ${run} failed (${rc${run}}): ${err${run}}")
  endif()
endforeach()
file(STRINGS ${WORK}/run1.txt lines1)
file(STRINGS ${WORK}/run2.txt lines2)
list(LENGTH lines1 n1)
if(NOT n1 EQUAL TURNS)
  message(FATAL_ERROR "run 1 printed ${n1} lines, not ${TURNS}")
endif()
if(NOT lines1 STREQUAL lines2)
  message(FATAL_ERROR "the runs differ: compare ${WORK}/run1.txt and ${WORK}/run2.txt")
endif()
if(NOT err2 MATCHES "[1-9][0-9]* frames showed units")
  message(FATAL_ERROR "the second run saw no units: ${err2}")
endif()
message(STATUS "${TURNS} turns agree; ${err2}")
