vexbolt_test(gameplay_tests
  gameplay/world_test.cpp
  gameplay/player_test.cpp
  gameplay/bomb_test.cpp
  gameplay/frame_update_test.cpp
  gameplay/match_test.cpp
  gameplay/random_test.cpp
  gameplay/versus_test.cpp)
