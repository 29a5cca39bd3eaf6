#!/bin/sh
# The package built for another Debian architecture: its control file names
# that architecture, its program is an ELF file for that machine built with
# the flags that dpkg-buildflags gives there, and the unpacked program,
# started under qemu's user-mode emulator with that machine's libraries on
# the offscreen platform, shows its window and ends with status 0 when the
# window is closed (by a library preloaded into it that presses Alt+F).
#   tests/package/cross_package_test.sh PACKAGE.deb ARCH EMULATOR CLOSER.so COMPILE_COMMANDS.json LINK_COMMAND_FILE
set -eu
[ $# -eq 6 ] || { echo "usage: $0 PACKAGE.deb ARCH EMULATOR CLOSER.so COMPILE_COMMANDS.json LINK_COMMAND_FILE" >&2; exit 2; }
deb=$1 arch=$2 emulator=$3 closer=$4 compile_commands=$5 link_command=$6
[ -f "$deb" ] || { echo "FAIL: no package $deb (make package ARCH=$arch builds it)" >&2; exit 1; }

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
program=$root/usr/libexec/quillmark/Quillmark

check_control() {
    found=$(dpkg-deb -f "$deb" Architecture)
    [ "$found" = "$arch" ] || fail "the control file says Architecture: $found, not $arch"
}

# readelf's name for each machine's ELF files.
elf_machine() {
    case $1 in
        amd64) echo "Advanced Micro Devices X86-64" ;;
        arm64) echo AArch64 ;;
        armhf | armel) echo ARM ;;
        i386) echo "Intel 80386" ;;
        s390x) echo "IBM S/390" ;;
        ppc64el) echo "PowerPC64" ;;
        riscv64) echo "RISC-V" ;;
        *) fail "no ELF machine known for $1" ;;
    esac
}

check_elf() {
    machine=$(readelf -h "$program" | sed -n 's/^ *Machine: *//p')
    [ "$machine" = "$(elf_machine "$arch")" ] || fail "the program is built for $machine"
}

# Every flag that dpkg-buildflags gives for the machine is in the compile
# command of the program's entry, and every link flag in its link command.
check_flags() {
    entry=$(grep -F '"command":' "$compile_commands" | grep -F 'Quillmark.cpp' | head -n 1)
    [ -n "$entry" ] || fail "no compile command for Quillmark.cpp in $compile_commands"
    for name in CPPFLAGS CXXFLAGS; do
        for flag in $(DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $name); do
            case $flag in
                -ffile-prefix-map=*) continue ;;  # names the folder dpkg-buildflags runs in
            esac
            case " $entry " in
                *" $flag "*) ;;
                *) fail "the program is compiled without $flag ($name for $arch)" ;;
            esac
        done
    done
    linked=$(cat "$link_command")
    for flag in $(DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS); do
        case " $linked " in
            *" $flag "*) ;;
            *) fail "the program is linked without $flag (LDFLAGS for $arch)" ;;
        esac
    done
}

# Debian 12's dpkg-buildflags gives arm64 no branch protection, which the
# build adds as later ones do: functions sign their return address
# (paciasp) and begin at a branch target (bti).
check_branch_protection() {
    [ "$arch" = arm64 ] || return 0
    code=$("$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)-objdump" -d "$program")
    printf '%s\n' "$code" | grep -q '[[:space:]]paciasp$' || fail "no function of the program signs its return address"
    printf '%s\n' "$code" | grep -q '[[:space:]]bti[[:space:]]' || fail "no function of the program is a branch target"
}

run_program() {
    mkdir "$root/home" "$root/no-data"
    mkdir -m 700 "$root/runtime"
    status=0
    shown=$(HOME=$root/home XDG_DATA_DIRS=$root/no-data XDG_DATA_HOME=$root/no-data \
        XDG_CONFIG_HOME=$root/home XDG_RUNTIME_DIR=$root/runtime QT_QPA_PLATFORM=offscreen \
        timeout 120 "$emulator" -E "LD_PRELOAD=$closer" "$root/usr/bin/quillmark") || status=$?
    [ "$status" -ne 124 ] || fail "the program did not end within 120 s"
    [ "$shown" = "shown: Quillmark v1.0" ] || fail "the window did not show as \"Quillmark v1.0\": '$shown'"
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

check_control
check_elf
check_flags
check_branch_protection
run_program
echo "PASS: Architecture: $arch, a $(elf_machine "$arch") program built with its flags, its window shown and closed under $(basename "$emulator")"
