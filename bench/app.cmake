# Frames per second of the real game in its window (menu and match), frame update time in the
# match and peak memory. Run by tools/bench.sh in the run folder under an X display.
vexbolt_bench(frame_rate_bench ${CMAKE_CURRENT_SOURCE_DIR}/app/frame_rate_bench.cpp)
# The cost of saving the match's state, putting it back and one tick, on the sample arena.
vexbolt_bench(match_state_bench ${CMAKE_CURRENT_SOURCE_DIR}/app/match_state_bench.cpp)

# Preloaded into the game by tools/bench.sh to time its first shown frame.
add_library(first_frame_probe MODULE EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/app/first_frame_probe.cpp)
target_link_libraries(first_frame_probe PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(bench first_frame_probe)

# The floors that start-up and memory are judged against: the bare window, and the menu floor
# (audio device, a full-window picture, a lit and textured model).
add_executable(bare_window EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/app/bare_window.cpp)
target_link_libraries(bare_window PRIVATE OpenGL::GL GLUT::GLUT)
add_executable(menu_floor EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/app/menu_floor.cpp)
target_link_libraries(menu_floor PRIVATE OpenGL::GL OpenGL::GLU GLUT::GLUT PkgConfig::OPENAL)
add_dependencies(bench bare_window menu_floor)
