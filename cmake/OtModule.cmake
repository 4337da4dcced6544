# Helpers shared by every module folder.
#
#   ot_module(<name> [DEPS libs...] [LONG_CASES Suite.Case...])
#     A static library from the folder's *.cpp/*.c, plus one GoogleTest program
#     test_<name> built from all of tests/*.cpp (tests/support/*.cpp becomes the
#     library <name>_testsupport) and, with OT_FUZZ, one libFuzzer program per
#     fuzz/*.cpp. LONG_CASES name test cases that play the game for many
#     minutes of real time (a whole drill, its narration paced by the clock):
#     they get OT_LONG_CASE_TIMEOUT seconds instead of the runner's default
#     limit, a high cost so that a parallel run starts them first (the other
#     entries fill the second core meanwhile), and the sanitizer build leaves
#     them out (there a drill's many minutes of play would be the longest
#     entry of the phase by far).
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

# The include roots a module of the folder may use: a layer sees its own root
# and those below it ("Platform/..." from the top, "z_standard/..." from
# COMMON, "Shell/..." from Code). cmake/CheckLayers.cmake checks the rest.
function(ot_layer_roots dir out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  string(REGEX MATCH "^[^/]+" top "${rel}")
  if(top STREQUAL "Platform")
    set(${out} ${CMAKE_SOURCE_DIR} PARENT_SCOPE)
  elseif(top STREQUAL "COMMON")
    set(${out} ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/COMMON PARENT_SCOPE)
  else()
    set(${out} ${OT_INCLUDE_ROOTS} PARENT_SCOPE)
  endif()
endfunction()

# Test code (the test programs' own sources and their support libraries)
# in the sanitizer build: compiled without optimisation, which halves its
# compile time while the code under test keeps the build's -O1; and
# OT_TEST_WORK_DIVISOR (10 there, 1 elsewhere) divides the operation counts of
# the few randomised tests that dominate the run time under the sanitizers.
function(ot_test_code target)
  if(OT_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
    target_compile_definitions(${target} PRIVATE OT_TEST_WORK_DIVISOR=10)
  else()
    target_compile_definitions(${target} PRIVATE OT_TEST_WORK_DIVISOR=1)
  endif()
endfunction()

function(ot_module name)
  cmake_parse_arguments(M "" "SANITIZE_CASES_PER_SHARD" "DEPS;PORT_SUITES;LONG_CASES" ${ARGN})
  set(long_timeout 2400)
  if(OT_LONG_CASE_TIMEOUT)
    set(long_timeout ${OT_LONG_CASE_TIMEOUT})
  endif()
  ot_layer_roots(${CMAKE_CURRENT_SOURCE_DIR} roots)
  file(GLOB srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(SORT srcs)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${roots})
    target_link_libraries(${name} PUBLIC ${M_DEPS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  else()
    # A module whose sources have not been written yet (headers only).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${roots})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()

  # One test program per module: every tests/*.cpp linked together, with the
  # shared test helpers of tests/support/ built once as a library.
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  list(SORT tests)
  if(tests)
    set(exe test_${name})
    set(test_libs ${name} GTest::gtest_main GTest::gmock)
    if(support)
      add_library(${name}_testsupport STATIC ${support})
      target_include_directories(${name}_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      target_link_libraries(${name}_testsupport PUBLIC ${name} GTest::gtest GTest::gmock)
      ot_test_code(${name}_testsupport)
      list(PREPEND test_libs ${name}_testsupport)
    endif()
    add_executable(${exe} ${tests})
    target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_link_libraries(${exe} PRIVATE ${test_libs})
    ot_test_code(${exe})
    if(OT_SANITIZE)
      # The sanitizer build runs a test program in a few processes, not one
      # per test case: starting a sanitized process per case cost more than
      # the cases, and many cases in one process show any test that passes
      # only when run alone. A long program is split by GoogleTest's own
      # sharding into shards of about OT_SANITIZE_CASES_PER_SHARD test cases,
      # so that no ctest entry comes near its time limit on a busy machine.
      set(per_shard ${OT_SANITIZE_CASES_PER_SHARD})
      if(M_SANITIZE_CASES_PER_SHARD)
        set(per_shard ${M_SANITIZE_CASES_PER_SHARD})
      endif()
      # A case that starts the game as a process (its file's name ends in
      # ProcessTests.cpp) takes a minute or more of drawing under the
      # sanitizers: each is a ctest entry of its own, so that they run side
      # by side (each on a display of its own) and none waits behind another.
      set(cases 0)
      set(process_cases)
      set(process_suites)
      foreach(t ${tests})
        file(STRINGS ${t} found REGEX "^TEST(_F|_P)?\\(")
        if(t MATCHES "ProcessTests\\.cpp$")
          foreach(line ${found})
            if(line MATCHES "^TEST(_F|_P)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)")
              set(suite ${CMAKE_MATCH_2})
              if(CMAKE_MATCH_1 STREQUAL "_P")
                list(APPEND process_cases "*${suite}.${CMAKE_MATCH_3}/*")
                list(APPEND process_suites "*${suite}.*")
              else()
                list(APPEND process_cases "${suite}.${CMAKE_MATCH_3}")
                list(APPEND process_suites "${suite}.*")
              endif()
            endif()
          endforeach()
        else()
          list(LENGTH found n)
          math(EXPR cases "${cases} + ${n}")
        endif()
      endforeach()
      list(REMOVE_DUPLICATES process_suites)
      set(rest)
      if(process_suites)
        list(JOIN process_suites ":" joined)
        set(rest "GTEST_FILTER=-${joined}")
      endif()
      foreach(c ${process_cases})
        if(c IN_LIST M_LONG_CASES)
          continue()
        endif()
        string(REGEX REPLACE "[^A-Za-z0-9_.]" "" entry "${c}")
        add_test(NAME ${exe}_${entry} COMMAND ${exe} --gtest_filter=${c} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${exe}_${entry} PROPERTIES LABELS ${name})
        foreach(suite ${M_PORT_SUITES})
          if(c MATCHES "^\\*?${suite}\\.")
            set_tests_properties(${exe}_${entry} PROPERTIES RESOURCE_LOCK game_ports)
          endif()
        endforeach()
      endforeach()
      math(EXPR shards "(${cases} + ${per_shard} - 1) / ${per_shard}")
      if(shards LESS 2)
        add_test(NAME ${exe} COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${exe} PROPERTIES LABELS ${name} ENVIRONMENT "${rest}")
      else()
        math(EXPR last "${shards} - 1")
        foreach(i RANGE ${last})
          add_test(NAME ${exe}_shard${i} COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
          set_tests_properties(${exe}_shard${i} PROPERTIES LABELS ${name}
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i};${rest}")
        endforeach()
      endif()
    else()
      # The suites that run two copies of the game meet on the game's fixed
      # client ports: they take turns, the other cases run beside them. The
      # long cases have their own time limit.
      set(port_filter)
      foreach(suite ${M_PORT_SUITES})
        list(APPEND port_filter "${suite}.*")
      endforeach()
      set(others ${port_filter} ${M_LONG_CASES})
      list(JOIN others ":" others)
      if(others)
        set(others "-${others}")
      endif()
      gtest_discover_tests(${exe}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_FILTER "${others}"
        PROPERTIES LABELS ${name})
      if(port_filter)
        list(JOIN port_filter ":" port_filter)
        gtest_discover_tests(${exe}
          WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
          DISCOVERY_MODE PRE_TEST
          DISCOVERY_TIMEOUT 60
          TEST_FILTER "${port_filter}"
          PROPERTIES LABELS ${name} RESOURCE_LOCK game_ports)
      endif()
      if(M_LONG_CASES)
        list(JOIN M_LONG_CASES ":" long_cases)
        gtest_discover_tests(${exe}
          WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
          DISCOVERY_MODE PRE_TEST
          DISCOVERY_TIMEOUT 60
          TEST_FILTER "${long_cases}"
          PROPERTIES LABELS ${name} TIMEOUT ${long_timeout} COST 100000)
      endif()
    endif()
  endif()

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
