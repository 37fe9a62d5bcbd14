vexbolt_test(level_tests level/level_test.cpp level/arena_list_test.cpp)
target_link_libraries(level_tests PRIVATE writer3ds)

# Needs an X display (skips without one): drawing read back from a hidden window, and the crates'
# GL texture across matches.
vexbolt_test(level_draw_tests level/level_draw_test.cpp level/crate_texture_test.cpp)
target_link_libraries(level_draw_tests PRIVATE writer3ds)

# A running match on small arenas, through the game's own frame update.
vexbolt_test(level_match_tests level/level_match_test.cpp)
target_link_libraries(level_match_tests PRIVATE writer3ds)

# The arena checker on the run folder and on broken levels.
vexbolt_e2e(level_tool level_tool.sh)

# The shipped arenas in a match.
vexbolt_e2e(arenas arenas.sh)

# The arena chosen in the menu.
vexbolt_e2e(menu_arenas menu_arenas.sh)

# A player's own arena in the menu of the installed game.
vexbolt_e2e(install_arena install_arena.sh)
