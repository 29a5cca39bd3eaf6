#!/bin/sh
# tools/install_missing.sh on a system without Debian's package tools: with
# dpkg-query and apt-get out of PATH it names the packages and goes on, as
# root and as an ordinary user.
#   install_missing_test.sh SCRIPT
set -eu

script=$1
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
chmod 755 "$bin"
# The commands that a system of another family has as well, and nothing of
# Debian's package tools.
for name in sh id grep rm chmod printf cat env setpriv; do
    tool=$(command -v "$name") || continue
    ln -s "$tool" "$bin/$name"
done

fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # as whom, then the command that runs the script
    who=$1
    shift
    out=$("$@" 2>&1) || fail "as $who it stopped (status $?): $out"
    case $out in
        *"cmake qt6-base-dev"*) ;;
        *) fail "as $who it did not name the packages: $out" ;;
    esac
    echo "as $who: $out"
}

PATH=$bin
export PATH
command -v dpkg-query >/dev/null 2>&1 && fail "dpkg-query is still on PATH"
command -v apt-get >/dev/null 2>&1 && fail "apt-get is still on PATH"
check "$(id -un)" /bin/sh "$script" cmake qt6-base-dev
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null 2>&1 || fail "setpriv is needed (Debian package util-linux)"
    check nobody setpriv --reuid=nobody --regid=nogroup --clear-groups /bin/sh "$script" cmake qt6-base-dev
fi
echo "ok"
