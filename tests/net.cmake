vexbolt_test(net_tests net/lockstep_test.cpp net/protocol_test.cpp net/session_test.cpp)
