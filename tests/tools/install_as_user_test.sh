#!/bin/sh
# The install step as an ordinary user, with sudo and apt-get replaced on
# PATH by recorders: a missing package is installed through sudo, nothing
# is asked when nothing is missing, and without sudo the message names the
# command to run as root. Then, as root, make in a checkout that belongs to
# another user: it says so, and writes nothing.
#   install_as_user_test.sh CHECKOUT
set -eu

checkout=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$checkout/tools/install_missing.sh" "$work/"
log=$work/calls.log
: > "$log"
chmod 666 "$log"

fail() { echo "FAIL: $*" >&2; [ -s "$log" ] && sed 's/^/  recorded: /' "$log" >&2; exit 1; }

# Recorders: each writes its command line and succeeds, so that nothing is
# installed for real.
recorders() {  # FOLDER TOOL...
    mkdir -p "$1"
    dir=$1
    shift
    for name in "$@"; do
        printf '#!/bin/sh\necho "%s $*" >> %s\n' "$name" "$log" > "$dir/$name"
        chmod 755 "$dir/$name"
    done
}
recorders "$work/with-sudo" sudo apt-get
recorders "$work/without-sudo" apt-get
# Only the system's own tools besides the recorders: sudo must not be found.
mkdir "$work/system"
for name in sh id grep printf cat echo dpkg-query; do
    ln -s "$(command -v "$name")" "$work/system/$name"
done
chmod -R a+rX "$work"

as_user() {  # PATH, then the arguments of the install step
    path=$1
    shift
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups \
            env -i PATH="$path" /bin/sh "$work/install_missing.sh" "$@"
    else
        env -i PATH="$path" /bin/sh "$work/install_missing.sh" "$@"
    fi
}

missing=quillmark-test-package-that-does-not-exist
present=dpkg

out=$(as_user "$work/with-sudo:$work/system" "$present" 2>&1) || fail "nothing missing, yet it stopped: $out"
[ ! -s "$log" ] || fail "nothing missing, yet it called a tool"
echo "nothing missing: nothing asked"

out=$(as_user "$work/with-sudo:$work/system" "$present" "$missing" 2>&1) || fail "with sudo it stopped: $out"
grep -qx "sudo apt-get install -y .* $missing" "$log" || fail "the package was not installed through sudo apt-get install -y"
grep -q "^apt-get" "$log" && fail "apt-get ran without sudo"
grep -q "$present" "$log" && fail "an installed package was asked for"
echo "with sudo: $(grep 'apt-get install' "$log")"
: > "$log"

if out=$(as_user "$work/without-sudo:$work/system" "$missing" 2>&1); then
    fail "without sudo it went on: $out"
fi
case $out in
    *"apt-get install -y --no-install-recommends $missing"*) ;;
    *) fail "without sudo the message does not name the command: $out" ;;
esac
[ ! -s "$log" ] || fail "without sudo it still called a tool"
echo "without sudo: $out"

if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the check of a checkout that belongs to another user is left out"
    echo "ok"
    exit 0
fi
theirs=$work/theirs
mkdir -p "$theirs/tools"
cp "$checkout/Makefile" "$theirs/"
cp "$checkout/tools/check_owner.sh" "$checkout/tools/install_missing.sh" "$theirs/tools/"
chown -R nobody:nogroup "$theirs"
before=$(cd "$theirs" && find . | sort)
for target in run test check; do
    if out=$(make -C "$theirs" "$target" 2>&1); then
        fail "make $target as root in nobody's checkout went on: $out"
    fi
    case $out in
        *"belongs to nobody: run make as nobody, not as root"*) ;;
        *) fail "make $target as root in nobody's checkout said: $out" ;;
    esac
done
after=$(cd "$theirs" && find . | sort)
[ "$before" = "$after" ] || fail "make wrote into nobody's checkout"
[ ! -s "$log" ] || fail "make called a tool in nobody's checkout"
echo "as root in nobody's checkout: $out"
echo "ok"
