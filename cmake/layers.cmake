# zephyra_layer(NAME [BELOW lower...] [EXCEPT file...]): the folder NAME as the static library
# zephyra_NAME (a folder inside another, such as platform/net, as zephyra_platform_net), linking
# the layers it names below it. Its sources (all of the folder's .cpp files
# but the EXCEPT ones, such as a program's main) see only their own folder and the folders below:
# the include root of a layer is a folder of links to exactly those, so an include that runs back
# up a layer does not build. Layers are declared bottom-up; the windows, qt/ and cli/ are layers
# too, above the core.
function(zephyra_layer name)
  cmake_parse_arguments(arg "" "" "BELOW;EXCEPT" ${ARGN})
  set(sees ${name})
  foreach(lower IN LISTS arg_BELOW)
    get_property(lower_sees GLOBAL PROPERTY ZEPHYRA_LAYER_SEES_${lower})
    if(NOT lower_sees)
      message(FATAL_ERROR "layer ${name}: ${lower} must be declared before it")
    endif()
    list(APPEND sees ${lower_sees})
  endforeach()
  list(REMOVE_DUPLICATES sees)
  set_property(GLOBAL PROPERTY ZEPHYRA_LAYER_SEES_${name} ${sees})

  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS sees)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  foreach(left_out IN LISTS arg_EXCEPT)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${name}/${left_out})
  endforeach()
  string(REPLACE "/" "_" target ${name})
  add_library(zephyra_${target} STATIC ${sources})
  target_include_directories(zephyra_${target} PUBLIC ${root})
  list(TRANSFORM arg_BELOW REPLACE "/" "_")
  list(TRANSFORM arg_BELOW PREPEND zephyra_)
  target_link_libraries(zephyra_${target} PUBLIC ${arg_BELOW})
endfunction()

# zephyra_layer_group(NAME PARTS layer...): the layers PARTS, declared before, seen together as
# the one layer NAME by the layers above it.
function(zephyra_layer_group name)
  cmake_parse_arguments(arg "" "" "PARTS" ${ARGN})
  set(sees)
  foreach(part IN LISTS arg_PARTS)
    get_property(part_sees GLOBAL PROPERTY ZEPHYRA_LAYER_SEES_${part})
    list(APPEND sees ${part_sees})
  endforeach()
  list(REMOVE_DUPLICATES sees)
  set_property(GLOBAL PROPERTY ZEPHYRA_LAYER_SEES_${name} ${sees})
  list(TRANSFORM arg_PARTS REPLACE "/" "_")
  list(TRANSFORM arg_PARTS PREPEND zephyra_)
  add_library(zephyra_${name} INTERFACE)
  target_link_libraries(zephyra_${name} INTERFACE ${arg_PARTS})
endfunction()
