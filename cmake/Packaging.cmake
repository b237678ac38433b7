# What an installation holds, and the Debian package built from it.
#
#   /usr/bin/varnek, varnek-sim, varnek-cli, varnek-passwd
#   /usr/share/applications/varnek.desktop   the desktop entry
#   /usr/share/pixmaps/varnek.png            its icon: the program's logo
#
# Nothing else: the programs write nothing into the installation at run time (an installed
# copy keeps its per-user files in ~/.config/VARNEK/varnek and reads the administrator's files
# from /etc/varnek; see src/core/ConfigLocation.h). scripts/package.sh builds the package.

foreach(program varnek varnek-sim varnek-cli varnek-passwd)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/varnek.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/src/resources/logo1.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps RENAME varnek.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VARNEK")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Front end of the VARNEK colour sensor (VARNEK-Zodaz V6.4)")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Connects to one VARNEK colour sensor over RS-232 or TCP/IP: parameter set and colour\n"
  "teach table, live measurements, teaching, calibration and recording (varnek), the same\n"
  "from the command line without a display (varnek-cli), a simulated sensor for training\n"
  "and tests (varnek-sim) and the tool that sets the service password (varnek-passwd).")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "VARNEK front end <varnek@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Library dependencies as dpkg-shlibdeps finds them (Qt 6, QCustomPlot; libmosquitto for
# varnek-cli publish).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The prefix the programs were built for (they know their installation directory).
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
