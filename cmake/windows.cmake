# The windows: Qt Widgets over the core. Everything but main() lives in zephyra_windows so tests
# drive the real forms under the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test DBus)

file(GLOB window_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/Unit1/*.cpp ${CMAKE_SOURCE_DIR}/Unit1/*.h
  ${CMAKE_SOURCE_DIR}/Unit2/*.cpp ${CMAKE_SOURCE_DIR}/Unit2/*.h
  ${CMAKE_SOURCE_DIR}/Unit3/*.cpp ${CMAKE_SOURCE_DIR}/Unit3/*.h
  ${CMAKE_SOURCE_DIR}/qt/*.cpp ${CMAKE_SOURCE_DIR}/qt/*.h)
add_library(zephyra_windows STATIC ${window_sources})
set_target_properties(zephyra_windows PROPERTIES AUTOMOC ON)
target_link_libraries(zephyra_windows PUBLIC zephyra_core Qt6::Widgets Qt6::DBus)

add_executable(zephyra ${CMAKE_SOURCE_DIR}/app/Zephyra.cpp)
target_link_libraries(zephyra PRIVATE zephyra_windows)
if(COMMAND zephyra_embed_version)
  zephyra_embed_version(zephyra)
endif()
