# The Debian package that `make package` builds (cpack -G DEB).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillmark developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch renamer of photos into a numbered sequence")
file(READ ${CMAKE_CURRENT_LIST_DIR}/description.txt CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(NOT QUILLMARK_DEB_ARCH)
  message(FATAL_ERROR "The Debian package is built with Debian's tools: no dpkg here")
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUILLMARK_DEB_ARCH})
set(CPACK_DEBIAN_FILE_NAME
  ${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}.deb)
set(QUILLMARK_DEB ${PROJECT_BINARY_DIR}/${CPACK_DEBIAN_FILE_NAME})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillmark developers <quillmark@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The face that the window prefers, for its captions fit the stored layout;
# the libraries' dependencies come after it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-extra)
# Qt runs as a native client on Wayland sessions only with this plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# Drops out of KDE network folders are made local by kio-fuse.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS kio-fuse)

# The package's times come from the source; see package_time.cmake.
find_package(Git QUIET)
set(CPACK_QUILLMARK_GIT "${GIT_EXECUTABLE}")
set(CPACK_QUILLMARK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
if(CMAKE_CROSSCOMPILING)
  set(CPACK_QUILLMARK_CROSS_ARCH ${QUILLMARK_DEB_ARCH})
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_host.cmake)

include(CPack)
