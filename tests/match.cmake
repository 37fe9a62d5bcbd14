# A whole match played through the real window.
# hull_sight FILE x0,y0,x1,y1: where a robot's hull shows in a snapshot, for aiming the script.
add_executable(hull_sight match/hull_sight.cpp)
target_include_directories(hull_sight PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(hull_sight PRIVATE JPEG::JPEG)

vexbolt_e2e(match_full match_full.sh)
# Up to ten openings and two fights: more than the default limit on a slow machine.
set_tests_properties(e2e.match_full PROPERTIES TIMEOUT 600)
