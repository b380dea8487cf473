# Installation: the executable, a desktop entry named after the application
# identifier (which is also the program's window class) and the app icon.
include(GNUInstallDirs)
install(TARGETS murmurel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/dev.murmurel.app.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${UI_DIR}/public/murmurel.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME dev.murmurel.app.svg)
