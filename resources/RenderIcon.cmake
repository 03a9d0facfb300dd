# The build-time icon helper, in the project's build and in the build
# machine's tools of a cross build (resources/host).
find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
add_executable(marrowtune_render_icon ${CMAKE_CURRENT_LIST_DIR}/RenderIcon.cpp)
target_link_libraries(marrowtune_render_icon PRIVATE Qt6::Gui Qt6::Svg)
