# The sound layer on the null back end, the recorded mix on the wave back end, and the menu sound of
# the running game.
vexbolt_test(sound_tests sound/audio_test.cpp)
vexbolt_test(sound_mix_tests sound/mix_test.cpp)

# Prints the peak of a recorded mix and writes fixture tones, for the end-to-end test.
add_executable(wav_probe sound/wav_probe.cpp)
target_include_directories(wav_probe PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(wav_probe PRIVATE PkgConfig::SNDFILE)

vexbolt_e2e(sound_menu sound_menu.sh)
# The script points OpenAL Soft at a wave file of its own; the back end is named here as well.
set_tests_properties(e2e.sound_menu PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=wave")
