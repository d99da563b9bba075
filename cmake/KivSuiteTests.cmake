# One CTest test per GoogleTest suite of a test program, run as
# `<program> --gtest_filter=<Suite>.*`, instead of one per test. Starting a
# test program costs far more than most of its tests under the sanitizers
# (about half a second each), so the sanitizer build runs its unit tests a
# suite at a time. The suites are listed when ctest starts (like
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
