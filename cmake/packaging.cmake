# What `cmake --install` puts in place, and the Debian package made of it: `cpack -G DEB` in
# the build folder, after the build. Under the package's /usr: the program (stripped), its
# manual page, the README, NEWS, the changelog and the copyright beside the documentation, the
# demo board as the examples, the configuration the service reads in share/electa, and the
# systemd units, installed but not enabled. The package's dependencies are what the program
# loads at run time, as dpkg-shlibdeps finds them.

# The release date is the newest entry's of NEWS, which must be the project's version: the
# version is written once, in project(), and a release says what it changed first.
file(STRINGS ${CMAKE_SOURCE_DIR}/NEWS news_headings REGEX "^[0-9][^ ]* \\([0-9-]+\\)$")
set(electa_releases "")
foreach(heading ${news_headings})
  string(REGEX REPLACE "^([^ ]+) \\(([0-9]+)-([0-9]+)-([0-9]+)\\)$" "\\1;\\2;\\3;\\4" release
                       "${heading}")
  list(APPEND electa_releases "${release}")
endforeach()
list(LENGTH news_headings electa_release_count)
if(electa_release_count EQUAL 0)
  message(FATAL_ERROR "NEWS holds no entry of the form \"VERSION (YYYY-MM-DD)\"")
endif()
list(GET electa_releases 0 newest_version)
if(NOT newest_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS begins with ${newest_version}, the project is ${PROJECT_VERSION}: "
                      "say first in NEWS what ${PROJECT_VERSION} changes")
endif()
list(GET electa_releases 1 year)
list(GET electa_releases 2 month)
list(GET electa_releases 3 day)
set(ELECTA_RELEASE_DATE "${year}-${month}-${day}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/NEWS
                                                               ${CMAKE_SOURCE_DIR}/doc/electa.1)

# The package's maintainer: whoever builds it, named as Debian's own tools name the person
# making a package (DEBFULLNAME and DEBEMAIL, read by dch and dh_make), else as git names the
# builder; -DELECTA_PACKAGE_MAINTAINER="Name <address>" names anyone else.
set(maintainer "")
if(DEFINED ENV{DEBEMAIL} AND "$ENV{DEBEMAIL}" MATCHES "<")
  set(maintainer "$ENV{DEBEMAIL}")
