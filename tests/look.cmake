# The sample, install and load tests read the build tree (Samples, install
# rules) and drive cmake --install.
foreach(test tst_samples tst_install tst_load)
  if(TARGET ${test})
    target_compile_definitions(${test} PRIVATE
      MARROWTUNE_BUILD_DIR="${marrowtune_wine_drive}${PROJECT_BINARY_DIR}"
      MARROWTUNE_CMAKE_COMMAND="${CMAKE_COMMAND}")
    add_dependencies(${test} marrowtune_data)
  endif()
endforeach()
if(TARGET tst_install)
  add_dependencies(tst_install marrowtune)
  # It joins generated tones with the installed program.
  target_link_libraries(tst_install PRIVATE marrowtune_joinfixtures)
endif()
