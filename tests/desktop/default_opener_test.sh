#!/bin/sh
# Installing the program beside an image viewer must not make it what a
# double click on a photo opens. Both entries go into one private
# applications folder with its mimeinfo.cache, and nothing else is seen: no
# mimeapps.list anywhere, no desktop that would answer in its own way. Then
# GLib (what GTK file managers ask) and xdg-mime must name the viewer.
#
# The second case gives the program's entry a MimeType line: the same
# lookups then name the program, which is why the entry has none, and which
# shows that the lookups see the entry at all.
#   tests/desktop/default_opener_test.sh INSTALL_PREFIX VIEWER_ROOT APP_ID
set -eu
[ $# -eq 3 ] || { echo "usage: $0 INSTALL_PREFIX VIEWER_ROOT APP_ID" >&2; exit 2; }
prefix=$1 viewer_root=$2 id=$3
entry=$prefix/share/applications/$id.desktop
viewer=org.xfce.ristretto.desktop
[ -f "$entry" ] || { echo "FAIL: no installed entry $entry" >&2; exit 1; }
[ -f "$viewer_root/usr/share/applications/$viewer" ] || { echo "FAIL: no unpacked $viewer" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# A folder of its own for each case, holding only the two entries.
private_desktop() {
    dir=$scratch/$1
    mkdir -p "$dir/data/applications" "$dir/data-home" "$dir/config" "$dir/config-dirs" "$dir/home"
    cp "$2" "$dir/data/applications/$id.desktop"
    cp "$viewer_root/usr/share/applications/$viewer" "$dir/data/applications/"
    update-desktop-database "$dir/data/applications" >&2
    [ -f "$dir/data/applications/mimeinfo.cache" ] ||
        { echo "FAIL: update-desktop-database wrote no mimeinfo.cache" >&2; exit 1; }
    echo "$dir"
}

# A session of no known desktop: xdg-mime then reads the XDG folders as
# every other program does, and asks no desktop's own tool. Both programs
# are on PATH, as installed: GLib passes over an entry whose program is not.
in_private_desktop() {
    dir=$1
    shift
    env -i PATH="$prefix/bin:$viewer_root/usr/bin:/usr/bin:/bin" LC_ALL=C.UTF-8 HOME="$dir/home" \
        XDG_DATA_DIRS="$dir/data" XDG_DATA_HOME="$dir/data-home" \
        XDG_CONFIG_HOME="$dir/config" XDG_CONFIG_DIRS="$dir/config-dirs" \
        GIO_USE_VFS=local GIO_USE_VOLUME_MONITOR=unix "$@"
}

check_default() {
    case_name=$1 dir=$2 expected=$3
    # "Default application for “image/jpeg”: ID"
    from_gio=$(in_private_desktop "$dir" gio mime image/jpeg | sed -n 's/^Default application for .*: //p')
    from_xdg=$(in_private_desktop "$dir" xdg-mime query default image/jpeg)
    if [ "$from_gio" = "$expected" ] && [ "$from_xdg" = "$expected" ]; then
        echo "PASS: $case_name: gio and xdg-mime name $expected"
        return
    fi
    [ "$from_gio" = "$expected" ] || fail "$case_name: gio mime image/jpeg names '$from_gio', not $expected"
    [ "$from_xdg" = "$expected" ] || fail "$case_name: xdg-mime query default image/jpeg names '$from_xdg', not $expected"
}

as_installed=$(private_desktop as-installed "$entry")
check_default "the entry as installed" "$as_installed" "$viewer"

sed '/^\[Desktop Entry\]$/a MimeType=image/jpeg;' "$entry" >"$scratch/with-mime-type.desktop"
with_mime_type=$(private_desktop with-mime-type "$scratch/with-mime-type.desktop")
check_default "the entry given MimeType=image/jpeg;" "$with_mime_type" "$id.desktop"

exit "$failed"
