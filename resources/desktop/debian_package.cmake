# The Debian package, built from the install rules by `cpack -G DEB` in a build
# folder. Its dependencies come from the libraries the programs link
# (dpkg-shlibdeps), plus what Qt and the programs only load at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mixotron)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Mixotron developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DJ mixer with two decks for MP3 files")
set(CPACK_PACKAGE_DESCRIPTION
  "Mixotron plays MP3 files on two decks, measures the tempo of each track and
lets the DJ match, align, cue, scratch and cross-fade them by mouse, keyboard
or a joystick-port mixing table, and mixes on its own from a playlist.
The package holds the mixer (mixotron), its sound hardware set-up
(mixotron-setup) and the music database maker (cratefiler).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MIXOTRON_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them: Qt's platform plugins (the X11
# and Wayland windows), and a font for the texts the programs draw.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core | fonts-freefont-ttf")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

include(CPack)
