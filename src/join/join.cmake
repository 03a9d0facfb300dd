# The join: libav for checking inputs and the output in-process, and the
# encoder tool (the system's ffmpeg) carried inside the program as a Qt
# resource, in the slot of the target's address width.

find_package(PkgConfig REQUIRED)
pkg_check_modules(MARROWTUNE_LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
# libav lives in a module loaded on first use, so starting the window does not
# pay for loading the libav libraries.
add_library(marrowtune-probe MODULE ${CMAKE_CURRENT_SOURCE_DIR}/join/probe/AudioProbe.cpp)
target_include_directories(marrowtune-probe PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(marrowtune-probe PRIVATE Qt6::Core PkgConfig::MARROWTUNE_LIBAV)
set_target_properties(marrowtune-probe PROPERTIES
  PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR} CXX_VISIBILITY_PRESET hidden)
file(RELATIVE_PATH _marrowtune_probe_reldir ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/marrowtune)
target_compile_definitions(marrowtune_core PRIVATE MARROWTUNE_PROBE_RELDIR="${_marrowtune_probe_reldir}")
add_dependencies(marrowtune_core marrowtune-probe)

find_program(MARROWTUNE_FFMPEG ffmpeg DOC "The ffmpeg executable carried inside the program")

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_marrowtune_slot 64)
else()
  set(_marrowtune_slot 32)
endif()

if(MARROWTUNE_FFMPEG)
  # The slot holds the tool and the name of its AAC encoder: "libvo_aacenc"
  # when this build offers it, the native "aac" otherwise.
  set(_marrowtune_slot_dir ${CMAKE_CURRENT_BINARY_DIR}/encoder/${_marrowtune_slot})
  # The tool keeps the name it gets in the temporary folder.
  if(WIN32)
    set(_marrowtune_tool ffmpeg.exe)
  else()
    set(_marrowtune_tool ffmpeg)
  endif()
  configure_file(${MARROWTUNE_FFMPEG} ${_marrowtune_slot_dir}/${_marrowtune_tool} COPYONLY)
  execute_process(COMMAND ${MARROWTUNE_FFMPEG} -hide_banner -encoders
                  OUTPUT_VARIABLE _marrowtune_encoders ERROR_QUIET RESULT_VARIABLE _marrowtune_rc)
  set(_marrowtune_aac aac)
  if(_marrowtune_rc EQUAL 0 AND _marrowtune_encoders MATCHES " libvo_aacenc ")
    set(_marrowtune_aac libvo_aacenc)
  endif()
  file(CONFIGURE OUTPUT ${_marrowtune_slot_dir}/encoder.txt CONTENT "${_marrowtune_aac}")
  qt_add_resources(marrowtune_core marrowtune_encoder
    PREFIX /encoder
    BASE ${CMAKE_CURRENT_BINARY_DIR}/encoder
    FILES ${_marrowtune_slot_dir}/${_marrowtune_tool} ${_marrowtune_slot_dir}/encoder.txt)
  message(STATUS "Marrowtune carries ${MARROWTUNE_FFMPEG} in slot ${_marrowtune_slot} (encoder ${_marrowtune_aac})")
else()
  message(WARNING "ffmpeg not found: the program will carry no encoder and cannot join")
endif()
