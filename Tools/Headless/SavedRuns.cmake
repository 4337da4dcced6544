# What the saved-game run scripts (SaveLoadRuns.cmake, TutorialSaveReload.cmake)
# share: a run of otheadless that must succeed, and the lines printed after
# a game turn. OTHEADLESS names the program; with RUNDIR it runs there.

# saved_run_play(WHAT OUT ARGS...): runs otheadless with ARGS, its standard
# output to the file OUT; unless it exits with 0 the script fails with
# "WHAT (status): standard error". Its standard error is left in
# SAVED_RUN_ERR.
function(saved_run_play what out)
  set(dir)
  if(RUNDIR)
    set(dir WORKING_DIRECTORY ${RUNDIR})
  endif()
  execute_process(COMMAND ${OTHEADLESS} ${ARGN} ${dir} OUTPUT_FILE ${out} ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} (${rc}): ${err}")
  endif()
  set(SAVED_RUN_ERR "${err}" PARENT_SCOPE)
endfunction()

# saved_run_lines_after(FILE TURN OUT): the lines of FILE without those of
# the game turns up to TURN (a turn's line starts with its number, a tutorial
# bot's line with "turn N:"); other lines are kept.
function(saved_run_lines_after file turn out)
  file(STRINGS ${file} all)
  set(kept)
  foreach(line IN LISTS all)
    # One match per if(): a second MATCHES in the same condition would clear
    # CMAKE_MATCH_1 of the first.
    set(at)
    if(line MATCHES "^([0-9]+) ")
      set(at ${CMAKE_MATCH_1})
    elseif(line MATCHES "^turn ([0-9]+):")
      set(at ${CMAKE_MATCH_1})
    endif()
    if("${at}" STREQUAL "" OR at GREATER turn)
      list(APPEND kept "${line}")
    endif()
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()
