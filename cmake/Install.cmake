# `cmake --install`: the launcher on the PATH, the program and its close helper in their own
# folder, the helper's polkit action, the desktop entry, the icon, the AppStream metadata and the
# help. CPack makes a Debian package of the same.

install(TARGETS tarvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tarvex-bin tarvex-close-helper RUNTIME DESTINATION ${TARVEX_PROGRAM_DIR})
# The action names the helper by its installed path, which is known only when installing: the
# package installs under /usr whatever prefix the build was configured with.
set(TARVEX_POLICY org.quillon.tarvex.close-connection.policy)
install(CODE "
  file(READ \"${CMAKE_CURRENT_SOURCE_DIR}/Resources/polkit/${TARVEX_POLICY}.in\" policy)
  set(TARVEX_APP_ID \"${TARVEX_APP_ID}\")
  set(TARVEX_CLOSE_HELPER_PATH
      \"\${CMAKE_INSTALL_PREFIX}/${TARVEX_PROGRAM_DIR}/tarvex-close-helper\")
  string(CONFIGURE \"\${policy}\" policy @ONLY)
  file(WRITE \"${CMAKE_CURRENT_BINARY_DIR}/polkit/${TARVEX_POLICY}\" \"\${policy}\")
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/polkit/${TARVEX_POLICY}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions)
install(FILES Resources/desktop/${TARVEX_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES Resources/icons/tarvex.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TARVEX_APP_ID}.svg)
install(FILES Resources/desktop/${TARVEX_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY Resources/help/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html
        FILES_MATCHING PATTERN "*.html" PATTERN "*.css")
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/features.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tarvex")
set(CPACK_PACKAGE_VENDOR "Quillon")
set(CPACK_PACKAGE_CONTACT "${TARVEX_CONTACT_EMAIL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Network connection monitor for the desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvex lists every IPv4 TCP connection and UDP listener of the machine with its remote and\n"
    "local endpoint, protocol and state, and follows them every second. Its interface is\n"
    "Russian.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
# The Qt 6 libraries of Debian 12, the X11 platform plugin that libqt6gui6 leaves out, and the
# SQLite driver the history needs (with SQLite itself, called directly to stop a running read).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6network6 (>= 6.4), libqt6svg6 (>= 6.4), libqt6sql6 (>= 6.4), libqt6sql6-sqlite, libsqlite3-0, qt6-qpa-plugins")
# Closing connections of other programs asks for a password through pkexec.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec")
include(CPack)
