#!/bin/sh
# The cross build's setup as an ordinary user, with sudo, apt-get, dpkg and
# dpkg-query replaced on PATH by stand-ins that record and change nothing:
# the architecture is added, the archive read and the target's packages
# installed through sudo; without sudo the message names the command to run
# as root, and nothing is called.
#   install_cross_as_user_test.sh CHECKOUT
set -eu

checkout=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$checkout/tools/install_cross.sh" "$checkout/tools/install_missing.sh" "$work/"
log=$work/calls.log
: > "$log"
chmod 666 "$log"

fail() { echo "FAIL: $*" >&2; [ -s "$log" ] && sed 's/^/  recorded: /' "$log" >&2; exit 1; }

stand_in() {  # FOLDER NAME BODY
    mkdir -p "$1"
    printf '#!/bin/sh\n%s\n' "$3" > "$1/$2"
    chmod 755 "$1/$2"
}
record="echo \"\$(basename \"\$0\") \$*\" >> $log"
for folder in with-sudo without-sudo; do
    # This machine is amd64 and has no other architecture yet; the
    # toolchain and the emulator are installed, no package of the target.
    stand_in "$work/$folder" dpkg "case \$1 in
    --print-architecture) echo amd64 ;;
    --print-foreign-architectures) ;;
    *) $record ;;
esac"
    stand_in "$work/$folder" dpkg-query "case \$* in
    *:armhf*) exit 1 ;;
    *) echo 'install ok installed' ;;
esac"
    stand_in "$work/$folder" apt-get "$record"
done
stand_in "$work/with-sudo" sudo "$record"
mkdir "$work/system"
for name in sh id grep printf cat echo dirname basename tr tee chmod rm; do
    ln -s "$(command -v "$name")" "$work/system/$name"
done
chmod -R a+rX "$work"

as_user() {  # PATH
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups \
            env -i PATH="$1" /bin/sh "$work/install_cross.sh" armhf
    else
        env -i PATH="$1" /bin/sh "$work/install_cross.sh" armhf
    fi
}

out=$(as_user "$work/with-sudo:$work/system" 2>&1) || fail "with sudo it stopped: $out"
grep -qx "sudo dpkg --add-architecture armhf" "$log" || fail "the architecture was not added through sudo"
grep -qx "sudo apt-get update -qq" "$log" || fail "the archive was not read through sudo"
grep -qx "sudo apt-get install -y .* qt6-base-dev:armhf .*" "$log" ||
    fail "the target's packages were not installed through sudo apt-get install -y"
grep -q "^dpkg\|^apt-get install -y\|^apt-get update" "$log" && fail "a root step ran without sudo"
echo "with sudo:"
sed 's/^/  /' "$log"
: > "$log"

if out=$(as_user "$work/without-sudo:$work/system" 2>&1); then
    fail "without sudo it went on: $out"
fi
case $out in
    *"dpkg --add-architecture armhf"*) ;;
    *) fail "without sudo the message does not name the command: $out" ;;
esac
grep -q "dpkg\|apt-get update\|apt-get install -y" "$log" && fail "without sudo it still called a root step"
echo "without sudo: $out"
echo "ok"
