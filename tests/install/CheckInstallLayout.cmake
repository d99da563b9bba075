# Installs the build into a fresh folder and checks the layout a packager
# ships: the program and its DLL folder side by side below lib/, bin/kiv a
# link to the program, the desktop module beside it, and no test libraries
# among the stand-ins.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -P CheckInstallLayout.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
file(GLOB_RECURSE programs LIST_DIRECTORIES false ${PREFIX}/*/kiv)
list(FILTER programs EXCLUDE REGEX "/bin/kiv$")
list(LENGTH programs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one installed program, found: ${programs}")
endif()
get_filename_component(folder ${programs} DIRECTORY)
# The desktop module (GTK, GStreamer) is loaded from beside the program too.
foreach(file DLL/SystemInfo.so libkiv_desktop.so)
  if(NOT EXISTS ${folder}/${file})
    message(FATAL_ERROR "${file} is not beside the program in ${folder}")
  endif()
endforeach()
file(GLOB shipped RELATIVE ${folder}/DLL ${folder}/DLL/*)
foreach(library ${shipped})
  if(library MATCHES "Test")
    message(FATAL_ERROR "a test library is installed: ${library}")
  endif()
endforeach()
if(NOT IS_SYMLINK ${PREFIX}/bin/kiv)
  message(FATAL_ERROR "bin/kiv is not a link")
endif()
file(REAL_PATH ${PREFIX}/bin/kiv target)
file(REAL_PATH ${programs} program)
if(NOT target STREQUAL program)
  message(FATAL_ERROR "bin/kiv leads to ${target}, not ${program}")
endif()
file(REMOVE_RECURSE ${PREFIX})
