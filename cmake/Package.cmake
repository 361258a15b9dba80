# The Debian package: `cpack -G DEB` in a built build folder writes ragbrawl_<version>_amd64.deb.
# It installs under /usr (the program in /usr/games, the data in /usr/share/games/ragbrawl); its
# Depends come from the libraries the program really links (dpkg-shlibdeps) plus the font.
set(CPACK_PACKAGE_NAME ragbrawl)
set(CPACK_PACKAGE_VENDOR "The Ragbrawl developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "melee arena of physics-driven ragdoll fighters")
set(CPACK_PACKAGE_DESCRIPTION
    "Steer a physics-driven ragdoll fighter armed with a sword, an axe, a mace,
pitchforks or bare hands, and fight every enemy of the arena while the enemies
fight everyone. Buy weapons with the money wins pay, unlock skins and arenas,
and level up to meet larger line-ups. Keyboard and mouse, gamepad and touch
controls; six interface languages. Nothing is sent over the network.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(RB_PACKAGE_MAINTAINER "The Ragbrawl developers <maintainers@ragbrawl.invalid>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${RB_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The interface font; the package links to the system's copy instead of carrying its own.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Runs on the staged tree before it is packed: Debian's own layout for the font, the man page and the
# copyright file.
set(RB_PACKAGE_FONT_TARGET /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
configure_file(${CMAKE_SOURCE_DIR}/cmake/DebianStaging.cmake.in ${CMAKE_BINARY_DIR}/DebianStaging.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/DebianStaging.cmake)

include(CPack)
