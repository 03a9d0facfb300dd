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

# The window's look under fonts and screens of the test's own: fontconfig
# set-ups of DejaVu alone (as a plain Debian has) and with Liberation (as
# the package brings), and a laptop's screen at its own scale and at twice
# it. Each run names the family the window's text should come out in.
if(TARGET tst_look)
  add_dependencies(tst_look marrowtune_data)
  set(look_dir ${CMAKE_CURRENT_SOURCE_DIR}/look)
  foreach(fonts dejavu liberation)
    set(cache ${CMAKE_CURRENT_BINARY_DIR}/look-fonts-cache-${fonts})
    configure_file(${look_dir}/fonts-${fonts}.conf.in ${CMAKE_CURRENT_BINARY_DIR}/look-fonts-${fonts}.conf @ONLY)
  endforeach()
  set(laptop "QT_QPA_PLATFORM=offscreen:configfile=${look_dir}/laptop-screen.json")
  set(dejavu "FONTCONFIG_FILE=${CMAKE_CURRENT_BINARY_DIR}/look-fonts-dejavu.conf" "MARROWTUNE_TEST_FONT_FAMILY=DejaVu Sans")
  set(liberation "FONTCONFIG_FILE=${CMAKE_CURRENT_BINARY_DIR}/look-fonts-liberation.conf"
    "MARROWTUNE_TEST_FONT_FAMILY=Liberation Sans")
  set_tests_properties(tst_look PROPERTIES ENVIRONMENT "${laptop};${dejavu}")
  add_test(NAME tst_look_liberation COMMAND tst_look)
  add_test(NAME tst_look_twice_the_scale COMMAND tst_look)
  set_tests_properties(tst_look_liberation PROPERTIES ENVIRONMENT "${laptop};${liberation}")
  set_tests_properties(tst_look_twice_the_scale PROPERTIES ENVIRONMENT "${laptop};${dejavu};QT_SCALE_FACTOR=2")
  set_tests_properties(tst_look_liberation tst_look_twice_the_scale PROPERTIES
    TIMEOUT ${marrowtune_test_timeout} LABELS integration)
endif()
