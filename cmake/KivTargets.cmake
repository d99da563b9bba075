# One static library per subsystem, made from every source file in its folder.
# A new file needs no edit here: the globs are re-checked at every build.
function(kiv_subsystem name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.c)
  add_library(${name} STATIC ${sources} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# Test binaries of one subsystem: tests/<sub>/*.cpp are `unit` tests,
# tests/<sub>/gui/*.cpp are `gui` tests (real window and forms under Xvfb).
function(kiv_tests sub)
  file(GLOB unit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  file(GLOB gui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/gui/*.cpp)
  file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/support/*.cpp)
  foreach(kind unit gui)
    set(sources ${${kind}_sources})
    if(NOT sources)
      continue()
    endif()
    set(target kiv_${sub}_${kind}_tests)
    add_executable(${target} ${sources} ${support_sources})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE kiv_all kiv_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    # The gui tests share one X display (pointer, focus, screen contents):
    # they take turns, while the other tests run beside them.
    set(lock)
    if(kind STREQUAL "gui")
      set(lock RESOURCE_LOCK x_display)
    endif()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES LABELS ${kind} TIMEOUT 300 ${lock})
  endforeach()
endfunction()
