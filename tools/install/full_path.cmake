# vexbolt_full_path(OUT DEST): where the install destination DEST ends up on the installed system:
# under CMAKE_INSTALL_PREFIX, the prefix actually installed to (the install scripts run with it),
# or DEST itself when absolute.
function(vexbolt_full_path out dest)
  if(IS_ABSOLUTE "${dest}")
    set(${out} "${dest}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dest}" PARENT_SCOPE)
  endif()
endfunction()
