# The arena compiler: its faults, a small plan read back through the game's 3DS reader, and the
# versus arenas' plans read by its parser.
vexbolt_test(arena_tests arena/arena_test.cpp ${CMAKE_SOURCE_DIR}/tools/arena/arena_source.cpp)
add_dependencies(arena_tests vexbolt-arena)
target_compile_definitions(arena_tests PRIVATE VEXBOLT_ARENA_TOOL="$<TARGET_FILE:vexbolt-arena>")
