# Builds for another Debian architecture with Debian's cross toolchain
# (crossbuild-essential-ARCH) and the target's multiarch development
# packages, which live beside the host's in /usr/lib/TRIPLET: there is no
# sysroot. The programs that the build runs (moc, uic) are the host's; the
# tests run under qemu's user-mode emulator.
#   cmake -DCMAKE_TOOLCHAIN_FILE=tools/cross/toolchain.cmake -DQUILLMARK_DEB_ARCH=arm64 ...

set(QUILLMARK_DEB_ARCH "" CACHE STRING "The Debian architecture to build for (arm64, armhf, i386, s390x...)")
if(NOT QUILLMARK_DEB_ARCH)
  message(FATAL_ERROR "Name the Debian architecture to build for: -DQUILLMARK_DEB_ARCH=arm64")
endif()
# CMake's test projects read this file again, without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLMARK_DEB_ARCH)

function(quillmark_deb_arch_variable variable out)
  execute_process(COMMAND dpkg-architecture -a${QUILLMARK_DEB_ARCH} -q${variable}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  set(${out} ${value} PARENT_SCOPE)
endfunction()

quillmark_deb_arch_variable(DEB_HOST_GNU_TYPE gnu_type)    # the compilers' prefix
quillmark_deb_arch_variable(DEB_HOST_MULTIARCH multiarch)  # the libraries' folder
quillmark_deb_arch_variable(DEB_HOST_GNU_CPU cpu)
quillmark_deb_arch_variable(DEB_BUILD_MULTIARCH build_multiarch)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cpu})
set(CMAKE_C_COMPILER ${gnu_type}-gcc)
set(CMAKE_CXX_COMPILER ${gnu_type}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${multiarch})

# Where a machine's packages cannot be installed beside the host's (their
# libc6 must be the very version of the host's, and the security archive
# may carry no updates for that machine), tools/install_cross.sh unpacks
# them into a folder of their own: a sysroot, for the compilers and qemu.
set(QUILLMARK_SYSROOT_DIR /var/cache/quillmark/sysroot-${QUILLMARK_DEB_ARCH})
if(NOT EXISTS /usr/lib/${multiarch}/libQt6Core.so AND EXISTS ${QUILLMARK_SYSROOT_DIR}/usr/lib/${multiarch}/libQt6Core.so)
  set(CMAKE_SYSROOT ${QUILLMARK_SYSROOT_DIR})
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${CMAKE_SYSROOT})
endif()

# Only the target's libraries and headers; programs are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} ${CMAKE_SYSROOT}/usr/lib/${multiarch}/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig)

# Qt's cross build takes its code generators from the host's Qt.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${build_multiarch}/cmake)

# qemu names the 32-bit x86 and ARM machines after the family.
string(REGEX REPLACE "^i[3-6]86$" "i386" qemu_cpu ${cpu})
find_program(QUILLMARK_QEMU qemu-${qemu_cpu}-static)
if(QUILLMARK_QEMU AND CMAKE_SYSROOT)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLMARK_QEMU} -L ${CMAKE_SYSROOT})
elseif(QUILLMARK_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLMARK_QEMU})
endif()
