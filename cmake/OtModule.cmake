# Helpers shared by every module folder.
#
#   ot_module(<name> [DEPS libs...])
#     A static library from the folder's *.cpp/*.c, plus one GoogleTest program
#     per tests/*.cpp (tests/support/*.cpp is compiled into each of them) and,
#     with OT_FUZZ, one libFuzzer program per fuzz/*.cpp.
#   ot_program(<name> SOURCES files... [DEPS libs...])
#     An executable (tools, demos, the game).

function(ot_add_subdirectories dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

function(ot_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(SORT srcs)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${OT_INCLUDE_ROOTS})
    target_link_libraries(${name} PUBLIC ${M_DEPS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  else()
    # A module whose sources have not been written yet (headers only).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${OT_INCLUDE_ROOTS})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()

  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  list(SORT tests)
  foreach(t ${tests})
    get_filename_component(tn ${t} NAME_WE)
    set(exe test_${name}_${tn})
    add_executable(${exe} ${t} ${support})
    target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_link_libraries(${exe} PRIVATE ${name} GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${exe}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${name})
  endforeach()

  if(OT_FUZZ)
    file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
    foreach(f ${fuzzers})
      get_filename_component(fn ${f} NAME_WE)
      set(exe fuzz_${name}_${fn})
      add_executable(${exe} ${f})
      target_link_libraries(${exe} PRIVATE ${name})
      target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
      set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
      set_property(GLOBAL APPEND PROPERTY OT_FUZZERS ${exe})
    endforeach()
  endif()
endfunction()

function(ot_program name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${M_SOURCES})
  target_include_directories(${name} PRIVATE ${OT_INCLUDE_ROOTS})
  target_link_libraries(${name} PRIVATE ${M_DEPS})
endfunction()
