# Every tool answers --help with its usage on standard output and status 0,
# a bad option with the usage on standard error and status 2, and a file or
# folder it cannot write with its path and status 1.
#   cmake "-DTOOLS=a;b;..." "-DDEMOS=..." -DSOURCE=top folder -P ToolsAnswer.cmake
set(bad "/proc/ot-no-such-folder/out")
function(expect name status out_pattern err_pattern)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL status OR NOT out MATCHES "${out_pattern}" OR NOT err MATCHES "${err_pattern}")
    message(SEND_ERROR "${name}: status ${rc} (wanted ${status})\nout: ${out}\nerr: ${err}")
  endif()
endfunction()

foreach(tool ${TOOLS} ${DEMOS})
  get_filename_component(name ${tool} NAME)
  expect("${name} --help" 0 "^usage: " "^$" ${tool} --help)
  expect("${name} --no-such-option" 2 "^$" "usage: " ${tool} --no-such-option 1 2)
endforeach()

# Demos: an output folder that cannot be made.
foreach(demo ${DEMOS})
  get_filename_component(name ${demo} NAME)
  expect("${name} --out" 1 "^$" "cannot make the output folder ${bad}" ${demo} --out ${bad})
endforeach()

# Writers: an output that cannot be written.
foreach(case
    "matwrite|${SOURCE}/Data/materials/RiceMaterial.txt|${bad}|cannot write ${bad}"
    "ztcompile|${SOURCE}/Data/text/Front_End.txt|${bad}|cannot write ${bad}"
    "cursorwrite|${bad}|32|32|0|0|cannot write ${bad}"
    "texwrite|--uva|${bad}|cannot write ${bad}"
    "sessionpayloads|${bad}|cannot write ${bad}/")
  string(REPLACE "|" ";" words "${case}")
  list(POP_FRONT words name)
  list(POP_BACK words message)
  set(found ${TOOLS})
  list(FILTER found INCLUDE REGEX "/${name}$")
  expect("${name} writing ${bad}" 1 "" "${message}" ${found} ${words})
endforeach()
