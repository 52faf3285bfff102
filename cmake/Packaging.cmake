# The Debian package: after a build, `cpack -G DEB` in the build folder (or
# `cpack -G DEB -B OUT --config BUILD/CPackConfig.cmake`) writes
# wayfold_<version>-<release>_<architecture>.deb with everything `cmake --install`
# installs: wayfold and wayfold-cli with their manual pages and wayfold-cli's bash completion, the desktop entry, the
# file types it opens, the icons, and the copyright and changelog Debian asks of
# every package.
include(GNUInstallDirs)

# Who answers for the package, as its changelog and control file name them.
set(WAYFOLD_MAINTAINER "Wayfold developers <developers@wayfold.org>")
# The package's own revision of the upstream version.
set(WAYFOLD_DEBIAN_RELEASE 1)
set(WAYFOLD_DEBIAN_VERSION "${PROJECT_VERSION}-${WAYFOLD_DEBIAN_RELEASE}")

set(wayfold_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/wayfold)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${wayfold_doc_dir})
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
# Compressed without a time stamp, as Debian keeps changelogs.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/debian/changelog.Debian > ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian)
add_custom_target(wayfold-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz DESTINATION ${wayfold_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wayfold)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${WAYFOLD_DEBIAN_RELEASE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GPS file converter for Garmin handhelds and mapping programs")
# The extended description; CPack puts the summary above it and indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Wayfold converts GPS data between MapSource MPS and GDB files, GPS TrackMaker
GTM files, GPX 1.1 files, Garmin FIT files, KML and KMZ files, Garmin Training
Center TCX files and the eTrex Vista EVO and eTrex Legend WTR device files:
waypoints, tracks, routes and maps. It shows what a file holds and
draws it on a map, converts whole batches, reads every written file back to
check it, and never overwrites an existing file.
.
The package holds the desktop program, wayfold (Qt 6, in Traditional Chinese
and English), and its command-line front end, wayfold-cli.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WAYFOLD_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# The libraries the programs link come from dpkg-shlibdeps where it is installed
# (Debian's dpkg-dev); without it they are named here.
find_program(WAYFOLD_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(WAYFOLD_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(wayfold_library_depends "")
else()
  set(wayfold_library_depends "libc6, libgcc-s1, libstdc++6, libqt6core6, libqt6gui6, libqt6widgets6, libqt6network6, ")
endif()
# Nothing links a font, yet the program's texts are Chinese by default.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "${wayfold_library_depends}fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei")
# Qt's own dialogs and menus in Traditional Chinese (loaded at start when present).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

include(CPack)
