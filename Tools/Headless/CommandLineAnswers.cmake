# Runs otheadless with good and bad command lines and checks each answer:
# its exit status and a pattern of what it printed.
#   cmake -DOTHEADLESS=... -DGAME=game folder -DWORK=dir -P CommandLineAnswers.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/Levels)
set(crossing "${GAME}/Levels/Test Crossing (4).kdk")
set(ridge "${GAME}/Levels/Boulder Ridge (2).kdk")
# A level whose folder has no game data above it.
file(COPY ${crossing} DESTINATION ${WORK}/Levels)
file(WRITE ${WORK}/unknown_kind.txt "# a kind the game data does not have\n0 create_unit 999 0 10 10\n")
file(WRITE ${WORK}/nan.txt "3 look_here nan 4\n")

set(failures 0)
# check(name status pattern args...): the pattern is matched against
# standard output and standard error together.
function(check name status pattern)
  execute_process(COMMAND ${OTHEADLESS} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL status OR NOT "${out}${err}" MATCHES "${pattern}")
    message(SEND_ERROR "${name}: status ${rc} (wanted ${status}), output:\n${out}${err}\n(wanted '${pattern}')")
  else()
    message(STATUS "${name}: ok")
  endif()
endfunction()

check(help 0 "usage: otheadless" --help)
check(bad_option 2 "unknown option '--bogus'.*usage: otheadless" --bogus 1)
check(missing_value 2 "--turns needs a value" --turns)
check(view_not_finite 2 "bad value 'nan,1,2' for --view" --view nan,1,2)
check(view_infinite 2 "bad value '1,inf,2' for --view" --view 1,inf,2)
check(ai_slots_range 2 "bad value '1,8' for --ai-slots" --ai-slots 1,8)
check(clans_unplayed 2 "bad value '0,1' for --clans" --clans 0,1)
check(ai_slots_twice 2 "bad value '2,2' for --ai-slots" --ai-slots 2,2)
check(start_mode_range 2 "bad value '4294967295' for --start-mode \\(0..3\\)" --start-mode 4294967295)
check(army_level_range 2 "bad value '4' for --army-level \\(0..3\\)" --army-level 4)
check(tutorial_range 2 "bad value '5' for --tutorial \\(1..4\\)" --tutorial 5)
check(bot_without_tutorial 2 "--bot plays a tutorial: give --tutorial N" --bot)
check(tutorial_with_a_level 2 "--tutorial brings its own level and script" --tutorial 1 --level ${crossing})
check(records_device 1 "/dev/zero: the records file is not a regular file" --records /dev/zero)
check(records_not_finite 1 "records line 1: bad number 'nan'" --records ${WORK}/nan.txt)
check(records_unknown_kind 1 "records line 2: unit kind 999 is not in the game data"
      --records ${WORK}/unknown_kind.txt --data "${GAME}/Orvane Tessel.Dat")
check(level_without_data_beside 1 "a level needs the game data: give --data FILE"
      --level "${WORK}/Levels/Test Crossing (4).kdk")
check(too_many_players 1 "has room for 2 players, not 4" --level ${ridge} --players 4)
# The game folder's data is found from the level's folder.
check(level_takes_the_game_data 0 "^1 [0-9a-f]+ .*\n5 [0-9a-f]+ " --level ${crossing} --turns 5)
# One player alone wins at once; the run ends early, names the winner and
# counts as done.
check(game_end 0 "\ngame over after [0-9]+ turns: victory of player 0\n" --level ${crossing} --players 1 --turns 1000)
# Each slot's computer-player profile: a list index or a profile file's name
# (not regarding case); a name with a folder, or a profile the folder does
# not have, is refused.
check(profiles_folder 2 "bad value 'x/Stone_Current.ini' for --profiles" --profiles x/Stone_Current.ini)
check(profiles_too_many 2 "bad value '0,0,0,0,0,0,0,0,0' for --profiles" --profiles 0,0,0,0,0,0,0,0,0)
check(profiles_unknown_file 1 "no computer-player profile \"Nobody.ini\""
      --level ${ridge} --ai --profiles 0,Nobody.ini --turns 1)
check(profiles_index_past_the_list 1 "no computer-player profile \"99\""
      --level ${ridge} --ai --profiles 99 --turns 1)
check(profiles_chosen 0
      "computer player 0: profile [1-9] \"Stone Current\", Intelligence 50\ncomputer player 1: profile 0 \"Default\", Intelligence 50\n"
      --level ${ridge} --ai --profiles stone_current.INI,0 --turns 1)
