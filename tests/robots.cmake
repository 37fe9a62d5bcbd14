vexbolt_test(robots_tests robots/robot_test.cpp robots/robot_behaviour_test.cpp)
