# Installation in the freedesktop layout, and the Debian package built from
# it (`cpack` in the build folder). Everything is named after the application
# identifier, which is also the window class, so that desktops match the
# running window to its launcher and icon.
include(GNUInstallDirs)

set(MURMUREL_PACKAGING_OUT ${CMAKE_CURRENT_BINARY_DIR}/packaging)
configure_file(packaging/murmurel.desktop.in
  ${MURMUREL_PACKAGING_OUT}/${MURMUREL_IDENTIFIER}.desktop @ONLY)
configure_file(packaging/murmurel.metainfo.xml.in
  ${MURMUREL_PACKAGING_OUT}/${MURMUREL_IDENTIFIER}.metainfo.xml @ONLY)

configure_file(packaging/murmurel.1.in ${MURMUREL_PACKAGING_OUT}/murmurel.1 @ONLY)

# The manual page and the change log are installed gzip-compressed, as Debian
# wants them; -n leaves out name and time so the package is reproducible.
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(source IN ITEMS ${MURMUREL_PACKAGING_OUT}/murmurel.1 ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${MURMUREL_PACKAGING_OUT}/${name}.gz
    COMMAND ${GZIP_PROGRAM} -9n -c ${source} > ${MURMUREL_PACKAGING_OUT}/${name}.gz
    DEPENDS ${source}
    VERBATIM)
endforeach()
add_custom_target(murmurel_packaging_docs ALL
  DEPENDS ${MURMUREL_PACKAGING_OUT}/murmurel.1.gz ${MURMUREL_PACKAGING_OUT}/changelog.gz)

install(TARGETS murmurel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${MURMUREL_PACKAGING_OUT}/${MURMUREL_IDENTIFIER}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MURMUREL_PACKAGING_OUT}/${MURMUREL_IDENTIFIER}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES packaging/copyright ${MURMUREL_PACKAGING_OUT}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${MURMUREL_PACKAGING_OUT}/murmurel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Icons in the hicolor theme: the rendered sizes, and the drawing itself.
set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(icon IN ITEMS "32x32" "128x128" "128x128@2" "256x256")
  string(REPLACE "@2" "@2x" file ${icon})
  install(FILES ${MURMUREL_ICON_DIR}/${file}.png
    DESTINATION ${hicolor}/${icon}/apps
    RENAME ${MURMUREL_IDENTIFIER}.png)
endforeach()
install(FILES ${UI_DIR}/public/murmurel.svg
  DESTINATION ${hicolor}/scalable/apps
  RENAME ${MURMUREL_IDENTIFIER}.svg)

# The Debian package: murmurel_<version>_<arch>.deb. Run-time dependencies
# come from the libraries the executable links (dpkg-shlibdeps); the icon
# theme that the icons install into is named by hand. Desktop and icon caches
# are refreshed by those packages' own triggers, so no maintainer scripts.
set(MURMUREL_MAINTAINER "The Murmurel developers <maintainers@murmurel.dev>"
  CACHE STRING "Maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME murmurel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Murmurel developers")
set(CPACK_PACKAGE_CONTACT ${MURMUREL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "team chat that stays on your computer")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS hicolor-icon-theme)
set(CPACK_PACKAGE_DESCRIPTION [=[Murmurel shows a complete team-chat workspace in one window: channels,
one-to-one and group conversations, messages that can be edited and given
emoji reactions, and a roster of people that you play in turn.
.
Nothing goes over a network. The workspace is kept on this computer,
survives restarts, and can be exported to a JSON file and loaded back.]=])
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
