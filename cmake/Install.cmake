# `cmake --install`: the launcher on the PATH, the program in its own folder, the desktop entry,
# the icon, the AppStream metadata and the help. CPack makes a Debian package of the same.

install(TARGETS tarvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tarvex-bin RUNTIME DESTINATION ${TARVEX_PROGRAM_DIR})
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
# SQLite driver the history needs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6network6 (>= 6.4), libqt6svg6 (>= 6.4), libqt6sql6 (>= 6.4), libqt6sql6-sqlite, qt6-qpa-plugins")
include(CPack)
