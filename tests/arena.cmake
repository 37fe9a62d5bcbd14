# The arena compiler: its faults and a small plan read back through the game's 3DS reader.
vexbolt_test(arena_tests arena/arena_test.cpp)
add_dependencies(arena_tests vexbolt-arena)
target_compile_definitions(arena_tests PRIVATE VEXBOLT_ARENA_TOOL="$<TARGET_FILE:vexbolt-arena>")
