vexbolt_bench(net_bench net/net_bench.cpp)
vexbolt_bench(discovery_bench net/discovery_bench.cpp)
