# Shelf benchmark: bench_shelf makes a shelf of books with --books and the
# same books one by one with --join, and a shelf of many tiny books, and
# prints times and peak memory.
add_executable(bench_shelf ${CMAKE_CURRENT_LIST_DIR}/shelf_bench.cpp)
target_link_libraries(bench_shelf PRIVATE Qt6::Core)
target_compile_definitions(bench_shelf PRIVATE MARROWTUNE_EXE="$<TARGET_FILE:marrowtune>")
add_dependencies(bench_shelf marrowtune)
