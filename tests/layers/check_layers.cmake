# Builds the probes: the one that includes downwards must build; the one that includes a manager/
# header from resolve/ and the one that includes a platform/ header from text/ must fail for
# exactly that header.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target layer_probe_down
                RESULT_VARIABLE down_result OUTPUT_VARIABLE down_output ERROR_VARIABLE down_output)
if(NOT down_result EQUAL 0)
  message(FATAL_ERROR "an include from resolve/ of a layer below did not build:\n${down_output}")
endif()

# expect_hidden(PROBE HEADER LAYER): the probe compiled in LAYER must not find HEADER.
function(expect_hidden probe header layer)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${probe}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    message(FATAL_ERROR "${layer}/ could include ${header}: the layers are not held")
  endif()
  if(NOT output MATCHES "${header}: No such file")
    message(FATAL_ERROR "the include of ${header} from ${layer}/ failed for another reason:\n${output}")
  endif()
endfunction()

expect_hidden(layer_probe_up manager/settings_store.h resolve)
expect_hidden(layer_probe_text_up platform/files.h text)
message(STATUS "resolve/ sees the layers below it and not manager/; text/ sees nothing above it")
