#!/bin/sh
# tools/install_missing.sh on a system without Debian's package tools: with
# dpkg-query and apt-get out of PATH it names the packages and goes on, as
# root and as an ordinary user.
#   install_missing_test.sh [--closed] SCRIPT
# With --closed the script is first put in a folder that only its owner may
# enter, as a checkout made with mktemp -d or in /root is.
set -eu

if [ "$1" = --closed ]; then
    closed=$(mktemp -d)
    cp "$2" "$closed/"
    status=0
    "$0" "$closed/$(basename "$2")" || status=$?
    rm -rf "$closed"
    exit "$status"
fi

bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
chmod 755 "$bin"
# A copy that the user nobody can read: the checkout may be in a folder that only its
# owner may enter.
script=$bin/install_missing.sh
cp "$1" "$script"
chmod 755 "$script"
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
