# A Debian package of the installed tree: `cpack -G DEB` in the build folder
# makes marrowtune_<version>_<arch>.deb for prefix /usr.
set(CPACK_PACKAGE_NAME marrowtune)
set(CPACK_PACKAGE_VENDOR Quillmere)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The first line of the description, then the long text.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Join several AAC audio files into one")
set(CPACK_PACKAGE_DESCRIPTION
  "Marrowtune joins several AAC audio files into one file, joined.aac. Build an
ordered list of files, choose an output folder and press Start Joining;
FFmpeg does the encoding. Files come from a file dialog, from a whole folder
tree, or dragged from the file manager. Three short spoken sample clips come
with the program, to try it at once. Its command line, marrowtune --join,
joins without opening a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Must match the newest entry of packaging/changelog.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillmere <${MARROWTUNE_SUPPORT_ADDRESS}>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(MARROWTUNE_HOME_PAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MARROWTUNE_HOME_PAGE})
endif()

# shlibdeps sees only the installed files, not the ffmpeg executable the
# program carries inside itself. That needs the FFmpeg libraries it was linked
# with, so their packages are named here; ffmpeg itself brings its copyright.
set(MARROWTUNE_DEB_DEPENDS ffmpeg)
find_program(MARROWTUNE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(MARROWTUNE_FFMPEG AND MARROWTUNE_DPKG_SHLIBDEPS)
  # dpkg-shlibdeps wants to run in a source tree with debian/control.
  set(_marrowtune_shlib_dir ${CMAKE_CURRENT_BINARY_DIR}/shlibdeps-ffmpeg)
  file(WRITE ${_marrowtune_shlib_dir}/debian/control "Source: marrowtune\n\nPackage: marrowtune\nArchitecture: any\n")
  execute_process(COMMAND ${MARROWTUNE_DPKG_SHLIBDEPS} -O -e ${MARROWTUNE_FFMPEG}
    WORKING_DIRECTORY ${_marrowtune_shlib_dir}
    OUTPUT_VARIABLE _marrowtune_ffmpeg_deps ERROR_VARIABLE _marrowtune_shlib_error
    RESULT_VARIABLE _marrowtune_shlib_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_marrowtune_shlib_rc EQUAL 0 AND _marrowtune_ffmpeg_deps MATCHES "^shlibs:Depends=(.+)$")
    string(APPEND MARROWTUNE_DEB_DEPENDS ", ${CMAKE_MATCH_1}")
  else()
    message(STATUS "No library dependencies of ${MARROWTUNE_FFMPEG} for the package: ${_marrowtune_shlib_error}")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS ${MARROWTUNE_DEB_DEPENDS})

include(CPack)
