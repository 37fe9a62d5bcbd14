# Writes the installed game's launcher, VEXBOLT_LAUNCHER, from VEXBOLT_LAUNCHER_TEMPLATE: the
# paths from the launcher's folder to the program and to the data. Run while installing, when
# CMAKE_INSTALL_PREFIX is the prefix actually installed to; the destinations (VEXBOLT_BIN_DEST,
# VEXBOLT_PROGRAM_DEST, VEXBOLT_DATA_DEST) are relative to it, or absolute and taken as they are.
# Relative paths keep a moved installation working; an absolute destination outside the prefix
# still gets the right path from where the launcher lies.
# Also runs alone: cmake -D... -P launcher.cmake.

include(${CMAKE_CURRENT_LIST_DIR}/full_path.cmake)

vexbolt_full_path(bin_folder "${VEXBOLT_BIN_DEST}")
vexbolt_full_path(program_folder "${VEXBOLT_PROGRAM_DEST}")
vexbolt_full_path(data_folder "${VEXBOLT_DATA_DEST}")
file(RELATIVE_PATH LAUNCHER_TO_PROGRAM "${bin_folder}" "${program_folder}/vexbolt")
file(RELATIVE_PATH LAUNCHER_TO_DATA "${bin_folder}" "${data_folder}")
configure_file("${VEXBOLT_LAUNCHER_TEMPLATE}" "${VEXBOLT_LAUNCHER}" @ONLY)
