# Installs a text file that names where the package's own files are, with those names made to
# match the prefix it is installed under. The tree's files name the packaged places (the
# program in /usr/bin) or, in the README's board lines, /usr/local/bin; installed under
# another prefix (cmake --install's /usr/local, a test's own folder), each file names where
# the program, its data and its units really are. Run at install time, where
# CMAKE_INSTALL_PREFIX is the prefix being installed to (DESTDIR comes on top).
function(electa_install_with_paths source destination permissions)
  set(prefix "${CMAKE_INSTALL_PREFIX}")
  file(READ "${source}" text)
  foreach(program /usr/local/bin/electa /usr/bin/electa)
    string(REPLACE "${program}" "${prefix}/bin/electa" text "${text}")
  endforeach()
  foreach(folder share/doc/electa share/electa share/man lib/systemd/system)
    string(REPLACE "/usr/${folder}" "${prefix}/${folder}" text "${text}")
  endforeach()
  get_filename_component(name "${source}" NAME)
  set(staged "${ELECTA_STAGING}/${destination}/${name}")
  file(WRITE "${staged}" "${text}")
  file(INSTALL DESTINATION "${prefix}/${destination}" TYPE FILE FILES "${staged}"
       PERMISSIONS ${permissions})
endfunction()
