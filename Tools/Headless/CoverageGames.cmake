# Shared by the *InAGame.cmake scripts: whole games of computer players whose
# coverage reports must show what their content does.
#   coverage_game(NAME LEVEL PLAYERS START_MODE ARMY CLANS PROFILES SEED)
# plays one game (36,000 turns at most, as the coverage sweep does) in the
# game folder GAME and adds its report to COVERAGE_REPORTS;
#   require_coverage(LINE...)
# fails unless some report of the games played holds each "kind id" line.
file(MAKE_DIRECTORY ${WORK})
set(COVERAGE_REPORTS "")

function(coverage_game name level players mode army clans profiles seed)
  file(REMOVE ${WORK}/${name}.txt)
  execute_process(
    COMMAND ${OTHEADLESS} --level "Levels/${level}.kdk" --data "Orvane Tessel.Dat" --players ${players} --ai
            --start-mode ${mode} --army-level ${army} --clans ${clans} --profiles ${profiles} --seed ${seed}
            --turns 36000 --coverage ${WORK}/${name}.txt
    WORKING_DIRECTORY ${GAME} OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game ${name} on ${level} failed (${rc}): ${err}")
  endif()
  file(READ ${WORK}/${name}.txt report)
  set(COVERAGE_REPORTS "${COVERAGE_REPORTS}\n${report}" PARENT_SCOPE)
endfunction()

function(require_coverage)
  foreach(line ${ARGN})
    string(FIND "${COVERAGE_REPORTS}" "\n${line} " at)
    if(at EQUAL -1)
      message(FATAL_ERROR "no report of these games has a '${line} ...' line:${COVERAGE_REPORTS}")
    endif()
  endforeach()
endfunction()
