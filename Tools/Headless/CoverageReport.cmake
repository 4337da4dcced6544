# A town-start game of two computer players writes its coverage report: the
# unit kinds that appeared, the building kinds completed and the twelve
# war-party missions, one line each; a report that cannot be written fails
# the run with a message.
#   cmake -DOTHEADLESS=... -DLEVEL=... -DDATA=... -DWORK=dir -P CoverageReport.cmake
cmake_policy(SET CMP0057 NEW)
file(MAKE_DIRECTORY ${WORK})
file(REMOVE ${WORK}/coverage.txt)
execute_process(
  COMMAND ${OTHEADLESS} --level ${LEVEL} --data ${DATA} --players 2 --ai --start-mode 1 --clans 2,5 --seed 3
          --turns 3000 --coverage ${WORK}/coverage.txt
  OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game failed (${rc}): ${err}")
endif()
file(STRINGS ${WORK}/coverage.txt lines)
set(missions 0)
set(units "")
set(buildings 0)
set(projectiles 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[a-z_]+ [A-Za-z0-9-]+ [0-9]+$")
    message(FATAL_ERROR "a line of the report is not KIND ID COUNT: '${line}'")
  endif()
  if(line MATCHES "^mission ")
    math(EXPR missions "${missions} + 1")
  elseif(line MATCHES "^unit ([0-9]+) ")
    list(APPEND units ${CMAKE_MATCH_1})
  elseif(line MATCHES "^building ")
    math(EXPR buildings "${buildings} + 1")
  elseif(line MATCHES "^projectile ")
    math(EXPR projectiles "${projectiles} + 1")
  endif()
endforeach()
if(NOT missions EQUAL 12)
  message(FATAL_ERROR "the report names ${missions} missions, not 12")
endif()
# The two clans' peasants (40 and 51) stand in their starting towns.
foreach(kind 40 51)
  if(NOT kind IN_LIST units)
    message(FATAL_ERROR "the report has no unit kind ${kind}: ${units}")
  endif()
endforeach()
if(buildings EQUAL 0)
  message(FATAL_ERROR "the report names no building completed in five game minutes")
endif()
execute_process(
  COMMAND ${OTHEADLESS} --level ${LEVEL} --data ${DATA} --players 2 --ai --start-mode 1 --turns 5
          --coverage ${WORK}/no-such-folder/coverage.txt
  OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
if(rc EQUAL 0 OR NOT err MATCHES "cannot write the coverage report")
  message(FATAL_ERROR "an unwritable report passed (${rc}): ${err}")
endif()
