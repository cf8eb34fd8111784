# `cmake --build BUILD --target docs`: the reference of the public headers a host program uses,
# as HTML in BUILD/docs/html, with the pages of the platform settings and of the error ids
# (scripts/reference-pages writes them from the README and the sources). Every public
# declaration must be documented: a warning fails the build.
find_package(Doxygen)
if(NOT DOXYGEN_FOUND)
  return()
endif()
# The headers the reference covers, and the folders they are included from.
set(GLIMRA_DOC_HEADERS
  ${PROJECT_SOURCE_DIR}/control/include/control/glimra.h
  ${PROJECT_SOURCE_DIR}/control/include/control/glimra_events.h
  ${PROJECT_SOURCE_DIR}/platform/vfw/include/vfw/vfw.h
  ${PROJECT_SOURCE_DIR}/platform/vfw/include/vfw/capture_ext.h
  ${PROJECT_SOURCE_DIR}/widgets/include/glimra/capture_widget.h
  ${PROJECT_SOURCE_DIR}/widgets/include/glimra/capture_sources.h
  ${PROJECT_BINARY_DIR}/include/glimra/version.h)
set(GLIMRA_DOC_INCLUDE_ROOTS
  ${PROJECT_SOURCE_DIR}/control/include
  ${PROJECT_SOURCE_DIR}/platform/vfw/include
  ${PROJECT_SOURCE_DIR}/widgets/include
  ${PROJECT_BINARY_DIR}/include)

set(pages ${PROJECT_BINARY_DIR}/docs/pages)
file(GLOB_RECURSE reported_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*.cpp)
add_custom_command(OUTPUT ${pages}/errors.md ${pages}/settings.md
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/reference-pages
          ${PROJECT_SOURCE_DIR} ${pages}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/reference-pages ${PROJECT_SOURCE_DIR}/README.md
          ${PROJECT_SOURCE_DIR}/platform/vfw/include/vfw/vfw.h ${reported_sources}
  COMMENT "The reference's pages of error ids and platform settings")
add_custom_target(docs_pages DEPENDS ${pages}/errors.md ${pages}/settings.md)

set(DOXYGEN_PROJECT_NAME "Glimra")
set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
set(DOXYGEN_PROJECT_BRIEF "A video-capture control for C++ desktop programs")
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/docs)
set(DOXYGEN_GENERATE_LATEX NO)
set(DOXYGEN_QUIET YES)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_NO_PARAMDOC NO)
set(DOXYGEN_WARN_AS_ERROR FAIL_ON_WARNINGS)
set(DOXYGEN_DISTRIBUTE_GROUP_DOC YES)
set(DOXYGEN_EXTRACT_PRIVATE NO)
# Pages and files are named from these roots on, never from the machine's paths.
set(DOXYGEN_FULL_PATH_NAMES YES)
set(DOXYGEN_STRIP_FROM_PATH ${GLIMRA_DOC_INCLUDE_ROOTS} ${PROJECT_SOURCE_DIR}/docs ${pages})
set(DOXYGEN_STRIP_FROM_INC_PATH ${GLIMRA_DOC_INCLUDE_ROOTS})
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${PROJECT_SOURCE_DIR}/docs/reference.md)
set(DOXYGEN_HAVE_DOT NO)
doxygen_add_docs(docs
  ${PROJECT_SOURCE_DIR}/docs/reference.md
  ${PROJECT_SOURCE_DIR}/docs/properties.md
  ${pages}/settings.md
  ${pages}/errors.md
  ${GLIMRA_DOC_HEADERS}
  COMMENT "The API reference")
add_dependencies(docs docs_pages)
