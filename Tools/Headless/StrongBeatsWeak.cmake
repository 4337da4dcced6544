# Runs the strength sweep on two levels and fails unless the strong profile
# won at least eight of the ten games on each.
#   cmake -DSWEEP=strength_sweep.sh -DOTHEADLESS=... -DGAME=game folder -P StrongBeatsWeak.cmake
set(levels "Boulder Ridge (2).kdk" "Wall Gap (2).kdk")
execute_process(COMMAND bash ${SWEEP} ${OTHEADLESS} ${GAME} 36000 ${levels}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message(STATUS "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the sweep failed (${rc}): ${err}")
endif()
foreach(level ${levels})
  string(REPLACE "(" "\\(" pattern "${level}")
  string(REPLACE ")" "\\)" pattern "${pattern}")
  if(NOT out MATCHES "${pattern}: the strong player won (8|9|10) of 10")
    message(FATAL_ERROR "on ${level} the strong profile won fewer than eight of ten games")
  endif()
endforeach()
