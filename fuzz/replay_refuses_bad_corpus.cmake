# Runs a replay program (cmake -DPROGRAM=... -DWORK_DIR=... -P this-file) on
# paths that are no usable corpus and expects each run to fail with exit
# status 2 and a message naming the path; a folder with one input replays it.
foreach(variable PROGRAM WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

set(missing ${WORK_DIR}/no-such-corpus)
set(empty ${WORK_DIR}/empty-corpus)
set(one ${WORK_DIR}/one-input)
file(REMOVE_RECURSE ${missing} ${empty} ${one})
file(MAKE_DIRECTORY ${empty} ${one})
file(WRITE ${one}/seed "seed")

# Each case: a name, the path given, the exit status expected, a text the
# output must hold.
set(cases
  "missing folder|${missing}|2|is not a corpus folder"
  "a file, not a folder|${CMAKE_CURRENT_LIST_FILE}|2|is not a corpus folder"
  "empty folder|${empty}|2|holds no input"
  "one input|${one}|0|replayed 1 inputs")
set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 path)
  list(GET fields 2 expected)
  list(GET fields 3 text)
  execute_process(COMMAND ${PROGRAM} ${path} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}${err}" "${text}" at)
  if(NOT status STREQUAL expected OR at EQUAL -1)
    message(SEND_ERROR "${name}: exit status ${status} (expected ${expected}), output: ${out}${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
file(REMOVE_RECURSE ${missing} ${empty} ${one})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
