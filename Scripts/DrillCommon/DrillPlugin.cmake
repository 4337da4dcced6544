# One drill plug-in: "Scripts/Drill N_Demo.DLL" in the game folder (script
# name "Drill N"), built from its sources. It binds to the interface the
# executable exports and carries its own copy of the base library code it
# uses.
function(ot_drill_plugin n)
  set(target Drill${n}_Demo)
  add_library(${target} MODULE ${ARGN})
  target_include_directories(${target} PRIVATE ${OT_INCLUDE_ROOTS})
  target_link_libraries(${target} PRIVATE z_standard)
  set(exports ${CMAKE_SOURCE_DIR}/Scripts/DrillCommon/Drill.exports)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "Drill ${n}_Demo" SUFFIX ".DLL"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/game/Scripts
    LINK_DEPENDS ${exports})
  target_link_options(${target} PRIVATE
    "LINKER:--version-script=${exports}" "LINKER:-Bsymbolic" "LINKER:--exclude-libs,ALL")
  if(TARGET game_folder)
    add_dependencies(game_folder ${target})
  endif()
endfunction()
