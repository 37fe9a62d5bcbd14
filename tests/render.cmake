vexbolt_test(render_texture_tests render/texture_test.cpp)
vexbolt_test(render_gl_tests render/hud_test.cpp render/camera_test.cpp render/bitmap_font_test.cpp)
vexbolt_test(render_layout_tests render/menu_lines_test.cpp render/score_layout_test.cpp render/screen_layout_test.cpp)

# hud_fixture_textures FOLDER: screen textures of a known layout for the end-to-end scripts.
add_executable(hud_fixture_textures tools/hud_fixture_textures.cpp)
target_include_directories(hud_fixture_textures PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(hud_fixture_textures PRIVATE PkgConfig::TIFF)

vexbolt_e2e(end_screen end_screen.sh)
