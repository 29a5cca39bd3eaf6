# Read by cpack as it packs, before package_time.cmake. A package for
# another machine takes its dependencies from that machine's libraries:
# dpkg-shlibdeps looks for them where DEB_HOST_ARCH says.
if(CPACK_QUILLMARK_CROSS_ARCH)
  set(ENV{DEB_HOST_ARCH} ${CPACK_QUILLMARK_CROSS_ARCH})
endif()
include(${CMAKE_CURRENT_LIST_DIR}/package_time.cmake)
