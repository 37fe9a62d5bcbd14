# Makes the install's folders, VEXBOLT_INSTALL_FOLDERS (destinations as in full_path.cmake), before
# anything is copied: each missing one and its missing parents with
# CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS, set after making it, since the mode given to mkdir
# loses what the installer's umask takes away. Folders that exist keep their permissions.
include(${CMAKE_CURRENT_LIST_DIR}/full_path.cmake)

foreach(folder IN LISTS VEXBOLT_INSTALL_FOLDERS)
  vexbolt_full_path(full "${folder}")
  set(path "$ENV{DESTDIR}${full}")
  set(missing)
  while(NOT EXISTS "${path}")
    list(PREPEND missing "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
  foreach(made IN LISTS missing)
    file(MAKE_DIRECTORY "${made}")
    file(CHMOD "${made}" DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
  endforeach()
endforeach()
