# Checks that programs of the simulation link no library of the presentation
# or the application: for each target named, its link line in the Ninja build
# file must name none of libAudio.a, libInterface.a, libFrontEnd.a,
# libShell.a (nor the link group that brings them, GameLink).
#
# Run as:  cmake -DNINJA_FILE=<build.ninja> -DTARGETS=<path;path...> -P CheckSimulationLinks.cmake
# (a target is named by its output path in the build folder, e.g.
# Tools/Headless/otheadless).
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${NINJA_FILE}")
  message(FATAL_ERROR "CheckSimulationLinks: no build file ${NINJA_FILE}")
endif()
file(STRINGS "${NINJA_FILE}" lines)
set(presentation Audio Interface FrontEnd Shell)
set(failures 0)
foreach(target ${TARGETS})
  set(in_target FALSE)
  set(found FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^build ${target}: ")
      set(in_target TRUE)
      set(found TRUE)
    elseif(in_target AND NOT line MATCHES "^  ")
      set(in_target FALSE)
    elseif(in_target AND line MATCHES "^  LINK_LIBRARIES = (.*)$")
      set(libs "${CMAKE_MATCH_1}")
      foreach(module ${presentation})
        if(libs MATCHES "(^|[ /])lib${module}\\.a( |$)")
          message(SEND_ERROR "${target} links the presentation's or application's library lib${module}.a")
          math(EXPR failures "${failures} + 1")
        endif()
      endforeach()
    endif()
  endforeach()
  if(NOT found)
    message(SEND_ERROR "${target}: no link step in ${NINJA_FILE}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "CheckSimulationLinks: ${failures} problems")
endif()
message(STATUS "CheckSimulationLinks: ${TARGETS} link no presentation")
