# Benchmarks print figures; they are built with the tests but not run by ctest.
file(GLOB MARROWTUNE_BENCH_FRAGMENTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/bench_*.cmake)
foreach(fragment ${MARROWTUNE_BENCH_FRAGMENTS})
  include(${fragment})
endforeach()
