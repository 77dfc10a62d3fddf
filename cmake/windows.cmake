# The windows: Qt Widgets over the core, each folder a layer of its own (cmake/layers.cmake):
# qt/ over manager/, the two dialogs over qt/, the main window over both dialogs and vendor/.
# Everything but main() lives in these libraries, so tests drive the real forms under the
# offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test DBus Network LinguistTools)

zephyra_layer(qt BELOW manager)
target_link_libraries(zephyra_qt PUBLIC Qt6::Widgets Qt6::DBus)
zephyra_layer(Unit2 BELOW qt)
zephyra_layer(Unit3 BELOW qt)
zephyra_layer(Unit1 BELOW Unit2 Unit3 vendor)
# The network's return, for the waiting retries (Unit1/network_return.h).
target_link_libraries(zephyra_Unit1 PUBLIC Qt6::Network)
# The windows' translations (scripts/update-translations refreshes them from the sources), built
# with lrelease and embedded under :/i18n, so the program and the tests carry them wherever they run.
qt_add_lrelease(zephyra_qt TS_FILES ${CMAKE_SOURCE_DIR}/translations/zephyra_de.ts
                QM_FILES_OUTPUT_VARIABLE zephyra_qm_files)
qt_add_resources(zephyra_qt zephyra_translations PREFIX /i18n BASE ${CMAKE_CURRENT_BINARY_DIR}
                 FILES ${zephyra_qm_files})
# The window icon, rendered from the desktop entry's SVG (qt/app_icon.h).
qt_add_resources(zephyra_qt zephyra_icons PREFIX /icons BASE ${CMAKE_SOURCE_DIR}/desktop/icons
                 FILES ${CMAKE_SOURCE_DIR}/desktop/icons/org.talvik.Zephyra-32.png
                       ${CMAKE_SOURCE_DIR}/desktop/icons/org.talvik.Zephyra-64.png
                       ${CMAKE_SOURCE_DIR}/desktop/icons/org.talvik.Zephyra-256.png)
foreach(layer qt Unit1 Unit2 Unit3)
  set_target_properties(zephyra_${layer} PROPERTIES AUTOMOC ON)
endforeach()
# All of the windows, for the program, the window tests and the benchmarks.
add_library(zephyra_windows INTERFACE)
target_link_libraries(zephyra_windows INTERFACE zephyra_Unit1 zephyra_core)

add_executable(zephyra ${CMAKE_SOURCE_DIR}/app/Zephyra.cpp)
target_link_libraries(zephyra PRIVATE zephyra_windows)
if(COMMAND zephyra_embed_version)
  zephyra_embed_version(zephyra)
endif()
