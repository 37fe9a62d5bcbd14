# The 3DS reader's fuzz target. libFuzzer needs clang while the game builds with g++, so the
# reader sources (which use no GL) are compiled here by clang++ directly.
find_program(VEXBOLT_CLANGXX NAMES clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15
             clang++-14)

add_executable(model_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/write_seeds.cpp)
target_link_libraries(model_fuzz_seeds PRIVATE writer3ds)

if(VEXBOLT_CLANGXX)
  set(fuzz_sources
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_scene.cpp
    ${CMAKE_SOURCE_DIR}/model/scene.cpp
    ${CMAKE_SOURCE_DIR}/model/loader3ds.cpp
    ${CMAKE_SOURCE_DIR}/model/normals.cpp)
  set(fuzz_binary ${CMAKE_CURRENT_BINARY_DIR}/fuzz_scene)
  add_custom_command(
    OUTPUT ${fuzz_binary}
    COMMAND ${VEXBOLT_CLANGXX} -std=c++17 -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined -g -O1 -I${CMAKE_SOURCE_DIR} ${fuzz_sources}
            -o ${fuzz_binary}
    DEPENDS ${fuzz_sources} ${CMAKE_SOURCE_DIR}/model/scene.h ${CMAKE_SOURCE_DIR}/model/loader3ds.h
    COMMENT "Building the 3DS reader fuzz target with clang++")
  add_custom_target(fuzz_scene ALL DEPENDS ${fuzz_binary})
  add_test(NAME fuzz.scene
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/run_fuzz.sh ${fuzz_binary}
                   $<TARGET_FILE:model_fuzz_seeds> ${VEXBOLT_SHARED_DIR}
                   ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions
                   ${CMAKE_CURRENT_BINARY_DIR}/fuzz_scene_work 20)
  set_tests_properties(fuzz.scene PROPERTIES TIMEOUT 120)
else()
  add_test(NAME fuzz.scene COMMAND bash -c "echo 'clang++ not found: the 3DS reader fuzz target is skipped'; exit 77")
  set_tests_properties(fuzz.scene PROPERTIES SKIP_RETURN_CODE 77)
endif()
