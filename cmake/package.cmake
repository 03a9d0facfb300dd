# A Debian package of the installed tree: `cpack -G DEB` in the build folder
# makes marrowtune_<version>_<arch>.deb for prefix /usr.
set(CPACK_PACKAGE_NAME marrowtune)
set(CPACK_PACKAGE_VENDOR Quillmere)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The first line of the description, then the long text.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Join audio files into one AAC, M4A or M4B audiobook")
set(CPACK_PACKAGE_DESCRIPTION
  "Marrowtune joins several audio files, in the order of a list, into one AAC
file (joined.aac), AAC in MP4 (joined.m4a) or an audiobook with a chapter per
file (joined.m4b). When the files are AAC of one form (.aac, .m4a, .m4b,
.mp4) their audio is copied without re-encoding, so nothing is lost and an
hour takes well under a second; other audio is re-encoded with FFmpeg. Every
input and the result are checked, and an earlier output is replaced only when
the user says so. Files come from a file dialog, from a whole folder tree, or
dragged from the file manager; the list shows each file's length and the
total. Its command line, marrowtune --join, joins without opening a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Must match the newest entry of packaging/changelog.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillmere <${MARROWTUNE_SUPPORT_ADDRESS}>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(MARROWTUNE_HOME_PAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MARROWTUNE_HOME_PAGE})
endif()

# The window's text is drawn in Arial's measures, which Liberation Sans has
# (a plain Debian's DejaVu is wider), so the package brings it.
# The package names every library once: one run of dpkg-shlibdeps over the
# program, its libav module and the ffmpeg executable the program carries
# inside itself (shlibdeps of the installed files alone would not see that
# one), each package with the highest version any of them needs. It runs when
# cpack does, once the binaries are built. ffmpeg itself brings its copyright.
find_program(MARROWTUNE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(MARROWTUNE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(MARROWTUNE_SHLIBDEPS_EXECUTABLES $<TARGET_FILE:marrowtune> $<TARGET_FILE:marrowtune-probe>)
  if(MARROWTUNE_FFMPEG)
    list(APPEND MARROWTUNE_SHLIBDEPS_EXECUTABLES ${MARROWTUNE_FFMPEG})
  endif()
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/MarrowtuneCPackDepends.cmake CONTENT
"# Made by cmake/package.cmake: the package's Depends, found when cpack runs.
set(_executables \"$<JOIN:${MARROWTUNE_SHLIBDEPS_EXECUTABLES},;>\")
set(_args)
foreach(_exe IN LISTS _executables)
  list(APPEND _args -e \${_exe})
endforeach()
# dpkg-shlibdeps wants to run in a source tree with debian/control.
set(_dir ${CMAKE_CURRENT_BINARY_DIR}/shlibdeps)
file(WRITE \${_dir}/debian/control \"Source: marrowtune\\n\\nPackage: marrowtune\\nArchitecture: any\\n\")
execute_process(COMMAND ${MARROWTUNE_DPKG_SHLIBDEPS} -O \${_args}
  WORKING_DIRECTORY \${_dir} OUTPUT_VARIABLE _deps ERROR_VARIABLE _error RESULT_VARIABLE _rc
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _rc EQUAL 0 OR NOT _deps MATCHES \"^shlibs:Depends=(.+)$\")
  message(FATAL_ERROR \"The package's library dependencies cannot be found: \${_error}\")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS \"ffmpeg, fonts-liberation2, \${CMAKE_MATCH_1}\")
")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/MarrowtuneCPackDepends.cmake)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, fonts-liberation2")
endif()

include(CPack)
