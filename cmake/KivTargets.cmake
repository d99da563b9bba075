# One static library per subsystem, made from every source file in its folder.
# A new file needs no edit here: the globs are re-checked at every build.
# The libraries after the folder are linked PUBLIC unless a PRIVATE (or
# PUBLIC) keyword comes first:
#   kiv_subsystem(kiv_sound sound kiv_foundation)
#   kiv_subsystem(kiv_platform platform PUBLIC Threads::Threads PRIVATE PkgConfig::SDL2)
function(kiv_subsystem name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.c)
  # platform/desktop/ is the desktop module, a shared library of its own.
  list(FILTER sources EXCLUDE REGEX "/platform/desktop/")
  add_library(${name} STATIC ${sources} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  # Batched once the folder's CMakeLists.txt is read, so that the source
  # properties it sets afterwards are known.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL kiv_unity_sources [[${name}]])")
  set(libraries ${ARGN})
  if(libraries)
    list(GET libraries 0 first)
    if(NOT first MATCHES "^(PUBLIC|PRIVATE|INTERFACE)$")
      list(PREPEND libraries PUBLIC)
    endif()
    target_link_libraries(${name} ${libraries})
  endif()
endfunction()

# The engine's libraries are unity builds too: the files of one folder are
# compiled in batches of KIV_UNITY_SOURCE_BATCH_SIZE, one translation unit
# each, so that the headers they share are parsed and compiled once a batch
# (most of a file's compile time is its headers: the libraries take two
# fifths less processor time, the engine's two thirds less).
# KIV_UNITY_SOURCES=OFF compiles each file alone. A batch must not change
# what a file means: no two files of a folder may both keep a name to
# themselves (a `static` function, a name in an anonymous namespace, a
# namespace-scope constant or alias), leave a macro or a `using namespace`
# behind for the files after them; scripts/check-unity.py (run by CI) fails
# on each. Files listed in cmake/unity-alone.txt, generated files and files
# with compile options of their own are compiled alone (an entry ending in
# / names a folder whose files are all compiled alone).
option(KIV_UNITY_SOURCES "Compile the engine's libraries as unity builds" ON)
set(KIV_UNITY_SOURCE_BATCH_SIZE 10 CACHE STRING "Source files of one folder in one unity batch")
function(kiv_unity_sources target)
  if(NOT KIV_UNITY_SOURCES)
    return()
  endif()
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity-alone.txt alone REGEX "^[^#]")
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_SOURCE_DIR}/cmake/unity-alone.txt)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(root ${CMAKE_SOURCE_DIR}/src)
  set(kept)
  set(folders)
  foreach(source ${sources})
    if(NOT IS_ABSOLUTE "${source}")
      set(source ${source_dir}/${source})
    endif()
    file(RELATIVE_PATH relative ${root} ${source})
    get_source_file_property(options ${source} COMPILE_OPTIONS)
    get_source_file_property(definitions ${source} COMPILE_DEFINITIONS)
    if(NOT source MATCHES "\\.cpp$" OR relative MATCHES "^\\.\\./" OR relative IN_LIST alone
       OR options OR definitions)
      list(APPEND kept ${source})
      continue()
    endif()
    get_filename_component(folder ${relative} DIRECTORY)
    if("${folder}/" IN_LIST alone)
      list(APPEND kept ${source})
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT key IN_LIST folders)
      list(APPEND folders ${key})
      set(files_${key})
    endif()
    list(APPEND files_${key} ${relative})
  endforeach()
  set(unity_dir ${CMAKE_BINARY_DIR}/unity/${target})
  set(unity_sources)
  foreach(key ${folders})
    list(SORT files_${key})
    list(LENGTH files_${key} total)
    if(total EQUAL 1)
      list(APPEND kept ${root}/${files_${key}})
      continue()
    endif()
    # Batches of even size, none over the limit.
    math(EXPR batches "(${total} + ${KIV_UNITY_SOURCE_BATCH_SIZE} - 1) / ${KIV_UNITY_SOURCE_BATCH_SIZE}")
    set(index 0)
    set(taken 0)
    while(index LESS batches)
      math(EXPR size "(${total} - ${taken} + ${batches} - ${index} - 1) / (${batches} - ${index})")
      list(SUBLIST files_${key} ${taken} ${size} part)
      set(batch "")
      foreach(relative ${part})
        string(APPEND batch "#include \"${relative}\"\n")
      endforeach()
      set(file ${unity_dir}/${key}_${index}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "// Made by CMake: source files compiled as one.\n${batch}" @ONLY)
      list(APPEND unity_sources ${file})
      math(EXPR taken "${taken} + ${size}")
      math(EXPR index "${index} + 1")
    endwhile()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${unity_sources})
