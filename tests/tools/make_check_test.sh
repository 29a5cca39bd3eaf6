#!/bin/sh
# `make check` from a fresh clone, as an ordinary user, with no display:
# it passes, and runs the core and window layers and nothing else.
#   make_check_test.sh CHECKOUT
# Run as root, it clones into a folder of nobody's and runs as nobody.
set -eu

checkout=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$checkout" "$work/clone"
mkdir "$work/home"
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"
    chown -R nobody:nogroup "$work/clone" "$work/home"
    as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
else
    as_user() { "$@"; }
fi

fail() { echo "FAIL: $*" >&2; exit 1; }

started=$(date +%s)
as_user env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR HOME="$work/home" \
    make -C "$work/clone" check JOBS="${JOBS:-2}" > "$work/check.log" 2>&1 ||
    { tail -n 60 "$work/check.log" >&2; fail "make check failed"; }
grep -q "100% tests passed" "$work/check.log" || fail "make check did not say that every test passed"
tail -n 4 "$work/check.log"
echo "make check as $(as_user id -un) took $(( $(date +%s) - started )) s"

ctest --test-dir "$work/clone/build-check" --show-only=json-v1 | python3 -c '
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
