# Hardening: end-to-end scripts that play long and hand the game bad files. The fuzz targets for
# the level, texture and sound loaders are in fuzz.cmake.
vexbolt_e2e(hardening_bad_files hardening_bad_files.sh)
vexbolt_e2e(hardening_long_match hardening_long_match.sh)
# The long match's memory judge on sample series, and on a game made to leak.
add_test(NAME hardening.memory_growth_judge COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/memory_growth_test.sh)
vexbolt_e2e(hardening_injected_leak hardening_injected_leak.sh)
