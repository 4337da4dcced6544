# Shows that the link check catches a simulation program that links the
# interface: a small build file with one clean link line and one that names
# libInterface.a.
#
# Run as:  cmake -DCHECK=<CheckSimulationLinks.cmake> -DWORK=<scratch folder> -P CheckSimulationLinksCatches.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/build.ninja" "build Tools/Headless/otheadless: CXX_EXECUTABLE_LINKER__otheadless_Debug a.o
  LINK_LIBRARIES = Code/Game/libGame.a  Code/UnitsAndBuildings/libUnitsAndBuildings.a
build Code/UnitsAndBuildings/test_UnitsAndBuildings: CXX_EXECUTABLE_LINKER__test_UnitsAndBuildings_Debug b.o
  LINK_LIBRARIES = Code/UnitsAndBuildings/libUnitsAndBuildings.a  Code/Interface/libInterface.a  Code/Game/libGame.a
")
execute_process(COMMAND ${CMAKE_COMMAND} -DNINJA_FILE=${WORK}/build.ninja -DTARGETS=Tools/Headless/otheadless
                        -P ${CHECK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a clean link line was refused:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DNINJA_FILE=${WORK}/build.ninja
                        "-DTARGETS=Tools/Headless/otheadless;Code/UnitsAndBuildings/test_UnitsAndBuildings"
                        -P ${CHECK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
# (CMake folds long messages: look for the target and the library apart.)
string(FIND "${out}" "Code/UnitsAndBuildings/test_UnitsAndBuildings links" at)
string(FIND "${out}" "libInterface.a" lib)
if(rc EQUAL 0 OR at EQUAL -1 OR lib EQUAL -1)
  message(FATAL_ERROR "the interface on a simulation program's link line was not caught:\n${out}")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "The link check catches a simulation program that links the interface")
