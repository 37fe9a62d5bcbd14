# The generated run folder, read back through the game's own loaders, and the generator's
# determinism.
vexbolt_test(content_tests content/content_test.cpp)
add_dependencies(content_tests vexbolt-content run_folder vexbolt-arena)
target_link_libraries(content_tests PRIVATE PkgConfig::SNDFILE)
target_compile_definitions(content_tests PRIVATE VEXBOLT_CONTENT_TOOL="$<TARGET_FILE:vexbolt-content>"
                           VEXBOLT_ARENA_TOOL="$<TARGET_FILE:vexbolt-arena>")
