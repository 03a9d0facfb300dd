# The program's own data: the window icon (rendered from its SVG source into
# Qt resources), the spoken sample clips in <build>/Samples and the skin in
# <build>/x/o.cjs, so the build tree is a complete application folder.

set(MARROWTUNE_RESOURCE_DIR ${PROJECT_SOURCE_DIR}/resources)

# --- Icon ------------------------------------------------------------------
find_package(Qt6 REQUIRED COMPONENTS Svg)
add_executable(marrowtune_render_icon ${MARROWTUNE_RESOURCE_DIR}/RenderIcon.cpp)
target_link_libraries(marrowtune_render_icon PRIVATE Qt6::Gui Qt6::Svg)

set(MARROWTUNE_ICON_SVG ${MARROWTUNE_RESOURCE_DIR}/marrowtune.svg)
set(MARROWTUNE_ICON_DIR ${PROJECT_BINARY_DIR}/icons)
set(MARROWTUNE_ICON_SIZES 32 48 128 256)
set(icon_pngs)
set(icon_pixels)
foreach(size ${MARROWTUNE_ICON_SIZES})
  set(png ${MARROWTUNE_ICON_DIR}/marrowtune-${size}.png)
  set(rgba ${MARROWTUNE_ICON_DIR}/marrowtune-${size}.rgba)
  add_custom_command(OUTPUT ${png} ${rgba}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MARROWTUNE_ICON_DIR}
    # The helper may be a sanitizer build; Qt's one-time allocations are no leaks.
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:marrowtune_render_icon> ${MARROWTUNE_ICON_SVG} ${size} ${png} ${rgba}
    DEPENDS marrowtune_render_icon ${MARROWTUNE_ICON_SVG}
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
  list(APPEND icon_pngs ${png})
  list(APPEND icon_pixels ${rgba})
endforeach()
# Uncompressed, so the program uses the pixels where they lie.
qt_add_resources(marrowtune_core marrowtune_icons
  PREFIX /marrowtune/icons
  BASE ${MARROWTUNE_ICON_DIR}
  OPTIONS --no-compress
  FILES ${icon_pixels})
# The PNGs are installed for the desktop.
add_custom_target(marrowtune_icon_pngs ALL DEPENDS ${icon_pngs})

# --- Where an installed program finds its data ------------------------------
file(RELATIVE_PATH MARROWTUNE_DATA_FROM_BIN
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/marrowtune)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/app/AppPaths.cpp PROPERTIES
  COMPILE_DEFINITIONS "MARROWTUNE_DATA_FROM_BIN=\"${MARROWTUNE_DATA_FROM_BIN}\"")

# --- Skin ------------------------------------------------------------------
set(MARROWTUNE_SKIN ${PROJECT_BINARY_DIR}/x/o.cjs)
add_custom_command(OUTPUT ${MARROWTUNE_SKIN}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MARROWTUNE_RESOURCE_DIR}/x/o.cjs ${MARROWTUNE_SKIN}
  DEPENDS ${MARROWTUNE_RESOURCE_DIR}/x/o.cjs
  VERBATIM)

# --- Sample clips: spoken words, so a join of them can be checked by ear -----
find_program(MARROWTUNE_ESPEAK espeak-ng)
find_program(MARROWTUNE_FFMPEG ffmpeg)
set(MARROWTUNE_SAMPLE_DIR ${PROJECT_BINARY_DIR}/Samples)
set(sample_files)
if(MARROWTUNE_ESPEAK AND MARROWTUNE_FFMPEG)
  set(number 0)
  foreach(word one two three)
    math(EXPR number "${number} + 1")
    set(wav ${CMAKE_CURRENT_BINARY_DIR}/samples/${word}.wav)
    set(aac "${MARROWTUNE_SAMPLE_DIR}/Sample ${number} - ${word}.aac")
    add_custom_command(OUTPUT ${aac}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${MARROWTUNE_SAMPLE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/samples
      COMMAND ${MARROWTUNE_ESPEAK} -v en -s 140 -w ${wav} ${word}
      COMMAND ${MARROWTUNE_FFMPEG} -nostdin -hide_banner -loglevel error -y -i ${wav}
              -ar 44100 -ac 1 -c:a aac -b:a 64k -fflags +bitexact -flags:a +bitexact ${aac}
      COMMENT "Speaking sample clip \"${word}\""
      VERBATIM)
    list(APPEND sample_files ${aac})
  endforeach()
else()
  message(WARNING "espeak-ng or ffmpeg not found: the sample clips are not built")
endif()
set_property(GLOBAL PROPERTY MARROWTUNE_SAMPLE_FILES ${sample_files})
set_property(GLOBAL PROPERTY MARROWTUNE_ICON_FILES ${icon_pngs})

add_custom_target(marrowtune_data ALL DEPENDS ${MARROWTUNE_SKIN} ${sample_files})
# The executable is defined after this file is read.
cmake_language(DEFER CALL add_dependencies marrowtune marrowtune_data)
