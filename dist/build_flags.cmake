# The program is built as Debian builds its packages: with the hardening
# flags of dpkg-buildflags (stack protector, fortified libc calls,
# read-only relocations). They go first, so that a build type's own
# optimisation level still wins.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found: building without Debian's hardening flags")
  return()
endif()

function(quillmark_dpkg_flags name out)
  execute_process(COMMAND ${DPKG_BUILDFLAGS} --get ${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

quillmark_dpkg_flags(CPPFLAGS cppflags)
quillmark_dpkg_flags(CFLAGS cflags)
quillmark_dpkg_flags(CXXFLAGS cxxflags)
quillmark_dpkg_flags(LDFLAGS ldflags)
string(PREPEND CMAKE_C_FLAGS "${cppflags} ${cflags} ")
string(PREPEND CMAKE_CXX_FLAGS "${cppflags} ${cxxflags} ")
string(PREPEND CMAKE_EXE_LINKER_FLAGS "${ldflags} ")
