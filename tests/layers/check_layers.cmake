# Builds the two probes: the one that includes downwards must build, the one that includes a
# manager/ header from resolve/ must fail for exactly that header.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target layer_probe_down
                RESULT_VARIABLE down_result OUTPUT_VARIABLE down_output ERROR_VARIABLE down_output)
if(NOT down_result EQUAL 0)
  message(FATAL_ERROR "an include from resolve/ of a layer below did not build:\n${down_output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target layer_probe_up
                RESULT_VARIABLE up_result OUTPUT_VARIABLE up_output ERROR_VARIABLE up_output)
if(up_result EQUAL 0)
  message(FATAL_ERROR "resolve/ could include manager/settings_store.h: the layers are not held")
endif()
if(NOT up_output MATCHES "manager/settings_store.h: No such file")
  message(FATAL_ERROR "the upward include failed for another reason:\n${up_output}")
endif()
message(STATUS "resolve/ sees the layers below it and not manager/")
