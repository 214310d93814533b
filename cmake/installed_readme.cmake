# The README as installed beside the program: without the parts that speak of the source
# tree (building, testing, the layout, the benchmarks), which stand between
# <!-- source --> and <!-- /source --> in README.md and mean nothing next to an installed
# program.
function(electa_installed_readme source target)
  file(READ ${source} text)
  set(open "<!-- source -->")
  set(close "<!-- /source -->")
  string(LENGTH "${close}" close_length)
  while(TRUE)
    string(FIND "${text}" "${open}" from)
    if(from EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${text}" ${from} -1 rest)
    string(FIND "${rest}" "${close}" length)
    if(length EQUAL -1)
      message(FATAL_ERROR "${source}: ${open} without ${close}")
    endif()
    math(EXPR after "${from} + ${length} + ${close_length}")
    string(SUBSTRING "${text}" 0 ${from} head)
    string(SUBSTRING "${text}" ${after} -1 tail)
    set(text "${head}${tail}")
  endwhile()
  string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
  file(WRITE ${target} "${text}")
endfunction()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
electa_installed_readme(${CMAKE_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/README.installed.md)
install(FILES ${CMAKE_BINARY_DIR}/README.installed.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME README.md)
