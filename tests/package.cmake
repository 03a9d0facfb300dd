# The Debian package: cpack makes it from the install rules in a temporary
# folder, and dpkg-deb shows what it holds and depends on.
if(MARROWTUNE_SANITIZE)
  # Nobody installs a sanitizer build; its package would only restate the
  # check of the normal build at the cost of a stripped copy of it.
  add_test(NAME tst_package COMMAND ${CMAKE_COMMAND} -E echo
    "SKIPPED: the package is checked in the normal build, not the sanitizer build")
  set_tests_properties(tst_package PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:" LABELS integration)
else()
  add_test(NAME tst_package COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-deb-contents.sh
    ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${CMAKE_INSTALL_LIBDIR})
  set_tests_properties(tst_package PROPERTIES TIMEOUT 600 LABELS integration)
endif()
