# Builds the probes: the ones that include downwards must build; each one that includes a header
# of a layer above or beside its own must fail for exactly that header.
function(expect_seen probe layer)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${probe}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "an include from ${layer}/ of a layer below did not build:\n${output}")
  endif()
endfunction()
expect_seen(layer_probe_down resolve)
expect_seen(layer_probe_windows_down Unit1)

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
expect_hidden(layer_probe_text_up platform/files/files.h text)
expect_hidden(layer_probe_dialog_up Unit1/Unit1.h Unit2)
expect_hidden(layer_probe_qt_up Unit3/Unit3.h qt)
expect_hidden(layer_probe_cli_beside qt/form_style.h cli)
message(STATUS "every layer sees the ones below it and none above or beside it")
