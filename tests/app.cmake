vexbolt_test(app_tests app/game_test.cpp app/settings_test.cpp)
vexbolt_e2e(app_shell app_shell.sh)
vexbolt_e2e(settings settings.sh)
