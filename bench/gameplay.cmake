# Time per simulated frame of a match (no drawing), with the sample arena and more robots.
vexbolt_bench(gameplay_bench ${CMAKE_CURRENT_SOURCE_DIR}/gameplay/frame_bench.cpp)
# What three bots add to a tick on the arenas named, and a long match of bots looking for one stuck.
vexbolt_bench(bot_bench ${CMAKE_CURRENT_SOURCE_DIR}/gameplay/bot_bench.cpp)
