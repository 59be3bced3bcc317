# What `cmake --install <build> --prefix P` puts where a desktop finds it:
# the program, its desktop entry, its icons and its AppStream metadata. A
# prefix the user owns is also the bundle the updater replaces as a whole.
include(GNUInstallDirs)
set(NIVO_APP_ID com.quillon.nivo-timer)
set(NIVO_HOMEPAGE "https://quillon.com/nivo-timer" CACHE STRING "The project's home page, for the AppStream metadata")
set(NIVO_SCREENSHOTS "${NIVO_HOMEPAGE}/screenshots" CACHE STRING
    "Where the README's screenshots (docs/screenshots) are published, for the AppStream metadata")
string(TIMESTAMP NIVO_RELEASE_DATE "%Y-%m-%d" UTC)

install(TARGETS nivo_timer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The launcher runs the installed binary by its full path, found at install
# time: a prefix of the user's own is rarely on PATH.
install(CODE "
  set(NIVO_BINARY \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/nivo-timer\")
  configure_file(\"${CMAKE_SOURCE_DIR}/desktop/${NIVO_APP_ID}.desktop.in\"
                 \"${CMAKE_BINARY_DIR}/desktop/${NIVO_APP_ID}.desktop\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/desktop/${NIVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${CMAKE_SOURCE_DIR}/desktop/${NIVO_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/desktop/${NIVO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${NIVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(icon_root ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES icons/32x32.png DESTINATION ${icon_root}/32x32/apps RENAME ${NIVO_APP_ID}.png)
install(FILES icons/128x128.png DESTINATION ${icon_root}/128x128/apps RENAME ${NIVO_APP_ID}.png)
install(FILES icons/128x128@2x.png DESTINATION ${icon_root}/256x256/apps RENAME ${NIVO_APP_ID}.png)
install(FILES icons/icon.svg DESTINATION ${icon_root}/scalable/apps RENAME ${NIVO_APP_ID}.svg)
