# Whole matches played back from their recording through the real window.
# hull_sight FILE x0,y0,x1,y1 [pickup]: where a robot's hull (or a pickup's box) shows in a picture,
# for the script that makes the recordings.
add_executable(hull_sight match/hull_sight.cpp)
target_include_directories(hull_sight PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(hull_sight PRIVATE JPEG::JPEG)

vexbolt_e2e(match_full match_full.sh)
# The recording holds sixteen matches at their pace, menus and end screens included: about four minutes.
set_tests_properties(e2e.match_full PROPERTIES TIMEOUT 600)
