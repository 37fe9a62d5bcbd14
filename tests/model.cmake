# The 3DS reader, the normals step, and the display-list models (GL tests skip without DISPLAY).
vexbolt_test(model_tests
  model/loader3ds_test.cpp
  model/normals_test.cpp
  model/model_test.cpp)
target_link_libraries(model_tests PRIVATE writer3ds)
# The reader's read() calls pass through the tests, which change a file in the middle of a load.
target_link_options(model_tests PRIVATE -Wl,--wrap=read)

add_test(NAME tools.vexbolt_scene
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/model/scene_tool.sh $<TARGET_FILE:vexbolt-scene>
                 $<TARGET_FILE:model_fuzz_seeds> ${CMAKE_CURRENT_BINARY_DIR}/scene_tool_work)
