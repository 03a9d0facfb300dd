# The join's tests share fixtures that make real AAC files with ffmpeg.
add_library(marrowtune_joinfixtures OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/join/JoinFixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join/JoinFixtures.h
  ${CMAKE_CURRENT_LIST_DIR}/join/CommandLineRun.h
  ${CMAKE_CURRENT_LIST_DIR}/join/ProgramRun.h)
# What asks the system itself (processes, groups, FIFOs, unchangeable files),
# one file per platform.
if(WIN32)
  target_sources(marrowtune_joinfixtures PRIVATE ${CMAKE_CURRENT_LIST_DIR}/join/JoinFixturesWin.cpp)
else()
  target_sources(marrowtune_joinfixtures PRIVATE ${CMAKE_CURRENT_LIST_DIR}/join/JoinFixturesPosix.cpp)
endif()
target_include_directories(marrowtune_joinfixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(marrowtune_joinfixtures PUBLIC Qt6::Core)

foreach(test tst_book tst_shellandwait tst_provision tst_join tst_segments tst_joincli tst_formats tst_temporaryoutput tst_hostile
    tst_outputfolder tst_shelf tst_silences tst_bookchapters tst_chapterdialog)
  if(TARGET ${test})
    target_link_libraries(${test} PRIVATE marrowtune_joinfixtures)
  endif()
endforeach()

# The command-line tests run the real program.
foreach(test tst_joincli tst_hostile tst_shelf)
  if(TARGET ${test})
    add_dependencies(${test} marrowtune)
    target_compile_definitions(${test} PRIVATE MARROWTUNE_EXE="${marrowtune_wine_drive}$<TARGET_FILE:marrowtune>")
  endif()
endforeach()

# Windows has no shell for the launcher's test scripts: a small program of
# the test's own stands in for them.
if(WIN32 AND TARGET tst_shellandwait)
  add_executable(marrowtune_launcher_helper ${CMAKE_CURRENT_LIST_DIR}/join/LauncherHelper.cpp)
  target_link_options(marrowtune_launcher_helper PRIVATE -municode)
  set_target_properties(marrowtune_launcher_helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${marrowtune_test_output})
  add_dependencies(tst_shellandwait marrowtune_launcher_helper)
  target_compile_definitions(tst_shellandwait PRIVATE
    MARROWTUNE_LAUNCHER_HELPER="${marrowtune_wine_drive}$<TARGET_FILE:marrowtune_launcher_helper>")
endif()
