# Runs one test of a test program in two processes with OT_MOVE_CHECKSUMS
# naming a file of its own, and fails unless both wrote the same lines.
#   cmake -DTEST_PROGRAM=... -DFILTER=... -DWORK=dir -P TwoProcessesAgree.cmake
file(MAKE_DIRECTORY ${WORK})
foreach(run 1 2)
  file(REMOVE ${WORK}/run${run}.txt)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env OT_MOVE_CHECKSUMS=${WORK}/run${run}.txt ${TEST_PROGRAM} --gtest_filter=${FILTER}
    OUTPUT_VARIABLE out${run} ERROR_VARIABLE err${run} RESULT_VARIABLE rc${run})
  if(NOT rc${run} EQUAL 0)
    message(FATAL_ERROR "run ${run} failed (${rc${run}}): ${out${run}} ${err${run}}")
  endif()
endforeach()
file(STRINGS ${WORK}/run1.txt lines1)
file(STRINGS ${WORK}/run2.txt lines2)
list(LENGTH lines1 n1)
if(n1 EQUAL 0)
  message(FATAL_ERROR "run 1 wrote no turns")
endif()
if(NOT lines1 STREQUAL lines2)
  message(FATAL_ERROR "the two processes differ: compare ${WORK}/run1.txt and ${WORK}/run2.txt")
endif()
message(STATUS "${n1} turns agree")
