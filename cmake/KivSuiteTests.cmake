# One CTest test per GoogleTest suite of a test program, run as
# `<program> --gtest_filter=<Suite>.*`, instead of one per test. Starting a
# test program costs far more than most of its tests under the sanitizers
# (about half a second each); a build that runs its unit tests a suite at a
# time starts far fewer (the sanitizer build goes further with the shards
# below). The suites are listed when ctest starts (like
# gtest_discover_tests' PRE_TEST mode), from the built program, and listed
# again only when the program is newer than the list.
#   kiv_suite_tests(kiv_engine_unit_tests WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
#                   PROPERTIES LABELS unit TIMEOUT 900)
# The tests are named <Suite> (ctest -R picks suites, -L the labels).
set(KIV_LIST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KivListSuites.cmake)

function(kiv_suite_tests target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "PROPERTIES" ${ARGN})
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites)
  # Properties pass through as one list; a bracket argument keeps the
  # semicolons between them.
  string(CONCAT content
    "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  set(KIV_SUITES_PROGRAM [==[$<TARGET_FILE:${target}>]==])\n"
    "  set(KIV_SUITES_WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==])\n"
    "  set(KIV_SUITES_PROPERTIES [==[${ARG_PROPERTIES}]==])\n"
    "  set(KIV_SUITES_FILE [==[${base}_tests.cmake]==])\n"
    "  include([==[${KIV_LIST_SUITES_SCRIPT}]==])\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# With KIV_TEST_SHARDS above 0, each such program runs as that many
# processes instead, split by GoogleTest's own sharding (test i of the
# program goes to shard i mod N), named <program>_<index>of<N>. Every test
# program resets the engine's process-wide state after each test, so its
# tests pass in one process in any order; where starting a program costs the
# most (the sanitizer build) a few shards a program take the least time.
set(KIV_TEST_SHARDS 0 CACHE STRING "Processes per unit-test program (0: one per suite)")

function(kiv_shard_tests target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "PROPERTIES" ${ARGN})
  math(EXPR last "${KIV_TEST_SHARDS} - 1")
  foreach(index RANGE ${last})
    set(name ${target}_${index}of${KIV_TEST_SHARDS})
    add_test(NAME ${name} COMMAND ${target} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${KIV_TEST_SHARDS};GTEST_SHARD_INDEX=${index}" ${ARG_PROPERTIES})
  endforeach()
endfunction()
