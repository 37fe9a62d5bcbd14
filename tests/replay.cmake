vexbolt_test(replay_tests replay/recording_test.cpp replay/replay_test.cpp replay/timedemo_test.cpp)
target_link_libraries(replay_tests PRIVATE writer3ds)
# Recording a live match, playing it back, the committed long fight and bad recordings.
vexbolt_e2e(replay replay.sh)
# The sync test over each committed recording, with K 1 and 8.
vexbolt_e2e(sync_test.match sync_test.sh match.vxr)
vexbolt_e2e(sync_test.fight sync_test.sh fight.vxr)
# --record refuses every file that is not one of its recordings, and the level itself.
vexbolt_e2e(record_guard record_guard.sh)
