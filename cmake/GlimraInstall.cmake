# `cmake --install`: the libraries, their public headers under include/glimra/, a CMake package
# (find_package(Glimra) gives Glimra::control and the platform's targets) and glimra.pc.
# Headers that only the sources include stay out. With GLIMRA_SHARED the libraries installed
# are the shared objects built here from the layers' static archives, which still build
# for the tests that look inside.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(GLIMRA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Glimra)
set(GLIMRA_EXPORT_MAP ${CMAKE_CURRENT_LIST_DIR}/glimra.map)
set(GLIMRA_PC_LIBS)

# A part of the package: one shared object in a GLIMRA_SHARED build (libglimra_NAME.so.1),
# made of LAYERS, else those layers' static libraries. Its headers are the layers' include/
# folders, installed under include/glimra/ (a folder that holds glimra/ itself lands there too).
#   glimra_package_part(name LAYERS layer... [DEPENDS part...] [PUBLIC lib...] [PRIVATE lib...])
function(glimra_package_part name)
  cmake_parse_arguments(PARSE_ARGV 1 part "" "" "LAYERS;DEPENDS;PUBLIC;PRIVATE")
  foreach(layer IN LISTS part_LAYERS)
    get_target_property(dir ${layer} SOURCE_DIR)
    if(EXISTS ${dir}/include/glimra)
      set(dir ${dir}/include/glimra)
    else()
      set(dir ${dir}/include)
    endif()
    install(DIRECTORY ${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/glimra
      FILES_MATCHING PATTERN "*.h")
  endforeach()
  if(NOT GLIMRA_SHARED)
    install(TARGETS ${part_LAYERS} EXPORT GlimraTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
    list(LENGTH part_LAYERS count)
    if(count EQUAL 1)
      add_library(Glimra::${name} ALIAS ${part_LAYERS})
    endif()
    set(libs)
    foreach(layer IN LISTS part_LAYERS)
      string(REGEX REPLACE "^glimra_" "-lglimra_" lib ${layer})
      list(PREPEND libs ${lib})
    endforeach()
    set(GLIMRA_PC_LIBS ${libs} ${GLIMRA_PC_LIBS} PARENT_SCOPE)
    return()
  endif()
  if(part_PUBLIC MATCHES "Qt6::")
    set_property(GLOBAL PROPERTY GLIMRA_PUBLIC_QT ON)
  endif()
  set(target glimra_${name}_shared)
  # Each layer's whole archive, by its file: linking the target would bring the static layers
  # below it along, and a second copy of the platform with them.
  add_library(${target} SHARED)
  add_library(Glimra::${name} ALIAS ${target})
  foreach(layer IN LISTS part_LAYERS)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,$<TARGET_FILE:${layer}>>")
    add_dependencies(${target} ${layer})
    get_target_property(includes ${layer} INTERFACE_INCLUDE_DIRECTORIES)
    target_include_directories(${target} PUBLIC ${includes})
  endforeach()
  list(TRANSFORM part_DEPENDS REPLACE "^(.+)$" "glimra_\\1_shared" OUTPUT_VARIABLE depends)
  target_link_libraries(${target} PUBLIC ${depends} ${part_PUBLIC} PRIVATE ${part_PRIVATE})
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--version-script=${GLIMRA_EXPORT_MAP})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME glimra_${name} EXPORT_NAME ${name}
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} LINK_DEPENDS ${GLIMRA_EXPORT_MAP}
    # The parts find each other beside themselves, also in a package unpacked anywhere.
    INSTALL_RPATH "\$ORIGIN")
  install(TARGETS ${target} EXPORT GlimraTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Unspecified)
  set(GLIMRA_PC_LIBS -lglimra_${name} ${GLIMRA_PC_LIBS} PARENT_SCOPE)
endfunction()

# The generated version header, seen in the tree as <glimra/version.h> like the installed one.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/include/glimra/version.h @ONLY)
target_include_directories(glimra_win PUBLIC $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>)
install(FILES ${PROJECT_BINARY_DIR}/include/glimra/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/glimra)

# The parts, bottom up. The platform is one shared object, so that its window registry exists
# once in a process whatever links it.
glimra_package_part(platform LAYERS glimra_win glimra_vcl glimra_vfw
  PRIVATE Qt6::Widgets PkgConfig::FFMPEG)
glimra_package_part(control LAYERS glimra_control DEPENDS platform)
set(GLIMRA_CONTROL_PC_LIBS ${GLIMRA_PC_LIBS})
# The widget for Qt programs has Qt in its API (and a pkg-config file of its own, so that
# glimra.pc of a shared package needs no Qt).
glimra_package_part(widgets LAYERS glimra_widgets DEPENDS platform PUBLIC Qt6::Widgets)

install(EXPORT GlimraTargets NAMESPACE Glimra:: DESTINATION ${GLIMRA_CMAKE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/glimra)

# A part with Qt in its API needs Qt found for its users even when it is shared.
get_property(GLIMRA_PUBLIC_QT GLOBAL PROPERTY GLIMRA_PUBLIC_QT)
if(NOT GLIMRA_PUBLIC_QT)
  set(GLIMRA_PUBLIC_QT OFF)
endif()
list(JOIN GLIMRA_FFMPEG_MODULES " " GLIMRA_FFMPEG_MODULES_TEXT)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/GlimraConfig.cmake.in
  ${PROJECT_BINARY_DIR}/GlimraConfig.cmake INSTALL_DESTINATION ${GLIMRA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/GlimraConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/GlimraConfig.cmake ${PROJECT_BINARY_DIR}/GlimraConfigVersion.cmake
  DESTINATION ${GLIMRA_CMAKE_DIR})

# Static libraries bring Qt and FFmpeg to their users' link; shared ones keep them to themselves.
# The prefix is found from where the file lies, so the package works wherever it is unpacked.
file(RELATIVE_PATH GLIMRA_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
set(GLIMRA_PC_REQUIRES)
if(NOT GLIMRA_SHARED)
  set(GLIMRA_PC_REQUIRES "Requires: Qt6Widgets ${GLIMRA_FFMPEG_MODULES_TEXT}\n")
endif()
list(JOIN GLIMRA_CONTROL_PC_LIBS " " GLIMRA_PC_LIBS_TEXT)
configure_file(${CMAKE_CURRENT_LIST_DIR}/glimra.pc.in ${PROJECT_BINARY_DIR}/glimra.pc @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/glimra-widgets.pc.in ${PROJECT_BINARY_DIR}/glimra-widgets.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/glimra.pc ${PROJECT_BINARY_DIR}/glimra-widgets.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
