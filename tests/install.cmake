# The installed game, its desktop entry and the Debian package.
vexbolt_e2e(install install.sh)
# Alone: for the length of the install it leaves a player's files in the run folder, which every
# other end-to-end test copies (and a menu of arenas would list).
set_tests_properties(e2e.install PROPERTIES RUN_SERIAL TRUE)

add_test(NAME install.desktop_entry
         COMMAND bash -c "command -v desktop-file-validate >/dev/null || { echo 'SKIP: desktop-file-validate is not installed (desktop-file-utils)'; exit 77; }; desktop-file-validate \"$0\" && echo valid"
                 ${CMAKE_SOURCE_DIR}/tools/install/vexbolt.desktop)
set_tests_properties(install.desktop_entry PROPERTIES SKIP_RETURN_CODE 77)

add_test(NAME package.deb
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/package.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
set_tests_properties(package.deb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
