# zephyra_add_subfolders(): adds every folder beside the calling CMakeLists.txt that has one of its
# own, so areas of tests and benchmarks come and go without editing their parent.
function(zephyra_add_subfolders)
  file(GLOB areas LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(area ${areas})
    if(IS_DIRECTORY ${area} AND EXISTS ${area}/CMakeLists.txt)
      add_subdirectory(${area})
    endif()
  endforeach()
endfunction()
