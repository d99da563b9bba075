# Installs the build as a packager does (DESTDIR=<folder> cmake --install
# <build> --prefix /usr) and checks each file a player and a game author
# get: the program and its DLL folder side by side below lib/, with every
# library the program opens and no other (no test libraries), the desktop
# module beside the program, bin/kiv a link to the program and kivpack in
# bin/; the installed program and tool then answer --version and --help.
#   cmake -DBUILD_DIR=<build> -DDESTDIR=<empty folder> [-DKEEP=ON] -P CheckInstallLayout.cmake
# KEEP leaves the installed tree for a test that runs it; otherwise it is
# removed.
file(REMOVE_RECURSE ${DESTDIR})
set(ENV{DESTDIR} ${DESTDIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
set(prefix ${DESTDIR}/usr)
file(GLOB_RECURSE programs LIST_DIRECTORIES false ${prefix}/*/kiv)
list(FILTER programs EXCLUDE REGEX "/bin/kiv$")
list(LENGTH programs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one installed program, found: ${programs}")
endif()
get_filename_component(folder ${programs} DIRECTORY)
# Everything the program loads: the desktop module (GTK, GStreamer) from
# beside itself, the stand-ins of the outside libraries from its DLL folder.
foreach(file libkiv_desktop.so DLL/SystemInfo.so DLL/BREGEXP.so DLL/wuvorbis.so)
  if(NOT EXISTS ${folder}/${file})
    message(FATAL_ERROR "${file} is not beside the program in ${folder}")
  endif()
endforeach()
file(GLOB shipped RELATIVE ${folder}/DLL ${folder}/DLL/*)
list(SORT shipped)
if(NOT shipped STREQUAL "BREGEXP.so;SystemInfo.so;wuvorbis.so")
  message(FATAL_ERROR "the DLL folder holds ${shipped}")
endif()
if(NOT IS_SYMLINK ${prefix}/bin/kiv)
  message(FATAL_ERROR "bin/kiv is not a link")
endif()
file(REAL_PATH ${prefix}/bin/kiv target)
file(REAL_PATH ${programs} program)
if(NOT target STREQUAL program)
  message(FATAL_ERROR "bin/kiv leads to ${target}, not ${program}")
endif()
# The installed files run: the program through its link, and the tool.
foreach(command "${prefix}/bin/kiv;--version" "${prefix}/bin/kivpack;--help")
  execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT output MATCHES "^(kiv [0-9]+\\.[0-9]+\\.[0-9]+\n|usage: kivpack)")
    message(FATAL_ERROR "${command}: ${result}\n${output}${errors}")
  endif()
endforeach()
if(NOT KEEP)
  file(REMOVE_RECURSE ${DESTDIR})
endif()
