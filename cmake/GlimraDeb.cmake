# `cpack` in a build tree: one .deb of what `cmake --install` puts in place (libraries, headers,
# the CMake package, glimra.pc, the licence), under /usr. Its CMake and pkg-config files find
# everything relative to themselves, so the package also works unpacked anywhere
# (`dpkg-deb -x`, scripts/test-package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glimra)
set(CPACK_PACKAGE_VENDOR "The Glimra developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "Glimra: a video-capture control for C++ desktop programs, with the window, component and
capture layers it is built on (Qt 6, FFmpeg); headers, CMake package and pkg-config file.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Glimra developers")
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
if(GLIMRA_SHARED)
  # The libraries' own needs, as dpkg-shlibdeps reads them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Static libraries: a program links Qt and FFmpeg itself.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-base-dev, libavformat-dev, libavcodec-dev, libavdevice-dev, libswscale-dev, libswresample-dev, libavfilter-dev, libavutil-dev, libjpeg62-turbo-dev, pkg-config")
endif()
include(CPack)
