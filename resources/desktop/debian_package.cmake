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
# and Wayland windows), a font for the texts the programs draw, and FFmpeg, which
# the decoder opens with dlopen by the sonames of the headers it was built with
# (platform/ffmpeg_library.h); Debian names each library's package after its
# soname's major version (libavformat59 for libavformat.so.59).
set(mixotron_ffmpeg_packages "")
foreach(library libavutil libavcodec libavformat)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_${library}_VERSION}")
  if(NOT major)
    message(FATAL_ERROR "No version of ${library} from pkg-config (platform/CMakeLists.txt)")
  endif()
  string(APPEND mixotron_ffmpeg_packages ", ${library}${major}")
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-dejavu-core | fonts-freefont-ttf${mixotron_ffmpeg_packages}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

include(CPack)
