#!/bin/sh
# hardening-check on the packaged program: every protection that it knows
# is there. Its report is shown either way; a stack-clash "unknown" passes,
# since it only means that no frame needed a probe.
#   tests/package/hardening_test.sh PACKAGE.deb [ARCH]
# A package for another architecture (ARCH) is disassembled with that
# machine's objdump. Debian 12's hardening-check knows control-flow
# protection by x86's CET marks alone (and stack-clash probes by x86 code):
# elsewhere the control-flow check is left out.
set -eu
[ $# -eq 1 ] || [ $# -eq 2 ] || { echo "usage: $0 PACKAGE.deb [ARCH]" >&2; exit 2; }
[ -f "$1" ] || { echo "FAIL: no package $1 (make package builds it)" >&2; exit 1; }
command -v hardening-check >/dev/null ||
    { echo "FAIL: hardening-check is not installed (package devscripts)" >&2; exit 1; }
arch=${2:-$(dpkg --print-architecture)}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$1" "$root"
skip=
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
    mkdir "$root/bin"
    ln -s "$(command -v "$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)-objdump")" "$root/bin/objdump"
    PATH=$root/bin:$PATH
fi
case $arch in
    amd64 | i386) ;;
    *) skip=--nocfprotection ;;
esac
# $skip is one option or none.
# shellcheck disable=SC2086
hardening-check $skip "$root/usr/libexec/quillmark/Quillmark" ||
    { echo "FAIL: hardening-check finds a protection missing" >&2; exit 1; }
