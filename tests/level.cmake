vexbolt_test(level_tests level/level_test.cpp)
target_link_libraries(level_tests PRIVATE writer3ds)
