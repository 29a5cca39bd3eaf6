# The program is built as Debian builds its packages with hardening=+all:
# the flags of dpkg-buildflags (stack protector, fortified libc calls,
# read-only relocations bound at start-up). They go first, so that a build
# type's own optimisation level still wins.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found: building without Debian's hardening flags")
  return()
endif()

# The flags are those of the machine built for, which a cross build names.
set(host_arch)
if(CMAKE_CROSSCOMPILING)
  set(host_arch "DEB_HOST_ARCH=${QUILLMARK_DEB_ARCH}")
endif()

function(quillmark_dpkg_flags name out)
  # Options the builder sets come last, so that they still win.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${host_arch}
      "DEB_BUILD_MAINT_OPTIONS=hardening=+all $ENV{DEB_BUILD_MAINT_OPTIONS}"
      ${DPKG_BUILDFLAGS} --get ${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

quillmark_dpkg_flags(CPPFLAGS cppflags)
quillmark_dpkg_flags(CFLAGS cflags)
quillmark_dpkg_flags(CXXFLAGS cxxflags)
quillmark_dpkg_flags(LDFLAGS ldflags)

# Stack-clash probes and branch protection (x86's CET, arm64's pointer
# authentication and branch targets): the dpkg of Debian 12 leaves them out
# of hardening=+all, later ones put them in, each where the machine has it.
set(extra_flags -fstack-clash-protection)
if(QUILLMARK_DEB_ARCH MATCHES "^(amd64|i386)$")
  list(APPEND extra_flags -fcf-protection)
elseif(QUILLMARK_DEB_ARCH STREQUAL "arm64")
  list(APPEND extra_flags -mbranch-protection=standard)
endif()
include(CheckCXXCompilerFlag)
foreach(flag IN LISTS extra_flags)
  string(MAKE_C_IDENTIFIER "QUILLMARK_HAS${flag}" supported)
  check_cxx_compiler_flag(${flag} ${supported})
  if(${supported} AND NOT " ${cxxflags} " MATCHES " ${flag}[= ]")
    string(APPEND cflags " ${flag}")
    string(APPEND cxxflags " ${flag}")
    list(APPEND added_flags ${flag})
  endif()
endforeach()

# Debian 12's glibc start files (Scrt1.o, crti.o, crtn.o) bear no CET note,
# so the linker leaves the mark off the program although every object of
# ours is built for CET. The mark is forced: harmless while the loader turns
# CET on only for a process whose every object is marked, and Debian 12's
# libc and Qt are not.
if("-fcf-protection" IN_LIST added_flags)
  string(APPEND ldflags " -Wl,-z,ibt -Wl,-z,shstk")
endif()

string(PREPEND CMAKE_C_FLAGS "${cppflags} ${cflags} ")
string(PREPEND CMAKE_CXX_FLAGS "${cppflags} ${cxxflags} ")
string(PREPEND CMAKE_EXE_LINKER_FLAGS "${ldflags} ")
