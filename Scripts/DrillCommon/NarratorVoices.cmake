# Writes the wave recipes of the narrator's voices: one babble line per line
# of the narrator's text table source, "Narrator_LLLL.wav", as long as the
# text asks (62 ms a character and 0.3 s more), spoken around 118 Hz at the
# mixer's rate, 44.1 kHz (the sound channels play no other).
#   cmake -DTEXT=Drill_Narrator.txt -DRECIPE=out.txt -P NarratorVoices.cmake
file(STRINGS ${TEXT} lines ENCODING UTF-8)
get_filename_component(source ${TEXT} NAME)
set(recipe "# Made from ${source}: do not edit.\n")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([0-9]+)[ \t]+(.+)$")
    continue()
  endif()
  set(id ${CMAKE_MATCH_1})
  # '|' would end the layer.
  string(REPLACE "|" " " text "${CMAKE_MATCH_2}")
  string(LENGTH "${text}" chars)
  math(EXPR ms "300 + 62 * ${chars}")
  math(EXPR whole "${ms} / 1000")
  math(EXPR part "${ms} % 1000")
  string(LENGTH "${part}" digits)
  if(digits EQUAL 1)
    set(part "00${part}")
  elseif(digits EQUAL 2)
    set(part "0${part}")
  endif()
  string(LENGTH "${id}" digits)
  set(padded ${id})
  while(digits LESS 4)
    set(padded "0${padded}")
    math(EXPR digits "${digits} + 1")
  endwhile()
  string(APPEND recipe "Narrator_${padded}.wav adpcm 44100 1 ${whole}.${part} : babble 0.6 118 ${text}\n")
endforeach()
file(WRITE ${RECIPE} "${recipe}")
