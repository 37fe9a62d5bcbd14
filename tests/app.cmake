vexbolt_test(app_tests app/game_test.cpp app/recording_test.cpp)
vexbolt_e2e(app_shell app_shell.sh)
