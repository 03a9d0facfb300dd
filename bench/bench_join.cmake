# Join benchmark: bench_join joins generated inputs through the join engine
# and runs the same encoder command directly, and prints both wall times.
add_executable(bench_join ${CMAKE_CURRENT_LIST_DIR}/join_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/parallel_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parallel_bench.h)
target_link_libraries(bench_join PRIVATE marrowtune_testsupport marrowtune_join)
