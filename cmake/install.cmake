# Installation for a Linux desktop: the program in bin/, its data folder
# <datadir>/marrowtune (Samples and the skin), the desktop entry, AppStream
# metadata and the icon in the hicolor theme.
set(MARROWTUNE_APP_ID org.quillmere.Marrowtune)
set(MARROWTUNE_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/marrowtune)

install(TARGETS marrowtune RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS marrowtune-probe LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/marrowtune)

get_property(marrowtune_samples GLOBAL PROPERTY MARROWTUNE_SAMPLE_FILES)
install(FILES ${marrowtune_samples} DESTINATION ${MARROWTUNE_INSTALL_DATA}/Samples)
install(FILES ${PROJECT_SOURCE_DIR}/resources/x/o.cjs DESTINATION ${MARROWTUNE_INSTALL_DATA}/x)

install(FILES ${PROJECT_SOURCE_DIR}/resources/${MARROWTUNE_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The screenshots the software centres show are those of the README, where
# they are published.
configure_file(${PROJECT_SOURCE_DIR}/resources/${MARROWTUNE_APP_ID}.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/${MARROWTUNE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${MARROWTUNE_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

get_property(marrowtune_icons GLOBAL PROPERTY MARROWTUNE_ICON_FILES)
foreach(png ${marrowtune_icons})
  string(REGEX MATCH "[0-9]+\\.png$" size_png ${png})
  string(REPLACE ".png" "" size ${size_png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${MARROWTUNE_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/marrowtune.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${MARROWTUNE_APP_ID}.svg)

# The license, the change log and the manual page, where Debian's tools look
# for them: the last two compressed, without a time stamp, so rebuilds give
# the same bytes.
set(marrowtune_packaging_dir ${PROJECT_BINARY_DIR}/packaging)
set(marrowtune_changelog_gz ${marrowtune_packaging_dir}/changelog.Debian.gz)
set(marrowtune_manual_gz ${marrowtune_packaging_dir}/marrowtune.1.gz)
set(marrowtune_gz_sources changelog marrowtune.1)
set(marrowtune_gz_outputs ${marrowtune_changelog_gz} ${marrowtune_manual_gz})
foreach(source gz IN ZIP_LISTS marrowtune_gz_sources marrowtune_gz_outputs)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${marrowtune_packaging_dir}
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/${source} > ${gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${source}
    VERBATIM)
endforeach()
add_custom_target(marrowtune_packaging_docs ALL DEPENDS ${marrowtune_gz_outputs})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${marrowtune_changelog_gz}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/marrowtune)
install(FILES ${marrowtune_manual_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
