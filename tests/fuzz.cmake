# libFuzzer targets for the readers of outside files, built in a clang build folder of its own
# (VEXBOLT_FUZZ), where every library they link is already instrumented for them.

# fuzz_tests: what the fuzz.* tests run and nothing more, for a build of the fuzz stage alone
# (tools/check.sh); the folder's full build also makes the tools, which no fuzz test needs.
add_custom_target(fuzz_tests)

# Seeds for the loader targets, written with the same libraries the game reads them with.
# The recording seeds come from the game's own recording writer.
add_executable(hardening_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/write_hardening_seeds.cpp
               ${CMAKE_SOURCE_DIR}/replay/recording.cpp ${CMAKE_SOURCE_DIR}/app/player_input.cpp
               ${CMAKE_SOURCE_DIR}/gameplay/random.cpp ${CMAKE_SOURCE_DIR}/net/protocol.cpp
               ${CMAKE_SOURCE_DIR}/net/discovery.cpp ${CMAKE_SOURCE_DIR}/app/versus_bytes.cpp
               ${CMAKE_SOURCE_DIR}/app/test_seams.cpp ${CMAKE_SOURCE_DIR}/gameplay/bot_skill.cpp)
target_include_directories(hardening_fuzz_seeds PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(hardening_fuzz_seeds PRIVATE writer3ds PkgConfig::TIFF PkgConfig::SNDFILE)
add_dependencies(fuzz_tests hardening_fuzz_seeds model_fuzz_seeds)

# vexbolt_fuzz_target(name driver libraries...): the program fuzz_<name> from fuzz/<driver>.
function(vexbolt_fuzz_target name driver)
  add_executable(fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${driver})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(fuzz_${name} PRIVATE ${ARGN})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_tests fuzz_${name})
endfunction()

# vexbolt_fuzz(name driver libraries...): the program and the test fuzz.<name>, which replays the
# kept inputs of fuzz/regressions_<name> and then fuzzes fresh seeds of that kind for 15 s. A
# finding fails the test; its input is left in the work folder's artifacts.
function(vexbolt_fuzz name driver)
  vexbolt_fuzz_target(${name} ${driver} ${ARGN})
  add_test(NAME fuzz.${name}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/run_hardening_fuzz.sh $<TARGET_FILE:fuzz_${name}>
                   $<TARGET_FILE:hardening_fuzz_seeds> ${name}
                   ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions_${name}
                   ${CMAKE_CURRENT_BINARY_DIR}/fuzz_${name}_work 15)
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 120 ENVIRONMENT "${VEXBOLT_TEST_ENV}")
endfunction()

# The 3DS reader fuzzes from the written seeds, the shared corpus and its kept inputs, for 20 s.
vexbolt_fuzz_target(scene fuzz_scene.cpp vexbolt_model3ds)
add_test(NAME fuzz.scene
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/run_fuzz.sh $<TARGET_FILE:fuzz_scene>
                 $<TARGET_FILE:model_fuzz_seeds> ${VEXBOLT_SHARED_DIR}
                 ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions
                 ${CMAKE_CURRENT_BINARY_DIR}/fuzz_scene_work 20)
set_tests_properties(fuzz.scene PROPERTIES TIMEOUT 120)

vexbolt_fuzz(level fuzz_level.cpp vexbolt_core)
vexbolt_fuzz(texture fuzz_texture.cpp vexbolt_core)
# The sound driver compiles the audio layer in itself.
vexbolt_fuzz(sound fuzz_sound.cpp PkgConfig::OPENAL PkgConfig::SNDFILE)
# The recording reader is a pure function over bytes.
vexbolt_fuzz(recording fuzz_recording.cpp vexbolt_core)
# So are the network packet parser and the lockstep schedule it feeds: they alone are compiled in.
add_library(fuzz_net_sources OBJECT ${CMAKE_SOURCE_DIR}/net/protocol.cpp ${CMAKE_SOURCE_DIR}/net/lockstep.cpp
            ${CMAKE_SOURCE_DIR}/app/player_input.cpp ${CMAKE_SOURCE_DIR}/gameplay/random.cpp
            ${CMAKE_SOURCE_DIR}/app/versus_bytes.cpp)
target_include_directories(fuzz_net_sources PRIVATE ${CMAKE_SOURCE_DIR})
vexbolt_fuzz(packet fuzz_packet.cpp fuzz_net_sources)
# The discovery datagrams' parser, both kinds, alone with what it needs.
add_library(fuzz_discovery_sources OBJECT ${CMAKE_SOURCE_DIR}/net/discovery.cpp ${CMAKE_SOURCE_DIR}/app/test_seams.cpp)
target_include_directories(fuzz_discovery_sources PRIVATE ${CMAKE_SOURCE_DIR})
vexbolt_fuzz(discovery fuzz_discovery.cpp fuzz_discovery_sources)
# A guest's download of the host's arena, through to the checks and the kept files.
vexbolt_fuzz(arena_chunks fuzz_arena_chunks.cpp vexbolt_core)
