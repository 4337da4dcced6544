# Shows that the layer check catches includes against the order: a small tree
# whose simulation file includes the interface, whose engine file includes
# the game, whose world file includes the units, whose game-state file
# includes the world and whose interface file includes the menus above it
# must fail the check with each named; the same tree without them passes.
#
# Run as:  cmake -DCHECK=<CheckLayers.cmake> -DWORK=<scratch folder> -P CheckLayersCatches.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/Code/Interface/Console.h" "#pragma once\n")
file(WRITE "${WORK}/Code/Game/Player.h" "#pragma once\n")
file(WRITE "${WORK}/Code/UnitsAndBuildings/Unit.h" "#pragma once\n")
file(WRITE "${WORK}/Code/UnitsAndBuildings/Unit.cpp" "#include \"Game/Player.h\"\n#include \"World/Level.h\"\n")
file(WRITE "${WORK}/Code/World/Level.h" "#pragma once\n#include \"Game/Player.h\"\n")
file(WRITE "${WORK}/Code/Interface/Console.cpp" "#include \"Interface/Console.h\"\n#include \"Game/Player.h\"\n")
file(WRITE "${WORK}/COMMON/z_standard/Z_String.h" "#pragma once\n")
file(WRITE "${WORK}/Code/FrontEnd/MainMenu.h" "#pragma once\n")
file(WRITE "${WORK}/Code/FrontEnd/MainMenu.cpp" "#include \"Interface/Console.h\"\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DTOP=${WORK} -P ${CHECK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a tree that follows the order was refused:\n${out}")
endif()

file(WRITE "${WORK}/Code/UnitsAndBuildings/UnitHealth.cpp" "#include \"Interface/Console.h\"\n")
file(WRITE "${WORK}/COMMON/z_standard/Z_File.cpp" "#include \"Game/Player.h\"\n")
file(WRITE "${WORK}/Code/Interface/KeyMap.cpp" "#include \"FrontEnd/MainMenu.h\"\n")
file(WRITE "${WORK}/Code/World/FogOfWar.cpp" "#include \"UnitsAndBuildings/Unit.h\"\n")
file(WRITE "${WORK}/Code/Game/Player.cpp" "#include \"World/Level.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DTOP=${WORK} -P ${CHECK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "includes against the order were not caught:\n${out}")
endif()
# CMake wraps long messages: compare with the whitespace folded.
string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
foreach(expected "Code/UnitsAndBuildings/UnitHealth.cpp: includes \"Interface/Console.h\"" "Interface stands above UnitsAndBuildings"
                 "COMMON/z_standard/Z_File.cpp: includes \"Game/Player.h\""
                 "Code/Interface/KeyMap.cpp: includes \"FrontEnd/MainMenu.h\"" "FrontEnd stands above Interface"
                 "Code/World/FogOfWar.cpp: includes \"UnitsAndBuildings/Unit.h\"" "UnitsAndBuildings stands above World"
                 "Code/Game/Player.cpp: includes \"World/Level.h\"" "World stands above Game")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not say \"${expected}\":\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "The layer check catches includes against the order")
