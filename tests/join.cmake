# The join's tests share fixtures that make real AAC files with ffmpeg.
add_library(marrowtune_joinfixtures OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/join/JoinFixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join/JoinFixtures.h
  ${CMAKE_CURRENT_LIST_DIR}/join/ProgramRun.h)
target_include_directories(marrowtune_joinfixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(marrowtune_joinfixtures PUBLIC Qt6::Core)

foreach(test tst_book tst_shellandwait tst_provision tst_join tst_segments tst_joincli tst_formats tst_temporaryoutput tst_hostile)
  if(TARGET ${test})
    target_link_libraries(${test} PRIVATE marrowtune_joinfixtures)
  endif()
endforeach()

# The command-line tests run the real program.
foreach(test tst_joincli tst_hostile)
  if(TARGET ${test})
    add_dependencies(${test} marrowtune)
    target_compile_definitions(${test} PRIVATE MARROWTUNE_EXE="$<TARGET_FILE:marrowtune>")
  endif()
endforeach()
