# Frames per second of the real game in its window (menu and match), frame update time in the
# match and peak memory. Run by tools/bench.sh in the run folder under an X display.
vexbolt_bench(frame_rate_bench ${CMAKE_CURRENT_SOURCE_DIR}/app/frame_rate_bench.cpp)

# Preloaded into the game by tools/bench.sh to time its first shown frame.
add_library(first_frame_probe MODULE EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/app/first_frame_probe.cpp)
target_link_libraries(first_frame_probe PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(bench first_frame_probe)

# The bare window that start-up and memory are judged against.
add_executable(bare_window EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/app/bare_window.cpp)
target_link_libraries(bare_window PRIVATE OpenGL::GL GLUT::GLUT)
add_dependencies(bench bare_window)
