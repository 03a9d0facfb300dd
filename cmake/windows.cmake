# Windows: the files the program needs beside it, copied into the build
# folder (so it runs from there, as on Linux) and installed as one portable
# folder; `marrowtune_windows_packages` makes the zip of that folder and the
# per-user installer (NSIS) from it.

# Qt, its plugins and the MinGW runtime.
set(marrowtune_runtime_dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(path "${path}" ABSOLUTE)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "The MinGW runtime ${dll} was not found")
  endif()
  list(APPEND marrowtune_runtime_dlls ${path})
endforeach()
set(marrowtune_plugins
  platforms Qt6::QWindowsIntegrationPlugin
  platforms Qt6::QOffscreenIntegrationPlugin
  styles Qt6::QWindowsVistaStylePlugin
  imageformats Qt6::QICOPlugin
  imageformats Qt6::QJpegPlugin)

set(marrowtune_copy_commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${marrowtune_runtime_dlls} ${PROJECT_BINARY_DIR})
install(FILES ${marrowtune_runtime_dlls} DESTINATION .)
while(marrowtune_plugins)
  list(POP_FRONT marrowtune_plugins folder plugin)
  list(APPEND marrowtune_copy_commands
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${plugin}> ${PROJECT_BINARY_DIR}/${folder})
  install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${folder})
endwhile()
add_custom_target(marrowtune_runtime ALL ${marrowtune_copy_commands} VERBATIM)

# The program, its audio checker with libav, the samples and the skin: a
# folder that runs wherever it is put.
install(TARGETS marrowtune RUNTIME DESTINATION .)
install(TARGETS marrowtune-probe LIBRARY DESTINATION .)
get_property(marrowtune_libav GLOBAL PROPERTY MARROWTUNE_LIBAV_DLLS)
install(FILES ${marrowtune_libav} DESTINATION .)
get_property(marrowtune_samples GLOBAL PROPERTY MARROWTUNE_SAMPLE_FILES)
install(FILES ${marrowtune_samples} DESTINATION Samples)
install(FILES ${PROJECT_SOURCE_DIR}/resources/x/o.cjs DESTINATION x)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/NOTICE.txt DESTINATION .)

# The zip holds one folder, marrowtune-<version>-win64; the installer installs
# the same files.
set(MARROWTUNE_WIN_NAME marrowtune-${PROJECT_VERSION}-win64)
set(marrowtune_stage ${PROJECT_BINARY_DIR}/stage)
get_property(MARROWTUNE_ICO GLOBAL PROPERTY MARROWTUNE_ICO)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/marrowtune.nsi.in ${PROJECT_BINARY_DIR}/marrowtune.nsi @ONLY)
find_program(MARROWTUNE_MAKENSIS makensis)
add_custom_target(marrowtune_windows_packages
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${marrowtune_stage} ${MARROWTUNE_WIN_NAME}.zip ${MARROWTUNE_WIN_NAME}-setup.exe
  COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${marrowtune_stage}/${MARROWTUNE_WIN_NAME} --strip
  COMMAND ${CMAKE_COMMAND} -DSTRIP=${CMAKE_STRIP} -DFOLDER=${marrowtune_stage}/${MARROWTUNE_WIN_NAME}
          -P ${PROJECT_SOURCE_DIR}/cmake/strip-dlls.cmake
  COMMAND ${CMAKE_COMMAND} -E chdir ${marrowtune_stage}
          ${CMAKE_COMMAND} -E tar cf ${PROJECT_BINARY_DIR}/${MARROWTUNE_WIN_NAME}.zip --format=zip ${MARROWTUNE_WIN_NAME}
  COMMAND ${MARROWTUNE_MAKENSIS} -V2 -NOCD ${PROJECT_BINARY_DIR}/marrowtune.nsi
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Making ${MARROWTUNE_WIN_NAME}.zip and ${MARROWTUNE_WIN_NAME}-setup.exe"
  VERBATIM)
add_dependencies(marrowtune_windows_packages marrowtune marrowtune-probe marrowtune_data marrowtune_runtime)
