# Time per simulated frame of a match (no drawing), with the sample arena and more robots.
vexbolt_bench(gameplay_bench ${CMAKE_CURRENT_SOURCE_DIR}/gameplay/frame_bench.cpp)
