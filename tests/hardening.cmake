# Hardening: end-to-end scripts that play long and hand the game bad files. The fuzz targets for
# the level, texture and sound loaders are in fuzz.cmake.
vexbolt_e2e(hardening_bad_files hardening_bad_files.sh)
vexbolt_e2e(hardening_long_match hardening_long_match.sh)
