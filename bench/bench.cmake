# Benchmarks print figures; they are built with the tests but not run by ctest.
include(${CMAKE_CURRENT_LIST_DIR}/bench_folder.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/bench_join.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/bench_startup.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/bench_shelf.cmake)
