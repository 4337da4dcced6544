# Checks the include rules between the layers of the tree:
#   Platform/  <  COMMON/  <  Code/ and Scripts/  <  Tools/  <  bench/
# A file may include files of its own layer and of the layers below it, never
# above. Only the stand-in libraries (a StandIns/ folder) may include a path
# under StandIns/: every other caller includes a subsystem's final header.
# Nothing outside a tests/ folder includes a file from a tests/ folder. Tests
# and fuzz targets may also include the writers in Tools/ to build fixtures.
#
#
# Inside Code/ the game's modules keep an order of their own (shipped code;
# tests and fuzz targets are held to it through their links instead):
#   data         Data, Models
#   simulation   Game (the game's data and state), then World, then
#                UnitsAndBuildings (units and buildings), then AI: each its
#                own rank, so that no module of the simulation includes one
#                above it
#   scripts      ScriptHost, then SaveGame
#   network      NetGame
#   game flow    GameFlow (level start and end, the commands' executors)
#   presentation Audio, then Interface, then FrontEnd
#   application  Shell
# A module includes its own layer's modules (where the layer allows it) and
# the layers below, never a layer above. The simulation reaches what the
# player sees and hears only through its door, Game/GameFeedback.h; a lower
# module of the simulation reaches a higher one only through a door of its
# own (see docs/ARCHITECTURE.md).
#
# Run as:  cmake -DTOP=<source dir> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT TOP)
  message(FATAL_ERROR "CheckLayers: TOP is not set")
endif()

set(layer_Platform 0)
set(layer_COMMON 1)
set(layer_Code 2)
set(layer_Scripts 2)
set(layer_Tools 3)
set(layer_bench 4)

# The order of the game's modules (equal numbers: one layer; the numbers are
# compared as real numbers, the simulation's modules rank inside its layer).
set(module_Data 0)
set(module_Models 0)
set(module_Game 1.1)
set(module_World 1.2)
set(module_UnitsAndBuildings 1.3)
set(module_AI 1.4)
set(module_ScriptHost 2)
set(module_SaveGame 3)
set(module_NetGame 4)
set(module_GameFlow 5)
set(module_Audio 6)
set(module_Interface 7)
set(module_FrontEnd 8)
set(module_Shell 9)
set(module_GameLink 10)

# The module of a file under Code/ (its first folder there), or "" elsewhere.
function(module_of rel out)
  if(rel MATCHES "^Code/([^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(layer_of path out)
  file(RELATIVE_PATH rel "${TOP}" "${path}")
  string(REGEX MATCH "^[^/]+" top "${rel}")
  if(DEFINED layer_${top})
    set(${out} ${layer_${top}} PARENT_SCOPE)
  else()
    set(${out} -1 PARENT_SCOPE)
  endif()
endfunction()

set(sources)
foreach(dir Platform COMMON Code Scripts Tools bench)
  if(EXISTS "${TOP}/${dir}")
    file(GLOB_RECURSE found LIST_DIRECTORIES false
      "${TOP}/${dir}/*.h" "${TOP}/${dir}/*.hpp" "${TOP}/${dir}/*.c" "${TOP}/${dir}/*.cpp" "${TOP}/${dir}/*.inc")
    list(APPEND sources ${found})
  endif()
endforeach()

set(violations 0)
foreach(src ${sources})
  file(RELATIVE_PATH rel "${TOP}" "${src}")
  layer_of("${src}" src_layer)
  get_filename_component(src_dir "${src}" DIRECTORY)
  string(FIND "/${rel}" "/StandIns/" src_is_standin)
  string(FIND "/${rel}" "/tests/" src_is_test)
  set(src_is_check_code FALSE)
  if("/${rel}" MATCHES "/(tests|fuzz)/")
    set(src_is_check_code TRUE)
  endif()
  file(STRINGS "${src}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
    if(src_is_standin EQUAL -1 AND inc MATCHES "(^|/)StandIns/")
      message(SEND_ERROR "${rel}: includes \"${inc}\": callers include a subsystem's final header, never a stand-in path")
      math(EXPR violations "${violations} + 1")
      continue()
    endif()
    set(target "")
    foreach(root "${src_dir}" "${TOP}" "${TOP}/COMMON" "${TOP}/Code")
      if(EXISTS "${root}/${inc}" AND NOT IS_DIRECTORY "${root}/${inc}")
        get_filename_component(target "${root}/${inc}" REALPATH)
        break()
      endif()
    endforeach()
    if(target STREQUAL "")
      continue()  # a system or generated header
    endif()
    file(RELATIVE_PATH trel "${TOP}" "${target}")
    layer_of("${target}" target_layer)
    if(src_is_check_code AND target_layer EQUAL ${layer_Tools})
      # fixtures built by our writers
    elseif(target_layer GREATER src_layer)
      message(SEND_ERROR "${rel}: includes \"${inc}\" (${trel}), a layer above its own")
      math(EXPR violations "${violations} + 1")
    endif()
    # The game's own order inside Code/, for shipped code.
    module_of("${rel}" src_module)
    module_of("${trel}" target_module)
    if(NOT src_is_check_code AND NOT src_module STREQUAL "" AND NOT target_module STREQUAL ""
       AND NOT src_module STREQUAL target_module)
      if(NOT DEFINED module_${src_module})
        message(SEND_ERROR "${rel}: the module ${src_module} has no place in the game's module order")
        math(EXPR violations "${violations} + 1")
      elseif(NOT DEFINED module_${target_module})
        message(SEND_ERROR "${rel}: includes \"${inc}\" of ${target_module}, which has no place in the module order")
        math(EXPR violations "${violations} + 1")
      elseif(module_${target_module} GREATER module_${src_module})
        message(SEND_ERROR "${rel}: includes \"${inc}\" (${trel}): ${target_module} stands above ${src_module}")
        math(EXPR violations "${violations} + 1")
      endif()
    endif()
    string(FIND "/${trel}" "/tests/" target_is_test)
    if(src_is_test EQUAL -1 AND NOT target_is_test EQUAL -1)
      message(SEND_ERROR "${rel}: includes \"${inc}\" (${trel}) from a tests/ folder")
      math(EXPR violations "${violations} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(violations GREATER 0)
  message(FATAL_ERROR "CheckLayers: ${violations} include rule violations in ${count} files")
endif()
message(STATUS "CheckLayers: ${count} files follow the layer rules")
