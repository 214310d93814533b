# Run as `cmake -DROOT=<source folder> -DSTAMP=<file> -P include_paths.cmake`: fails when a
# source names the header it includes by a path of its own, a ".." step or an absolute path,
# or by a macro. Such a path reaches past the include folders each layer's library is given,
# and so past the layer rule; every include names its header from the top of its layer's
# folder ("terminal/door.h") or, in the tests, beside itself.
set(failures "")
file(GLOB_RECURSE sources LIST_DIRECTORIES false
     ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp
     ${ROOT}/fuzz/*.h ${ROOT}/fuzz/*.cpp ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp)
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(include ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" named "${include}")
    if(NOT named MATCHES "^[\"<]")
      string(APPEND failures "${source}: an include named by a macro: ${include}\n")
    elseif(named MATCHES "^[\"<]/" OR named MATCHES "^[\"<](.*/)?\\.\\./")
      file(RELATIVE_PATH shown ${ROOT} ${source})
      string(APPEND failures "${shown}: an include by a path of its own: ${include}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Includes name their header from the top of a layer's folder:\n${failures}")
endif()
file(TOUCH ${STAMP})
