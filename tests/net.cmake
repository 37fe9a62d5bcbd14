vexbolt_test(net_tests net/protocol_test.cpp)
