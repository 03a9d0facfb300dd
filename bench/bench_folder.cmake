# Folder benchmark: bench_folder adds a generated tree of 20,000 files in 2,000
# folders through "Add All AAC File(s) In Folder" next to find(1) on the same
# tree, and appends 100,000 items to the job list. It prints its figures.
add_executable(bench_folder ${CMAKE_CURRENT_LIST_DIR}/folder_bench.cpp)
# The scripted dialogs answer the prompt and the picker; the test environment
# keeps the run away from the user's settings.
target_link_libraries(bench_folder PRIVATE marrowtune_testsupport marrowtune_window)
