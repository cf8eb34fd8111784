# `cmake --install`: the static libraries of the control and its platform layers, their public
# headers, a CMake package (find_package(Glimra) gives Glimra::control, Glimra::vfw,
# Glimra::vcl and Glimra::win) and glimra.pc. Headers that only the sources include stay out.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(GLIMRA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Glimra)

install(TARGETS glimra_control glimra_widgets glimra_vfw glimra_vcl glimra_win
  EXPORT GlimraTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY
    ${PROJECT_SOURCE_DIR}/control/include/
    ${PROJECT_SOURCE_DIR}/widgets/include/
    ${PROJECT_SOURCE_DIR}/platform/win/include/
    ${PROJECT_SOURCE_DIR}/platform/vcl/include/
    ${PROJECT_SOURCE_DIR}/platform/vfw/include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(EXPORT GlimraTargets NAMESPACE Glimra:: DESTINATION ${GLIMRA_CMAKE_DIR})

list(JOIN GLIMRA_FFMPEG_MODULES " " GLIMRA_FFMPEG_MODULES_TEXT)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/GlimraConfig.cmake.in
  ${PROJECT_BINARY_DIR}/GlimraConfig.cmake INSTALL_DESTINATION ${GLIMRA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/GlimraConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/GlimraConfig.cmake ${PROJECT_BINARY_DIR}/GlimraConfigVersion.cmake
  DESTINATION ${GLIMRA_CMAKE_DIR})

# The libraries are static, so their users link Qt and FFmpeg too: both are Requires, not
# Requires.private, for a plain `pkg-config --libs glimra`.
# The prefix is found from where the file lies, so `cmake --install --prefix` anywhere works.
file(RELATIVE_PATH GLIMRA_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/glimra.pc.in ${PROJECT_BINARY_DIR}/glimra.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/glimra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
