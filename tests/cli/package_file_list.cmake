# Installs the build into a scratch directory as the package does (prefix /usr) and checks the
# file list, the desktop entry, and that the installed command-line program runs.
# cmake -DBUILD_DIR=<build> -DSCRATCH=<dir> -P package_file_list.cmake
file(REMOVE_RECURSE ${SCRATCH})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${SCRATCH} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${SCRATCH} ${SCRATCH}/*)
list(SORT installed)
set(expected
  usr/bin/varnek
  usr/bin/varnek-cli
  usr/bin/varnek-passwd
  usr/bin/varnek-sim
  usr/share/applications/varnek.desktop
  usr/share/pixmaps/varnek.png)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " got "${installed}")
  string(REPLACE ";" "\n  " want "${expected}")
  message(FATAL_ERROR "The package holds:\n  ${got}\nexpected:\n  ${want}")
endif()

file(READ ${SCRATCH}/usr/share/applications/varnek.desktop desktop)
foreach(line "Exec=varnek" "Icon=varnek" "Type=Application" "Name=VARNEK-Zodaz V6.4")
  string(FIND "${desktop}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "varnek.desktop lacks the line ${line}")
  endif()
endforeach()

execute_process(COMMAND ${SCRATCH}/usr/bin/varnek-cli --help
  RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT help MATCHES "Usage: varnek-cli")
  message(FATAL_ERROR "the installed varnek-cli does not run: ${result} ${errors}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "package file list: ${installed}")
