# Replays a script target's corpus twice over (each input then runs after
# others) with a trace (KIV_FUZZ_TRACE), once on its one restarted thread
# and once with a new thread for every input (KIV_FUZZ_NEW_THREADS), and
# expects the same trace: the same scripts, error logs, variable tables and
# state records. A difference is state that a restart leaves behind.
# cmake -DPROGRAM=... -DCORPUS=... -DWORK_DIR=... -P this-file
foreach(variable PROGRAM CORPUS WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

file(MAKE_DIRECTORY ${WORK_DIR})
set(restarted ${WORK_DIR}/restarted.trace)
set(new ${WORK_DIR}/new.trace)
file(REMOVE ${restarted} ${new})
execute_process(COMMAND ${CMAKE_COMMAND} -E env KIV_FUZZ_TRACE=${restarted} ${PROGRAM} ${CORPUS} ${CORPUS}
                RESULT_VARIABLE restartedResult OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} -E env KIV_FUZZ_TRACE=${new} KIV_FUZZ_NEW_THREADS=1
                        ${PROGRAM} ${CORPUS} ${CORPUS}
                RESULT_VARIABLE newResult OUTPUT_QUIET)
if(NOT restartedResult EQUAL 0 OR NOT newResult EQUAL 0)
  message(FATAL_ERROR "the replays failed: ${restartedResult}, ${newResult}")
endif()
file(SIZE ${restarted} size)
if(size EQUAL 0)
  message(FATAL_ERROR "the replay wrote no trace")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${restarted} ${new} RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "a restarted thread ran the corpus otherwise than new threads: compare ${restarted} with ${new}")
endif()
message(STATUS "the same trace of ${size} bytes")
