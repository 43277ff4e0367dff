# The Debian package (`cpack -G DEB` in the build folder): what cmake --install puts in place, under /usr,
# with the libraries' packages found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME latchkey)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR "The Latchkey developers")
set(CPACK_PACKAGE_CONTACT "The Latchkey developers <games@latchkey-publisher.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "touch-driven escape game: find the key and leave the locked house")
set(CPACK_PACKAGE_DESCRIPTION "Latchkey is a point-and-click escape game made for touch screens. Walk the\
 four rooms of a locked house, tap into close-ups, collect items, use them where they fit, and solve the\
 locks and puzzles until the main key opens the front door.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fonts are read through fontconfig, not linked; SDL2, libcurl and SDL2_mixer are opened, not linked,
# by a window run, once the network is first used and by the window's sound; libmpv is opened only for
# the walkthrough video, which shows its failed state without it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-quicksand, fonts-dejavu-core, libsdl2-2.0-0, libcurl4, libsdl2-mixer-2.0-0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libmpv2")
if(CMAKE_CROSSCOMPILING AND LATCHKEY_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${LATCHKEY_DEBIAN_ARCH})
endif()
include(CPack)

# The package builds, holds the installed tree and declares its dependencies, and its game starts.
add_test(NAME packaged_game
         COMMAND ${LATCHKEY_INSTALL_CHECK} package ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/packaged_game)
set_tests_properties(packaged_game PROPERTIES ENVIRONMENT "${LATCHKEY_INSTALL_CHECK_ENV}")
