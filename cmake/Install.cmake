# Where a Linux desktop finds the program: the two executables in bin, the
# data server's activation file in the session bus's service folder, the
# desktop entry in the applications folder. An installed program keeps its
# settings in the user's data folder (see src/app/ProgramFolder.h).
# Install builds only what it installs, not the tests and benchmarks.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS zelvar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET vak-sim)
  install(TARGETS vak-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(ZELVAR_INSTALLED_SERVICE ${CMAKE_BINARY_DIR}/install/ru.zelvar.Vak.service)
  set(VAK_SIM_EXEC ${CMAKE_INSTALL_FULL_BINDIR}/vak-sim)
  configure_file(${PROJECT_SOURCE_DIR}/tools/vak-sim/ru.zelvar.Vak.service.in
    ${ZELVAR_INSTALLED_SERVICE} @ONLY)
  install(FILES ${ZELVAR_INSTALLED_SERVICE} DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zelvar.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The package installs where the build was configured to install, so the
# paths compiled in and written into the service file hold: configure with
# -DCMAKE_INSTALL_PREFIX=/usr for a .deb (scripts/package.sh does).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvar)
set(CPACK_PACKAGE_VENDOR "Zelvar")
set(CPACK_PACKAGE_CONTACT "Zelvar developers <zelvar@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Data-transfer module of an oil-metering station, with the substitute data server vak-sim")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6widgets6, libqt6gui6, libsdbus-c++1, libssl3, dbus")
# Dialled delivery needs pppd, and Qt's Russian texts name the dialog buttons;
# the program runs without either.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ppp, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
