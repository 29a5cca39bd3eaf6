#!/bin/sh
# The install step as an ordinary user, with sudo and apt-get replaced on
# PATH by recorders and dpkg-query by a stand-in that answers as Debian's
# does on an amd64 machine with armhf added: a missing package is installed
# through sudo, and so is one installed only for armhf, under its bare name;
# one installed for both, or of architecture all, is not. Nothing is asked
# when nothing is missing, and without sudo the message names the command to
# run as root. Then, as root, make in a checkout that belongs to another
# user: it says so, and writes nothing.
#   install_as_user_test.sh CHECKOUT
set -eu

checkout=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$checkout/tools/install_missing.sh" "$work/"
mkdir "$work/system"
cp "$checkout/tests/tools/dpkg_query_stand_in.sh" "$work/system/dpkg-query"
printf '#!/bin/sh\n[ "$*" = --print-architecture ] && echo amd64\n' > "$work/system/dpkg"
chmod 755 "$work/system/dpkg"
# What dpkg knows on this amd64 machine, as its status lists it.
cat > "$work/system/dpkg-status" <<'EOF'
qt6-wayland:armhf armhf install ok installed
libjpeg-dev:amd64 amd64 install ok installed
libjpeg-dev:armhf armhf install ok installed
fonts-dejavu-extra all install ok installed
libgtest-dev:amd64 amd64 deinstall ok config-files
libpng-dev:amd64 amd64 install reinstreq half-installed
xauth:amd64 amd64 purge ok not-installed
EOF
armhf_only=qt6-wayland
both=libjpeg-dev
all=fonts-dejavu-extra
missing=quillmark-test-package-that-does-not-exist
removed=libgtest-dev
half=libpng-dev
not_installed=xauth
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
for name in sh id grep printf cat echo sed dirname; do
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

# The packages that apt-get was asked to install, one a line.
asked() {
    sed -n 's/^sudo apt-get install -y .*--no-install-recommends //p' "$log" | tr ' ' '\n'
}

echo "the install step's table (package, what dpkg-query answered, installed):"
for p in "$armhf_only" "$both" "$all" "$missing" "$removed" "$half" "$not_installed"; do
    answer=$(PATH="$work/system" "$work/system/dpkg-query" -W -f='${binary:Package} ${Architecture} ${Status}; ' "$p" 2>&1) || true
    echo "  $p | $answer"
done

out=$(as_user "$work/with-sudo:$work/system" "$both" "$all" "$both:armhf" "$armhf_only:armhf" 2>&1) ||
    fail "nothing missing, yet it stopped: $out"
[ ! -s "$log" ] || fail "nothing missing, yet it called a tool"
echo "nothing missing ($both, $all, $both:armhf, $armhf_only:armhf): nothing asked"

out=$(as_user "$work/with-sudo:$work/system" "$armhf_only" "$both" "$all" "$missing" "$removed" 2>&1) ||
    fail "with sudo it stopped: $out"
grep -q "^apt-get" "$log" && fail "apt-get ran without sudo"
[ "$(asked)" = "$(printf '%s\n' "$armhf_only" "$missing" "$removed")" ] ||
    fail "not just $armhf_only, $missing and $removed were installed through sudo apt-get install -y"
echo "with sudo: $(grep 'apt-get install' "$log")"
: > "$log"

# Only the status "installed" is installed: a copy that an interrupted
# dpkg left half-installed, or that dpkg knows of as not installed, is
# missing, however the word ends. A package of architecture all serves
# every architecture, also asked for as NAME:ARCH.
out=$(as_user "$work/with-sudo:$work/system" "$half" "$not_installed" "$all:armhf" "$all:amd64" 2>&1) ||
    fail "half-installed and not-installed: it stopped: $out"
[ "$(asked)" = "$(printf '%s\n' "$half" "$not_installed")" ] ||
    fail "not just the half-installed $half and the not-installed $not_installed were installed," \
        "or $all:armhf or $all:amd64 was taken for missing"
echo "half-installed, not-installed and all as NAME:ARCH: $(grep 'apt-get install' "$log")"
: > "$log"

# For another architecture, that one's copy: the armhf build of a package
# installed only for amd64 is missing.
out=$(as_user "$work/with-sudo:$work/system" "$both:armhf" "$removed:armhf" "$all" 2>&1) ||
    fail "for armhf it stopped: $out"
[ "$(asked)" = "$removed:armhf" ] || fail "for armhf not just $removed:armhf was installed"
echo "for armhf: $(grep 'apt-get install' "$log")"
: > "$log"

as_user "$work/with-sudo:$work/system" --check "$both" "$all" || fail "--check: all there, yet it answered no"
if as_user "$work/with-sudo:$work/system" --check "$both" "$armhf_only"; then
    fail "--check: $armhf_only only for armhf, yet it answered yes"
fi
[ ! -s "$log" ] || fail "--check called a tool"
echo "--check: yes when all are this machine's, no for one only for armhf, and nothing installed"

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
