vexbolt_test(app_tests app/game_test.cpp app/game_fields_test.cpp app/settings_test.cpp app/key_bindings_test.cpp app/options_screen_test.cpp app/simulation_files_test.cpp
             app/lockstep_test.cpp app/match_state_test.cpp app/rollback_test.cpp app/simulation_test.cpp
             app/test_seams_test.cpp)
target_link_libraries(app_tests PRIVATE writer3ds)
vexbolt_e2e(app_shell app_shell.sh)
vexbolt_e2e(settings settings.sh)
vexbolt_e2e(options options.sh)
# A level named from a deep folder plays, and its recording replays from another folder.
vexbolt_e2e(level_path level_path.sh)