endfunction()

# Test binaries of one subsystem. Everything below tests/<sub>/ is found,
# however deep: files under a gui/ folder are `gui` tests (real window and
# forms under Xvfb), under an e2e/ folder `e2e` tests (the real program on a
# packed game), under a support/ folder helpers linked into each binary of
# the subsystem, and all others `unit` tests. Folders named testlib/ hold
# libraries of their own and are left out.
# Test, fuzz-replay and helper code is compiled with light optimisation and
# debug tables: it runs briefly, while the engine's libraries it exercises
# keep the build's own flags. This halves the build's compile time. -Og
# compiles test code in a third less time than -O1 (two fifths less under
# the sanitizers) and the tests run as fast, bar a few seconds under them.
set(KIV_TEST_CODE_OPTIONS -Og -g1)
# Test binaries are unity builds: their files are compiled in batches, one
# translation unit each, so that the test framework's and the engine's
# headers are parsed once a batch instead of once a file (less than half the
# compile time). Names at file scope, anonymous namespaces included, must
# therefore be unique within a test binary. KIV_UNITY_TESTS=OFF compiles
# each file alone (quicker to rebuild one edited file).
# The batch files are our own rather than CMake's UNITY_BUILD, whose files
# include the sources by absolute path: ours name them from the source
# folder (on the include path), so that a clone in another folder compiles
# the same text and the compiler cache serves it (scripts/build.sh sets
# CCACHE_BASEDIR to the clone).
option(KIV_UNITY_TESTS "Compile test binaries as unity builds" ON)
set(KIV_UNITY_BATCH_SIZE 8 CACHE STRING "Test files in one unity batch")
function(kiv_unity_tests target)
  if(NOT KIV_UNITY_TESTS)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(unity_dir ${CMAKE_BINARY_DIR}/unity/${target})
  set(kept)
  set(batch "")
  set(count 0)
  set(index 0)
  set(unity_sources)
  foreach(source ${sources})
    if(NOT IS_ABSOLUTE "${source}")
      set(source ${source_dir}/${source})
    endif()
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    if(NOT source MATCHES "\\.cpp$" OR relative MATCHES "^\\.\\./")
      list(APPEND kept ${source})
      continue()
    endif()
    string(APPEND batch "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL KIV_UNITY_BATCH_SIZE)
      set(file ${unity_dir}/unity_${index}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "// Made by CMake: test files compiled as one.\n${batch}" @ONLY)
      list(APPEND unity_sources ${file})
      math(EXPR index "${index} + 1")
      set(batch "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    set(file ${unity_dir}/unity_${index}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "// Made by CMake: test files compiled as one.\n${batch}" @ONLY)
    list(APPEND unity_sources ${file})
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${unity_sources})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# Test and fuzz-replay programs are linked at a fixed address (not as
# position-independent executables): a test runs in a process of its own,
# and a position-independent one first applies hundreds of thousands of
# relocations, each touching a page (780,000 in a sanitizer build, where
# they cost a third of a trivial test's run time). The program itself stays
# position-independent, and so do the thread-sanitizer's programs, whose
# memory layout expects it.
function(kiv_test_program target)
  if(NOT KIV_SANITIZE_THREAD)
    target_link_options(${target} PRIVATE -no-pie)
  endif()
endfunction()

# The kinds of test binaries registered as one CTest test per suite rather
# than per test (see KivSuiteTests.cmake): the unit tests, most of which take
# far less time than starting their program (run a suite at a time they take
# a third of the processor time, with or without the sanitizers). The window
# and play tests keep a process each: they take turns on one display and
# each starts from a fresh one.
set(KIV_SUITE_TEST_KINDS unit CACHE STRING "Kinds of test binaries run one process per suite (unit, gui, e2e)")
include(${CMAKE_CURRENT_LIST_DIR}/KivSuiteTests.cmake)

function(kiv_tests sub)
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  set(unit_sources)
  set(gui_sources)
  set(e2e_sources)
  set(support_sources)
  foreach(source ${all_sources})
    file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR}/${sub} ${source})
    set(relative "/${relative}")
    if(relative MATCHES "/testlib/")
      continue()
    elseif(relative MATCHES "/support/")
      list(APPEND support_sources ${source})
    elseif(relative MATCHES "/gui/")
      list(APPEND gui_sources ${source})
    elseif(relative MATCHES "/e2e/")
      list(APPEND e2e_sources ${source})
    else()
      list(APPEND unit_sources ${source})
    endif()
  endforeach()
  # KIV_TESTS_LINK_<sub> narrows what a subsystem's tests link (and so
  # build) to the libraries it names.
  if(DEFINED KIV_TESTS_LINK_${sub})
    set(links ${KIV_TESTS_LINK_${sub}})
  else()
    set(links kiv_all kiv_test_support)
  endif()
  # The helpers are compiled once and linked into each binary of the
  # subsystem (an object library, so nothing in them is dropped).
  set(helpers)
  if(support_sources)
    set(helpers kiv_${sub}_test_helpers)
    add_library(${helpers} OBJECT ${support_sources})
    target_include_directories(${helpers} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${helpers} PUBLIC ${links} GTest::gtest GTest::gmock)
    target_link_libraries(${helpers} PUBLIC kiv_build_paths)
    target_compile_options(${helpers} PRIVATE ${KIV_TEST_CODE_OPTIONS})
    kiv_unity_tests(${helpers})
  endif()
  foreach(kind unit gui e2e)
    set(sources ${${kind}_sources})
    if(NOT sources OR NOT kind IN_LIST KIV_TEST_KINDS)
      continue()
    endif()
    set(target kiv_${sub}_${kind}_tests)
    # The unit tests of the whole engine reset its process-wide state after
    # each test (one process runs them all, in any order).
    if(kind STREQUAL "unit" AND NOT DEFINED KIV_TESTS_LINK_${sub})
      list(APPEND sources ${CMAKE_SOURCE_DIR}/tests/support/isolation/ProcessStateIsolation.cpp)
    endif()
    add_executable(${target} ${sources})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE kiv_build_paths)
    target_link_libraries(${target} PRIVATE ${helpers} ${links})
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_options(${target} PRIVATE ${KIV_TEST_CODE_OPTIONS})
    kiv_unity_tests(${target})
    kiv_test_program(${target})
    # KIV_TESTS_LABEL_<sub> names the subsystem in its tests' label
    # ("sound-unit"), which still matches the kind (ctest -L unit).
    set(label ${kind})
    if(DEFINED KIV_TESTS_LABEL_${sub})
      set(label ${KIV_TESTS_LABEL_${sub}}-${kind})
    endif()
    # The gui and e2e tests share one X display (pointer, focus, screen
    # contents): they take turns, while the unit tests run beside them.
    set(lock)
    if(NOT kind STREQUAL "unit")
      set(lock RESOURCE_LOCK x_display)
    endif()
    if(kind IN_LIST KIV_SUITE_TEST_KINDS AND KIV_TEST_SHARDS GREATER 0)
      kiv_shard_tests(${target}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        PROPERTIES LABELS ${label} TIMEOUT 900 ${lock})
    elseif(kind IN_LIST KIV_SUITE_TEST_KINDS)
      kiv_suite_tests(${target}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        PROPERTIES LABELS ${label} TIMEOUT 900 ${lock})
    else()
      gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        PROPERTIES LABELS ${label} TIMEOUT 300 ${lock})
    endif()
  endforeach()
