#!/bin/sh
# The cross build's setup as an ordinary user, with sudo, apt-get, dpkg and
# dpkg-query replaced on PATH by stand-ins that record and change nothing
# (dpkg-query answering as Debian's does): the architecture is added, the
# archive read and the target's packages installed through sudo, those
# that only this machine has among them; a host package that only armhf
# has is installed for this machine. Without sudo the message names the
# command to run as root, and nothing is called. Where the target's Qt is
# installed already, nothing is done.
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
    cp "$checkout/tests/tools/dpkg_query_stand_in.sh" "$work/$folder/dpkg-query"
    stand_in "$work/$folder" apt-get "$record"
done
stand_in "$work/with-sudo" sudo "$record"
# The toolchain and the emulator are installed, moc and uic only for armhf;
# of the target's packages only libjpeg-dev is, beside this machine's.
status() {  # FOLDER, then more lines of dpkg's status
    {
        cat <<'EOF'
crossbuild-essential-armhf amd64 install ok installed
qemu-user-static amd64 install ok installed
qt6-base-dev-tools:armhf armhf install ok installed
qt6-base-dev:amd64 amd64 install ok installed
libjpeg-dev:amd64 amd64 install ok installed
libjpeg-dev:armhf armhf install ok installed
EOF
        shift
        printf '%s\n' "$@"
    } > "$1/dpkg-status"
}
status "$work/with-sudo"
# Without sudo, nothing of this machine's is missing.
tools="qt6-base-dev-tools:amd64 amd64 install ok installed"
status "$work/without-sudo" "$tools"
mkdir "$work/system"
for name in sh id grep printf cat echo dirname basename tr tee chmod rm sed; do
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
grep -q "^sudo apt-get install -y.* libjpeg-dev:armhf" "$log" && fail "the target's installed libjpeg-dev was installed again"
grep -qx "sudo apt-get install -y .* qt6-base-dev-tools" "$log" ||
    fail "this machine's moc and uic were not installed where only armhf's are"
grep -q "^sudo apt-get install -y.* \(crossbuild-essential-armhf\|qemu-user-static\)" "$log" &&
    fail "an installed host package was installed again"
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
: > "$log"

status "$work/with-sudo" "$tools" "qt6-base-dev:armhf armhf install ok installed"
out=$(as_user "$work/with-sudo:$work/system" 2>&1) || fail "with the target's Qt installed it stopped: $out"
grep -q "dpkg\|apt-get update\|qt6-base-dev:armhf" "$log" && fail "with the target's Qt installed it still set up armhf"
echo "with the target's Qt installed:"
sed 's/^/  /' "$log"
echo "ok"
