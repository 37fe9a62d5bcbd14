vexbolt_test(net_tests net/lockstep_test.cpp net/protocol_test.cpp net/session_test.cpp net/session_news_test.cpp
           net/desync_report_test.cpp net/arena_transfer_test.cpp)
target_link_libraries(net_tests PRIVATE writer3ds)
# Two and more game processes on one display over loopback.
vexbolt_e2e(net_lobby net_lobby.sh)
vexbolt_e2e(net_leave net_leave.sh)
vexbolt_e2e(net_match net_match.sh)
vexbolt_e2e(net_lossy net_lossy.sh)
vexbolt_e2e(net_handshake net_handshake.sh)
vexbolt_e2e(net_signals net_signals.sh)
vexbolt_e2e(net_blackout net_blackout.sh)
vexbolt_e2e(net_blackout_drop net_blackout_drop.sh)
vexbolt_e2e(net_starve net_starve.sh)
vexbolt_e2e(net_stranded net_stranded.sh)
vexbolt_e2e(net_desync net_desync.sh)
vexbolt_e2e(net_arena net_arena.sh)
# A turn of many whole turns at the highest mouse sensitivity keeps both sides in step.
vexbolt_e2e(net_fast_turn net_fast_turn.sh)
