vexbolt_test(net_tests net/lockstep_test.cpp net/protocol_test.cpp net/session_test.cpp net/session_news_test.cpp
           net/desync_report_test.cpp net/discovery_test.cpp net/play_together_test.cpp
           net/versus_rules_test.cpp
           net/arena_transfer_test.cpp net/invite_code_test.cpp net/portmap_test.cpp)
target_link_libraries(net_tests PRIVATE writer3ds)
# Two and more game processes on one display over loopback.
vexbolt_e2e(net_lobby net_lobby.sh)
# A host and two guests: every lobby lists all three and the rules the host set with its rows.
vexbolt_e2e(net_roster net_roster.sh)
vexbolt_e2e(net_menu net_menu.sh)
vexbolt_e2e(menu_pointer menu_pointer.sh)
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
# A host and three guests play a match to one hash; a fifth guest is refused.
vexbolt_e2e(net_four net_four.sh)
# In a match of four, a blackout of one guest's link heals; a guest killed is let go, the rest play on.
vexbolt_e2e(net_four_faults net_four_faults.sh)
# Three players find a host in their menus' lists and join it with Down and Enter.
vexbolt_e2e(net_discover net_discover.sh)
# A neighbour's 1,000 forged games: the list keeps its bound and its fixed rows are reached with keys.
vexbolt_e2e(net_discover_flood net_discover_flood.sh)
# Four games drawing at once: two processors each.
set_tests_properties(e2e.net_four e2e.net_four_faults e2e.net_discover e2e.net_arena PROPERTIES PROCESSORS 2)
# A versus match ends at its score limit when the host's bomb kills the guest.
vexbolt_e2e(net_versus net_versus.sh)
# A hosted match whose free places two bots fill.
vexbolt_e2e(net_bots net_bots.sh)
vexbolt_e2e(net_versus_screens net_versus_screens.sh)
# Two games through a 150 ms link with jitter and loss guess each other's input and roll back to one hash.
vexbolt_e2e(net_rollback net_rollback.sh)
# Across a router made of network namespaces (miniupnpd, nftables): the port opened and joined by
# its invite code, the advice when it is not, a killed host's lease lapsing, a router of junk.
foreach(case open closed lease junk)
  vexbolt_e2e(net_internet_${case} net_internet.sh ${case})
endforeach()
set_tests_properties(e2e.net_internet_open e2e.net_internet_junk PROPERTIES PROCESSORS 2)
# Discovery across two network namespaces joined by a bridge, where the machine allows it.
add_executable(discovery_probe net/discovery_probe.cpp ${CMAKE_SOURCE_DIR}/net/discovery.cpp
                               ${CMAKE_SOURCE_DIR}/app/test_seams.cpp)
target_include_directories(discovery_probe PRIVATE ${CMAKE_SOURCE_DIR})
add_test(NAME net.discovery_netns COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/net/discovery_netns.sh
         $<TARGET_FILE:discovery_probe>)
set_tests_properties(net.discovery_netns PROPERTIES TIMEOUT 30 SKIP_RETURN_CODE 77)
