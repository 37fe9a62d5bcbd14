vexbolt_test(net_tests net/lockstep_test.cpp net/protocol_test.cpp net/session_test.cpp)
# Two and more game processes on one display over loopback.
vexbolt_e2e(net_lobby net_lobby.sh)
vexbolt_e2e(net_leave net_leave.sh)
vexbolt_e2e(net_match net_match.sh)
vexbolt_e2e(net_lossy net_lossy.sh)
# A turn of many whole turns at the highest mouse sensitivity keeps both sides in step.
vexbolt_e2e(net_fast_turn net_fast_turn.sh)
