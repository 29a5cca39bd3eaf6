#!/bin/sh
# `make check` from a fresh clone, as an ordinary user, with no display:
# it passes, and runs the core and window layers and nothing else.
#   make_check_test.sh CHECKOUT
# Run as root, it clones into a folder of nobody's and runs as nobody.
set -eu

checkout=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$checkout" "$work/clone"
mkdir "$work/home"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The compiler cache of the build that runs this test, read-only: a compile
# whose command and inputs are those of that build is taken from it, any
# other is compiled, and nothing that the user builds goes into it.
cache=
if command -v ccache >/dev/null 2>&1; then
    cache=$(ccache -k cache_dir)
    [ -d "$cache" ] || cache=
    mkdir "$work/home/ccache-tmp"
fi
build=build-check
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"
    chown -R nobody:nogroup "$work/clone" "$work/home"
    as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
    # In a mount namespace of its own, the clone is seen at the checkout's
    # path and builds into the folder that make test built, so its compile
    # commands are the first build's, byte for byte (the folders are in its
    # flags); the cache, in a folder that root alone may enter, is seen in
    # one that nobody may read.
    build=build
    mkdir "$work/ccache"
    in_place() {
        unshare --mount --propagation private sh -c '
            if [ -n "$1" ]; then mount --bind "$1" "$2" && mount -o remount,bind,ro "$2" || exit 1; fi
            mount --bind "$3" "$4" || exit 1
            shift 4
            exec "$@"' in_place "$cache" "$work/ccache" "$work/clone" "$checkout" "$@"
    }
    source=$checkout
else
    as_user=
    in_place() { "$@"; }
    [ -z "$cache" ] || ln -s "$cache" "$work/ccache"
    source=$work/clone
fi

# Half the cores it may use, two to four: ctest counts it as four of its
# -j slots (as many as it has, where it has fewer).
jobs=${JOBS:-$(( $(nproc) / 2 ))}
[ "$jobs" -ge 2 ] || jobs=2
[ "$jobs" -le 4 ] || jobs=4

started=$(date +%s)
in_place $as_user env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR HOME="$work/home" \
    CCACHE_DIR="$work/ccache" CCACHE_READONLY=1 CCACHE_TEMPDIR="$work/home/ccache-tmp" \
    make -C "$source" check BUILD_CHECK="$build" JOBS="$jobs" > "$work/check.log" 2>&1 ||
    { tail -n 60 "$work/check.log" >&2; fail "make check failed"; }
grep -q "100% tests passed" "$work/check.log" || fail "make check did not say that every test passed"
tail -n 4 "$work/check.log"
echo "make check as $($as_user id -un) took $(( $(date +%s) - started )) s"

ctest --test-dir "$work/clone/$build" --show-only=json-v1 | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
layers = set()
for test in tests:
    for prop in test.get("properties", []):
        if prop["name"] == "LABELS":
            layers.update(prop["value"])
if layers != {"core", "window"}:
    sys.exit("make check built the layers %s" % sorted(layers))
print("make check built %d tests, of the layers %s" % (len(tests), sorted(layers)))
'
echo "ok"
