# Installs the plug-in kit from a build folder and builds the example plug-in on its own against it,
# as an author outside this tree would: cmake -DBUILD=... -DSOURCE=... -DWORK=... -P this file.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/kit COMMAND_ERROR_IS_FATAL ANY
                OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G Ninja -DCMAKE_PREFIX_PATH=${WORK}/kit
                COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
if(NOT EXISTS ${WORK}/build/piskvorky.so)
  message(FATAL_ERROR "no piskvorky.so was built against the installed kit")
endif()
