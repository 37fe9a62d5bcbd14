# Frames per second of the real game in its window (menu and match), frame update time in the
# match and peak memory. Run by tools/bench.sh in the run folder under an X display.
vexbolt_bench(frame_rate_bench ${CMAKE_CURRENT_SOURCE_DIR}/app/frame_rate_bench.cpp)
