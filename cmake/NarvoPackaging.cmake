# Install layout and the two Debian packages (CPack, DEB generator):
#   narvo         the game: games/narvo, share/narvo (assets, the production configuration,
#                 screenshots), the desktop entry, the hicolor icons and the AppStream data
#   narvo-server  the reference back end: bin/narvo-server, its service unit and
#                 /etc/narvo/server.conf
# `cmake --install build --prefix DIR` lays both out under DIR; `make package` builds the
# packages into build/packages. The installed game finds share/narvo from its own location.
include(GNUInstallDirs)

set(NARVO_APP_ID id.narvo.slot)
set(NARVO_MAINTAINER "Narvo developers <dev@narvo.example>")
# The prefix the packages install into (the service unit names its binary there).
set(NARVO_PACKAGE_PREFIX /usr)
set(NARVO_SCREENSHOT_URL "https://narvo.example/screenshots/${PROJECT_VERSION}" CACHE STRING
    "Where the published copies of share/narvo/screenshots are (AppStream needs web addresses)")

find_program(NARVO_RSVG_CONVERT rsvg-convert)
find_program(NARVO_GZIP gzip)

set(_pkg_src ${CMAKE_SOURCE_DIR}/packaging)
set(_pkg_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_pkg_out}/icons ${_pkg_out}/screenshots)

# --- Art rendered at build time --------------------------------------------------------------
set(NARVO_ICON_SIZES 16 24 32 48 64 128 256 512)
set(_art_outputs)
if(NARVO_RSVG_CONVERT)
  foreach(size IN LISTS NARVO_ICON_SIZES)
    set(png ${_pkg_out}/icons/${size}x${size}/${NARVO_APP_ID}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_pkg_out}/icons/${size}x${size}
      COMMAND ${CMAKE_COMMAND} -DMODE=icon -DRSVG=${NARVO_RSVG_CONVERT}
              -DSVG=${CMAKE_SOURCE_DIR}/assets/shell/logo.svg -DSIZE=${size} -DOUT=${png}
              -P ${_pkg_src}/render-art.cmake
      DEPENDS ${CMAKE_SOURCE_DIR}/assets/shell/logo.svg ${_pkg_src}/render-art.cmake
      COMMENT "Rendering the ${size}x${size} icon" VERBATIM)
    list(APPEND _art_outputs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            COMPONENT client)
  endforeach()
else()
  message(WARNING "rsvg-convert not found (scripts/install-deps): no icons, no packages")
endif()

set(_shots ${_pkg_out}/screenshots/terms.png ${_pkg_out}/screenshots/login.png)
file(GLOB_RECURSE _asset_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*.svg)
add_custom_command(
  OUTPUT ${_shots}
  COMMAND ${CMAKE_COMMAND} -DMODE=shots -DNARVO=$<TARGET_FILE:narvo>
          -DCONFIG=${_pkg_src}/screenshot-config.json -DDATA=${_pkg_out}/screenshot-data
          -DOUT_DIR=${_pkg_out}/screenshots -P ${_pkg_src}/render-art.cmake
  DEPENDS narvo ${_pkg_src}/screenshot-config.json ${_pkg_src}/render-art.cmake ${_asset_files}
  COMMENT "Taking the store screenshots with the headless game" VERBATIM)
list(APPEND _art_outputs ${_shots})

# --- Texts configured from the project ---------------------------------------------------------
configure_file(${_pkg_src}/${NARVO_APP_ID}.metainfo.xml.in
               ${_pkg_out}/${NARVO_APP_ID}.metainfo.xml @ONLY)
configure_file(${_pkg_src}/narvo-server.service.in ${_pkg_out}/narvo-server.service @ONLY)
foreach(NARVO_DEB_NAME narvo narvo-server)
  configure_file(${_pkg_src}/changelog.in ${_pkg_out}/${NARVO_DEB_NAME}/changelog @ONLY)
  set(gz ${_pkg_out}/${NARVO_DEB_NAME}/changelog.gz)
  # -n: no name or time stamp in the archive, so the package is the same on every build.
  add_custom_command(
    OUTPUT ${gz}
    COMMAND ${NARVO_GZIP} -9nkf ${_pkg_out}/${NARVO_DEB_NAME}/changelog
    DEPENDS ${_pkg_out}/${NARVO_DEB_NAME}/changelog VERBATIM)
  list(APPEND _art_outputs ${gz})
