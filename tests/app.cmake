vexbolt_test(app_tests app/game_test.cpp app/recording_test.cpp app/replay_test.cpp app/settings_test.cpp
             app/simulation_files_test.cpp app/timedemo_test.cpp app/lockstep_test.cpp)
target_link_libraries(app_tests PRIVATE writer3ds)
vexbolt_e2e(app_shell app_shell.sh)
vexbolt_e2e(settings settings.sh)
# Recording a live match, playing it back, the committed long fight and bad recordings.
vexbolt_e2e(replay replay.sh)
# --record refuses every file that is not one of its recordings, and the level itself.
vexbolt_e2e(record_guard record_guard.sh)
# A level named from a deep folder plays, and its recording replays from another folder.
vexbolt_e2e(level_path level_path.sh)