elseif(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.name WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE git_name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.email WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE git_email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(git_name AND git_email)
      set(maintainer "${git_name} <${git_email}>")
    endif()
  endif()
endif()
if(NOT maintainer)
  # Last, the builder's login on this machine, which the warning below asks to replace where
  # it is no address mail reaches.
  execute_process(COMMAND id -un OUTPUT_VARIABLE login OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND hostname -f OUTPUT_VARIABLE host OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(maintainer "${login} <${login}@${host}>")
endif()
set(ELECTA_PACKAGE_MAINTAINER "${maintainer}" CACHE STRING
    "the Debian package's maintainer, \"Name <address>\" (default: DEBFULLNAME and DEBEMAIL, else git's user)")
if(NOT ELECTA_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$"
   OR ELECTA_PACKAGE_MAINTAINER MATCHES "^root |<root@")
  message(WARNING "The package's maintainer, \"${ELECTA_PACKAGE_MAINTAINER}\", names no "
                  "address mail reaches: set DEBFULLNAME and DEBEMAIL (as Debian's tools read "
                  "them), or git's user.name and user.email, in a new build folder, or give "
                  "-DELECTA_PACKAGE_MAINTAINER=\"Name <address>\"")
endif()

# The manual page with the version and date of this release, compressed as Debian keeps
# manual pages; the changelog in Debian's form, made from NEWS, newest first; NEWS itself.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(docs ${CMAKE_BINARY_DIR}/installed)
file(MAKE_DIRECTORY ${docs})
file(READ ${CMAKE_SOURCE_DIR}/doc/electa.1 manual)
string(REGEX REPLACE "\n\\.TH [^\n]*" "\n.TH ELECTA 1 \"${ELECTA_RELEASE_DATE}\" \"electa ${PROJECT_VERSION}\" \"User Commands\""
                     manual "\n${manual}")
string(SUBSTRING "${manual}" 1 -1 manual)
string(REGEX REPLACE "^\\.\\\\\" The build writes[^\n]*\n" "" manual "${manual}")
file(WRITE ${docs}/electa.1 "${manual}")

# A day's name for Debian's changelog dates, by Zeller's rule.
function(electa_weekday year month day out)
  if(month LESS 3)
    math(EXPR month "${month} + 12")
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR k "${year} % 100")
  math(EXPR j "${year} / 100")
  math(EXPR h "(${day} + (13 * (${month} + 1)) / 5 + ${k} + ${k} / 4 + ${j} / 4 + 5 * ${j}) % 7")
  set(names Sat Sun Mon Tue Wed Thu Fri)
  list(GET names ${h} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
file(STRINGS ${CMAKE_SOURCE_DIR}/NEWS news_lines)
set(changelog "")
set(entry_open OFF)
set(index 0)
foreach(line IN LISTS news_lines)
  if(line MATCHES "^[0-9][^ ]* \\([0-9-]+\\)$")
    if(entry_open)
      string(APPEND changelog "\n -- ${ELECTA_PACKAGE_MAINTAINER}  ${entry_date}\n\n")
    endif()
    math(EXPR at "${index} * 4")
    math(EXPR y_at "${at} + 1")
    math(EXPR m_at "${at} + 2")
    math(EXPR d_at "${at} + 3")
    list(GET electa_releases ${at} version)
    list(GET electa_releases ${y_at} year)
    list(GET electa_releases ${m_at} month)
    list(GET electa_releases ${d_at} day)
    math(EXPR month_index "${month} - 1")
    list(GET month_names ${month_index} month_name)
    electa_weekday(${year} ${month} ${day} weekday)
    set(entry_date "${weekday}, ${day} ${month_name} ${year} 12:00:00 +0000")
    string(APPEND changelog "electa (${version}) unstable; urgency=medium\n\n")
    set(entry_open ON)
    math(EXPR index "${index} + 1")
  elseif(entry_open AND line MATCHES "^\\* ")
    string(APPEND changelog "  ${line}\n")
  elseif(entry_open AND line MATCHES "^  ")
    string(APPEND changelog "  ${line}\n")
  endif()
endforeach()
string(APPEND changelog "\n -- ${ELECTA_PACKAGE_MAINTAINER}  ${entry_date}\n")
file(WRITE ${docs}/changelog "${changelog}")
foreach(name electa.1 changelog)
  execute_process(COMMAND ${GZIP_PROGRAM} -9nc INPUT_FILE ${docs}/${name}
                  OUTPUT_FILE ${docs}/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND ${GZIP_PROGRAM} -9nc INPUT_FILE ${CMAKE_SOURCE_DIR}/NEWS
                OUTPUT_FILE ${docs}/NEWS.gz COMMAND_ERROR_IS_FATAL ANY)

install(TARGETS electa RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${docs}/electa.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${docs}/changelog.gz ${docs}/NEWS.gz ${CMAKE_SOURCE_DIR}/dist/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The demo board as the examples, a starting point for a sysop's own door folder; the
# configuration the socket unit's service reads, where nothing needs the documentation.
install(DIRECTORY demo/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        PATTERN electa-envy.sh EXCLUDE PATTERN install-xtrn.ini EXCLUDE)
install(FILES demo/ELECTA.CFG DESTINATION ${CMAKE_INSTALL_DATADIR}/electa)
# The files that name where the program is: written for the prefix they are installed under.
set(paths_script ${CMAKE_SOURCE_DIR}/cmake/install_paths.cmake)
set(staging ${CMAKE_BINARY_DIR}/installed/with_paths)
set(read_only OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(runnable ${read_only} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
foreach(item
        "${docs}/README.md|${CMAKE_INSTALL_DOCDIR}|${read_only}"
        "${CMAKE_SOURCE_DIR}/demo/install-xtrn.ini|${CMAKE_INSTALL_DOCDIR}/examples|${read_only}"
        "${CMAKE_SOURCE_DIR}/demo/electa-envy.sh|${CMAKE_INSTALL_DOCDIR}/examples|${runnable}"
        "${CMAKE_SOURCE_DIR}/dist/systemd/electa.socket|lib/systemd/system|${read_only}"
        "${CMAKE_SOURCE_DIR}/dist/systemd/electa@.service|lib/systemd/system|${read_only}")
  string(REPLACE "|" ";" item "${item}")
  list(POP_FRONT item source destination)
  install(CODE "include(\"${paths_script}\")
set(ELECTA_STAGING \"${staging}\")
electa_install_with_paths(\"${source}\" \"${destination}\" \"${item}\")")
endforeach()

set(CPACK_PACKAGE_NAME electa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-question election poll door for bulletin-board systems")
# The long description, wrapped within 80 columns; CPack indents it as Debian's form wants.
set(CPACK_PACKAGE_DESCRIPTION "Electa is a door for a bulletin-board system: a program the board starts for
one caller. It asks a single election question, shows each caller the current
standing, takes one vote from a caller who has not voted yet, stores it, and
returns the caller to the board, while the sysop watches and may chat.

It reads the drop files of PCBoard, Wildcat, RBBS and the boards that write
DOOR.SYS or DOOR32.SYS, and takes its caller as a Linux board hands one over:
standard input and output, an inherited socket, a telnet connection or a serial
device. A systemd socket unit can also serve the poll to telnet callers alone.")
set(CPACK_PACKAGE_CONTACT "${ELECTA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "systemd | inetutils-inetd")
include(CPack)
