# Start-up benchmark: bench_startup times a bare Qt window and Marrowtune's
# own start (startup_bare, startup_form) from process start to window shown.
add_executable(startup_bare ${CMAKE_CURRENT_LIST_DIR}/startup_bare.cpp ${CMAKE_CURRENT_LIST_DIR}/startup_probe.h)
target_link_libraries(startup_bare PRIVATE Qt6::Widgets)

# The same bare window linked like the program: shows what the libraries it
# links cost at start-up, apart from the program's own work.
add_executable(startup_bare_linked ${CMAKE_CURRENT_LIST_DIR}/startup_bare.cpp ${CMAKE_CURRENT_LIST_DIR}/startup_probe.h)
target_link_libraries(startup_bare_linked PRIVATE marrowtune_app marrowtune_window)
target_compile_definitions(startup_bare_linked PRIVATE STARTUP_LINK_PROGRAM)

add_executable(startup_form ${CMAKE_CURRENT_LIST_DIR}/startup_form.cpp ${CMAKE_CURRENT_LIST_DIR}/startup_probe.h)
target_link_libraries(startup_form PRIVATE marrowtune_app marrowtune_window)
target_compile_definitions(startup_form PRIVATE MARROWTUNE_BUILD_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(startup_form marrowtune_data)

add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
target_link_libraries(bench_startup PRIVATE Qt6::Core)
target_compile_definitions(bench_startup PRIVATE
  STARTUP_BARE="$<TARGET_FILE:startup_bare>"
  STARTUP_BARE_LINKED="$<TARGET_FILE:startup_bare_linked>"
  STARTUP_FORM="$<TARGET_FILE:startup_form>")
add_dependencies(bench_startup startup_bare startup_bare_linked startup_form)
