vexbolt_test(level_tests level/level_test.cpp)
target_link_libraries(level_tests PRIVATE writer3ds)

# Needs an X display (skips without one): drawing read back from a hidden window.
vexbolt_test(level_draw_tests level/level_draw_test.cpp)
target_link_libraries(level_draw_tests PRIVATE writer3ds)
