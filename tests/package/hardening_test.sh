#!/bin/sh
# hardening-check on the packaged program: every protection that it knows
# is there. Its report is shown either way; a stack-clash "unknown" passes,
# since it only means that no frame needed a probe.
#   tests/package/hardening_test.sh PACKAGE.deb
set -eu
[ $# -eq 1 ] || { echo "usage: $0 PACKAGE.deb" >&2; exit 2; }
[ -f "$1" ] || { echo "FAIL: no package $1 (make package builds it)" >&2; exit 1; }
command -v hardening-check >/dev/null ||
    { echo "FAIL: hardening-check is not installed (package devscripts)" >&2; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$1" "$root"
hardening-check "$root/usr/libexec/quillmark/Quillmark" ||
    { echo "FAIL: hardening-check finds a protection missing" >&2; exit 1; }
