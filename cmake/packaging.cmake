# The Debian package: `cpack -G DEB` in the build folder, after the build. It holds what
# `cmake --install` puts in place (the program, its manual page, the README, the demo board
# and the systemd units beside the documentation), under /usr, with the program stripped.
# Its dependencies are what the program loads at run time, as dpkg-shlibdeps finds them,
# and the terminal descriptions the local screen reads.
set(CPACK_PACKAGE_NAME electa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-question election poll door for bulletin-board systems")
set(CPACK_PACKAGE_DESCRIPTION
    "Electa is a bulletin-board door: a one-question election poll that a board starts for \
one caller, run on a small emulated PC wired to the streams a Linux board hands a door.")
set(CPACK_PACKAGE_CONTACT "Electa maintainers <electa@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS ncurses-base)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "systemd | inetutils-inetd")
include(CPack)