endfunction()

# Packs a folder into <output-dir>/data<slot>.pack (and data<slot>.hash) at
# build time with the kivpack tool; repacks when a file below the folder
# changes. Options after the version: COMPRESS, SCRAMBLE, NO_CHECKSUM,
# NO_HASH, LOCALE_LOWERCASE, KEY_SEED <n>. Call it after tools/ is added.
#   kiv_pack(my_game_data ${CMAKE_CURRENT_SOURCE_DIR}/game ${CMAKE_BINARY_DIR}/GameData 0 3.0 COMPRESS)
function(kiv_pack target folder output_dir slot version)
  cmake_parse_arguments(PACK "COMPRESS;SCRAMBLE;NO_CHECKSUM;NO_HASH;LOCALE_LOWERCASE" "KEY_SEED" "" ${ARGN})
  set(flags --slot ${slot} --version ${version})
  foreach(option COMPRESS SCRAMBLE NO_CHECKSUM NO_HASH LOCALE_LOWERCASE)
    if(PACK_${option})
      string(TOLOWER ${option} name)
      string(REPLACE "_" "-" name ${name})
      list(APPEND flags --${name})
    endif()
  endforeach()
  if(DEFINED PACK_KEY_SEED)
    list(APPEND flags --key-seed ${PACK_KEY_SEED})
  endif()
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${folder}/*)
  set(outputs ${output_dir}/data${slot}.pack)
  if(NOT PACK_NO_HASH)
    list(APPEND outputs ${output_dir}/data${slot}.hash)
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND kivpack ${flags} ${folder} ${output_dir}
    DEPENDS kivpack ${inputs}
    COMMENT "Packing ${folder} into ${output_dir}/data${slot}.pack"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
