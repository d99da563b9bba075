# Run by ctest (see KivSuiteTests.cmake): lists the suites of
# KIV_SUITES_PROGRAM into KIV_SUITES_FILE, one test each, unless the list is
# newer than the program, and takes the tests in.
if(NOT EXISTS "${KIV_SUITES_FILE}"
   OR NOT "${KIV_SUITES_FILE}" IS_NEWER_THAN "${KIV_SUITES_PROGRAM}"
   OR NOT "${KIV_SUITES_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  execute_process(
    COMMAND "${KIV_SUITES_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${KIV_SUITES_WORKING_DIRECTORY}"
    TIMEOUT 120
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${KIV_SUITES_PROGRAM} failed (${result}):\n${output}${errors}")
  endif()
  # The properties, each as a bracket argument.
  set(properties)
  foreach(item IN LISTS KIV_SUITES_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
  endforeach()
  set(script "")
  set(suite "")
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  # A suite's test gets the number of its tests as its cost, so that a
  # first run (no timings yet) starts the large suites first instead of
  # ending on one of them.
  macro(add_suite)
    if(NOT suite STREQUAL "" AND NOT suite MATCHES "^DISABLED_|/DISABLED_")
      string(APPEND script
        "add_test([==[${suite}]==] [==[${KIV_SUITES_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${KIV_SUITES_WORKING_DIRECTORY}]==]"
        " COST ${count}${properties})\n")
    endif()
  endmacro()
  foreach(line IN LISTS lines)
    # A suite line starts in the first column and ends with a dot, before
    # the comment that typed and parameterised suites carry; test lines are
    # indented; anything else (a main's greeting) has no final dot.
    string(REGEX REPLACE "  +#.*$" "" line "${line}")
    if(line MATCHES "^  [^ ]")
      math(EXPR count "${count} + 1")
    elseif(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.$")
      set(next "${CMAKE_MATCH_1}")
      add_suite()
      set(suite "${next}")
      set(count 0)
    endif()
  endforeach()
  add_suite()
  file(WRITE "${KIV_SUITES_FILE}" "${script}")
endif()
include("${KIV_SUITES_FILE}")
