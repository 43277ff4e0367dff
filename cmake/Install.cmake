# Installs the game where a desktop looks for it: the executable, its assets beside it in the data
# folder, the launcher entry, the icon at the usual sizes and the AppStream metadata with a screenshot.
include(GNUInstallDirs)

set(LATCHKEY_APP_ID org.latchkey.Latchkey)
set(LATCHKEY_DESKTOP ${CMAKE_SOURCE_DIR}/desktop)
set(LATCHKEY_ICON_SIZES 16 24 32 48 64 128 256 512)

# The installed game finds its assets from its own folder, wherever the tree was put (a package, a
# prefix, a temporary root); run from the build folder it uses the source tree's.
file(RELATIVE_PATH LATCHKEY_ASSETS_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/latchkey/assets)
target_compile_definitions(latchkey PRIVATE LATCHKEY_INSTALLED_ASSETS="${LATCHKEY_ASSETS_FROM_BIN}")

install(TARGETS latchkey RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/latchkey/assets)
install(FILES ${LATCHKEY_DESKTOP}/${LATCHKEY_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${LATCHKEY_DESKTOP}/${LATCHKEY_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${LATCHKEY_DESKTOP}/latchkey.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${LATCHKEY_APP_ID}.svg)

# The raster icons, drawn from the SVG at build time.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icons "")
foreach(size ${LATCHKEY_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${LATCHKEY_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${LATCHKEY_DESKTOP}/latchkey.svg
    DEPENDS ${LATCHKEY_DESKTOP}/latchkey.svg
    COMMENT "Drawing the ${size}x${size} icon")
  list(APPEND icons ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(latchkey_icons ALL DEPENDS ${icons})

# The screenshot the metadata names, taken by the game itself from a play script; a release puts it at
# the address the metadata gives.
set(screenshot ${CMAKE_BINARY_DIR}/screenshots/hall.png)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots)
add_custom_command(OUTPUT ${screenshot}
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:latchkey> --headless --size 800x480
          --script ${LATCHKEY_DESKTOP}/screenshot.script
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots
  DEPENDS latchkey ${LATCHKEY_DESKTOP}/screenshot.script
  COMMENT "Taking the store screenshot")
add_custom_target(latchkey_screenshot ALL DEPENDS ${screenshot})
install(FILES ${screenshot} DESTINATION ${CMAKE_INSTALL_DATADIR}/latchkey/screenshots)

# The installed tree (or the package's) holds every file in its place, its launcher entry and metadata
# pass their validators, and the game starts from it with its own assets, from any folder.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(APPSTREAMCLI appstreamcli REQUIRED)
set(LATCHKEY_INSTALL_CHECK ${CMAKE_SOURCE_DIR}/tests/install/installed_game.sh)
list(JOIN LATCHKEY_ICON_SIZES " " icon_sizes)
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
set(LATCHKEY_INSTALL_CHECK_ENV "APP_ID=${LATCHKEY_APP_ID}" "ICON_SIZES=${icon_sizes}" "EMULATOR=${emulator}"
    "DESKTOP_FILE_VALIDATE=${DESKTOP_FILE_VALIDATE}" "APPSTREAMCLI=${APPSTREAMCLI}")
add_test(NAME installed_game
         COMMAND ${LATCHKEY_INSTALL_CHECK} install ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/installed_game)
set_tests_properties(installed_game PROPERTIES ENVIRONMENT "${LATCHKEY_INSTALL_CHECK_ENV}")
