vexbolt_test(bots_tests bots/bot_test.cpp bots/bots_screen_test.cpp)
# The skill table: one ctest entry per arena and pairing, so they run side by side.
vexbolt_test(bot_skill_tests bots/bot_skill_test.cpp)
# A match against bots from the menu, recorded and played back.
vexbolt_e2e(bots bots.sh)
# Play with bots from the menu: a versus match against three bots to its end screen.
vexbolt_e2e(bots_menu bots_menu.sh)
