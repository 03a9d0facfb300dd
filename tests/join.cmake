# The join's tests share fixtures that make real AAC files with ffmpeg.
add_library(marrowtune_joinfixtures OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/join/JoinFixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join/JoinFixtures.h)
target_include_directories(marrowtune_joinfixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(marrowtune_joinfixtures PUBLIC Qt6::Core)

foreach(test tst_shellandwait tst_provision tst_join tst_joincli tst_formats tst_temporaryoutput)
  if(TARGET ${test})
    target_link_libraries(${test} PRIVATE marrowtune_joinfixtures)
  endif()
endforeach()

# The command-line tests run the real program.
if(TARGET tst_joincli)
  add_dependencies(tst_joincli marrowtune)
  target_compile_definitions(tst_joincli PRIVATE MARROWTUNE_EXE="$<TARGET_FILE:marrowtune>")
endif()
