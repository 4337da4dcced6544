# The coverage sweep's reasons (bench/AI/coverage_reasons.py) read from the
# shipped tables: every row of the six tables gets one line; rows no
# skirmish can reach say why (a building of a clan nobody plays, the gear
# only that building fits, gear no unit takes, an inert ability), and rows a
# skirmish reaches name the way (the keep that calls a hero, the crypt that
# calls its summons, the serpent raiser's raised dead, the forest stir a
# disturbed forest sets down); gear is reached only where a clan has both
# the unit that takes it and the building that fits it. A coverage union
# adds what the games showed: a row seen there is reached (named by the
# tables' way when they have one).
#   cmake -DPYTHON=... -DSOURCE=<source tree> -DWORK=dir -P CoverageReasons.cmake
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/union.txt "unit 5 3\nunit_trained 5 3\nability 4 1\nability 18 1\n")
execute_process(
  COMMAND ${PYTHON} ${SOURCE}/bench/AI/coverage_reasons.py ${SOURCE}/Data/tables ${SOURCE} ${WORK}/union.txt
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the reasons failed (${rc}): ${err}")
endif()
foreach(table Data_Units Data_Buildings Data_Abilities Data_BattleGear Data_Techniques Data_Projectiles)
  file(STRINGS ${SOURCE}/Data/tables/${table}.txt rows REGEX "^row [0-9]+")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "^row ([0-9]+).*" "\\1" id "${row}")
    string(FIND "${out}" "${table} ${id} " at)
    if(at EQUAL -1)
      message(FATAL_ERROR "no reason for ${table} row ${id}:\n${out}")
    endif()
  endforeach()
endforeach()
foreach(line
    "Data_Buildings 9 no game reaches it: a clan-4 building, and no skirmish player plays clan 4"
    "Data_BattleGear 14 no game reaches it: only building 9 fits it, which no skirmish builds"
    "Data_BattleGear 99 no game reaches it: no unit kind wears or takes it"
    "Data_Abilities 10 no game reaches it: inert"
    "Data_Units 88 a skirmish reaches it: building 5 makes it"
    "Data_Units 31 a skirmish reaches it: the crypt (building 43) calls it"
    "Data_Units 34 no game reaches it: no building, ability or starting army makes it (only a level or a mission script places it)"
    "Data_Units 83 a skirmish reaches it: unit 104 raises or binds it"
    "Data_Abilities 35 a skirmish reaches it: magic object 3, which the rules set down"
    "Data_Units 5 a skirmish reaches it: it came up in the games"
    "Data_Abilities 18 a skirmish reaches it: fired in the games"
    "Data_Abilities 4 a skirmish reaches it: gear 1 grants it"
    "Data_BattleGear 8 a skirmish reaches it: unit 88 wears it from the start"
    "Data_Projectiles 32 a skirmish reaches it: unit 88 shoots it"
    "Data_Units 3 a skirmish reaches it: starting army 0 holds it"
    "Data_BattleGear 94 no game reaches it: only building 30 (clan 3) fits it, and no clan that has it has unit kinds 12"
    "Data_Units 36 no game reaches it: only ability 123 makes it, which no skirmish reaches"
    "Data_Abilities 178 no game reaches it: the rules only tell it by id (ABILITY_FAR_SIGHT)"
    "Data_Abilities 6 a skirmish reaches it: gear 7 grants it")
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no line '${line}':\n${out}")
  endif()
endforeach()
# A tables folder that lacks a table gives no line for it, and no failure.
file(MAKE_DIRECTORY ${WORK}/tables)
file(WRITE ${WORK}/tables/Data_Buildings.txt "row 3 C14=4\nrow 4 C14=0\n")
execute_process(
  COMMAND ${PYTHON} ${SOURCE}/bench/AI/coverage_reasons.py ${WORK}/tables ${SOURCE}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "Data_Buildings 3 no game reaches it: a clan-4 building, and no skirmish player plays clan 4\nData_Buildings 4 no game reaches it: no build button or starting town names it\n")
  message(FATAL_ERROR "a small folder (${rc}): ${out}${err}")
endif()
