vexbolt_bench(net_bench net/net_bench.cpp)