endforeach()
# Manual pages: the game in section 6, the service in section 8.
foreach(page narvo.6 narvo-server.8)
  configure_file(${_pkg_src}/${page}.in ${_pkg_out}/man/${page} @ONLY)
  add_custom_command(
    OUTPUT ${_pkg_out}/man/${page}.gz
    COMMAND ${NARVO_GZIP} -9nkf ${_pkg_out}/man/${page}
    DEPENDS ${_pkg_out}/man/${page} VERBATIM)
  list(APPEND _art_outputs ${_pkg_out}/man/${page}.gz)
endforeach()
install(FILES ${_pkg_out}/man/narvo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT client)
install(FILES ${_pkg_out}/man/narvo-server.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8
        COMPONENT server)

# The server package's one configuration file, kept across upgrades.
file(WRITE ${_pkg_out}/conffiles "/etc/narvo/server.conf\n")

add_custom_target(narvo_package_files ALL DEPENDS ${_art_outputs})

# --- Install rules -------------------------------------------------------------------------------
# The game's binary goes where Debian keeps games (games/ beside bin/, on the players' PATH);
# share/narvo is found from either.
install(TARGETS narvo RUNTIME DESTINATION games COMPONENT client)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/narvo/assets
        COMPONENT client)
install(FILES ${CMAKE_SOURCE_DIR}/config/production.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/narvo/config COMPONENT client)
install(FILES ${_shots} DESTINATION ${CMAKE_INSTALL_DATADIR}/narvo/screenshots COMPONENT client)
install(FILES ${_pkg_src}/${NARVO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
install(FILES ${_pkg_out}/${NARVO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT client)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${_pkg_src}/copyright ${_pkg_out}/narvo/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/narvo COMPONENT client)

install(TARGETS narvo-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
install(FILES ${CMAKE_SOURCE_DIR}/server/README.md ${_pkg_src}/copyright
              ${_pkg_out}/narvo-server/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/narvo-server COMPONENT server)
# System files: under /etc and /lib/systemd when installing into /usr (the packages), under the
# prefix otherwise, so an install into a private prefix writes nothing outside it.
install(CODE [[
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(_narvo_etc "/etc/narvo")
    set(_narvo_units "/lib/systemd/system")
  else()
    set(_narvo_etc "${CMAKE_INSTALL_PREFIX}/etc/narvo")
    set(_narvo_units "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
  endif()
]] COMPONENT server)
install(CODE "file(INSTALL DESTINATION \"\${_narvo_etc}\" TYPE FILE FILES \"${_pkg_src}/server.conf\")
file(INSTALL DESTINATION \"\${_narvo_units}\" TYPE FILE FILES \"${_pkg_out}/narvo-server.service\")"
        COMPONENT server)

# --- Packages ------------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME narvo)
set(CPACK_PACKAGE_VENDOR "Narvo")
set(CPACK_PACKAGE_CONTACT "${NARVO_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${NARVO_PACKAGE_PREFIX})
# Staged through DESTDIR, so the files under /etc and /lib land in the package too.
set(CPACK_INSTALL_PREFIX ${NARVO_PACKAGE_PREFIX})
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION games)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://narvo.example/")
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME narvo)
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME narvo-server)
# Derived from the binaries, plus what they open at run time: the game's font, and libsecret,
# which keeps the sealing key in the desktop's keyring (loaded when a session bus is there).
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "fonts-dejavu-core, libsecret-1-0")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${_pkg_out}/conffiles)
set(CPACK_COMPONENT_CLIENT_DESCRIPTION
    "online slot machine game with raids, shields and tournaments
Narvo is an online, Indonesian-language slot machine game: spin three reels
for coins, shields and raids on other players, open the magic pot with
hammers, bet on heroes in the champs tournaments, and climb the event
leaderboards. It plays with in-game coins only and needs an account on a
Narvo game server.")
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "reference game back end for the Narvo slot machine game
narvo-server serves the Narvo game's REST interface, public avatars and
WebSocket on one port and keeps its players in an SQLite database. The
package runs it as a system service under its own user, configured in
/etc/narvo/server.conf.")
include(CPack)
