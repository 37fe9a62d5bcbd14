# Hardening: fuzz targets for the level, texture and sound loaders, and end-to-end scripts that
# play long and hand the game bad files.

# Seeds for the loader fuzz targets, written with the same libraries the game reads them with.
add_executable(hardening_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/write_hardening_seeds.cpp
               ${CMAKE_SOURCE_DIR}/app/recording.cpp ${CMAKE_SOURCE_DIR}/gameplay/random.cpp)
target_include_directories(hardening_fuzz_seeds PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(hardening_fuzz_seeds PRIVATE writer3ds PkgConfig::TIFF PkgConfig::SNDFILE)

find_program(VEXBOLT_CLANGXX NAMES clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15
             clang++-14)

# Every source of the game library, for the level target (the level pulls in most of the game).
get_target_property(hardening_core_sources vexbolt_core SOURCES)
get_target_property(hardening_model_sources vexbolt_model3ds SOURCES)
set(hardening_game_sources)
foreach(source ${hardening_core_sources})
  if(source MATCHES "\\.cpp$")
    list(APPEND hardening_game_sources ${source})
  endif()
endforeach()
foreach(source ${hardening_model_sources})
  list(APPEND hardening_game_sources ${CMAKE_SOURCE_DIR}/model/${source})
endforeach()

# hardening_fuzz(kind driver SOURCES files... LIBRARIES libs... DEPENDS files...): a libFuzzer
# target built by clang++ (the game builds with g++) and a short run of it as a test.
function(hardening_fuzz kind driver)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;LIBRARIES;DEPENDS")
  # The fuzz targets carry their own sanitizers; a sanitized build of the game need not repeat them.
  if(VEXBOLT_SANITIZE)
    return()
  endif()
  if(NOT VEXBOLT_CLANGXX)
    add_test(NAME fuzz.${kind}
             COMMAND bash -c "echo 'clang++ not found: the ${kind} fuzz target is skipped'; exit 77")
    set_tests_properties(fuzz.${kind} PROPERTIES SKIP_RETURN_CODE 77)
    return()
  endif()
  set(binary ${CMAKE_CURRENT_BINARY_DIR}/fuzz_${kind})
  set(driver ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${driver})
  add_custom_command(
    OUTPUT ${binary}
    COMMAND ${VEXBOLT_CLANGXX} -std=c++17 -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined -g -O1 -I${CMAKE_SOURCE_DIR}
            ${driver} ${arg_SOURCES} ${arg_LIBRARIES} -o ${binary}
    DEPENDS ${driver} ${arg_SOURCES} ${arg_DEPENDS}
    COMMENT "Building the ${kind} fuzz target with clang++"
    VERBATIM)
  add_custom_target(fuzz_${kind} ALL DEPENDS ${binary})
  add_test(NAME fuzz.${kind}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/run_hardening_fuzz.sh ${binary}
                   $<TARGET_FILE:hardening_fuzz_seeds> ${kind}
                   ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions_${kind}
                   ${CMAKE_CURRENT_BINARY_DIR}/fuzz_${kind}_work 15)
  set_tests_properties(fuzz.${kind} PROPERTIES TIMEOUT 120 ENVIRONMENT "${VEXBOLT_TEST_ENV}")
endfunction()

hardening_fuzz(level fuzz_level.cpp SOURCES ${hardening_game_sources}
               LIBRARIES -lode -lopenal -lsndfile -ltiff -ljpeg -lglut -lGLU -lGL -lm)
hardening_fuzz(texture fuzz_texture.cpp SOURCES ${CMAKE_SOURCE_DIR}/render/texture.cpp
               LIBRARIES -ltiff -lGLU -lGL)
# The sound driver compiles the audio layer in itself.
hardening_fuzz(sound fuzz_sound.cpp LIBRARIES -lopenal -lsndfile
               DEPENDS ${CMAKE_SOURCE_DIR}/sound/audio.cpp ${CMAKE_SOURCE_DIR}/sound/audio.h)
# The recording reader is a pure function over bytes: no file, no libraries.
hardening_fuzz(recording fuzz_recording.cpp
               SOURCES ${CMAKE_SOURCE_DIR}/app/recording.cpp ${CMAKE_SOURCE_DIR}/gameplay/random.cpp
               DEPENDS ${CMAKE_SOURCE_DIR}/app/recording.h ${CMAKE_SOURCE_DIR}/gameplay/random.h)

vexbolt_e2e(hardening_bad_files hardening_bad_files.sh)
vexbolt_e2e(hardening_long_match hardening_long_match.sh)

vexbolt_test(hardening_tests hardening/crate_texture_test.cpp)
