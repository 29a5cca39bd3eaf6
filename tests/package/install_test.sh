#!/bin/sh
# Unpacks the Debian package into a scratch root, checks that every file a
# desktop and a user need is there, then starts the unpacked program on the
# X server that xvfb-run gives: its window with class and icon, Enter's
# notice titled by the executable's name, and a clean exit.
#   xvfb-run -a tests/package/install_test.sh PACKAGE.deb APP_ID
set -eu
[ $# -eq 2 ] || { echo "usage: $0 PACKAGE.deb APP_ID" >&2; exit 2; }
deb=$1 id=$2
[ -f "$deb" ] || { echo "FAIL: no package $deb (make package builds it)" >&2; exit 1; }
icon_sizes="16 24 32 48 64 128 256"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

root=$(mktemp -d)
pid=
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$root"
usr=$root/usr

check_files() {
    [ -L "$usr/bin/quillmark" ] || fail "/usr/bin/quillmark is not a symbolic link"
    target=$(readlink "$usr/bin/quillmark")
    [ "$target" = ../libexec/quillmark/Quillmark ] || fail "/usr/bin/quillmark points to $target"
    [ -x "$usr/libexec/quillmark/Quillmark" ] || fail "no /usr/libexec/quillmark/Quillmark"
    sections=$(readelf -SW "$usr/libexec/quillmark/Quillmark")
    ! printf '%s\n' "$sections" | grep -q '\.symtab' || fail "the program is not stripped"
    ! printf '%s\n' "$sections" | grep -q '\.comment' || fail "the program keeps its .comment section"
    for file in "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
        "share/kio/servicemenus/$id.desktop" "share/nemo/actions/$id.nemo_action" \
        "share/file-manager/actions/$id.desktop" "share/Thunar/sendto/$id.desktop" \
        "share/icons/hicolor/scalable/apps/$id.svg" share/man/man1/quillmark.1.gz \
        share/doc/quillmark/copyright share/doc/quillmark/changelog.gz; do
        [ -f "$usr/$file" ] || fail "no /usr/$file"
    done
    gzip -t "$usr/share/man/man1/quillmark.1.gz" "$usr/share/doc/quillmark/changelog.gz"
    grep -qF "This software is based in part on the work of the Independent JPEG Group." \
        "$usr/share/doc/quillmark/copyright" || fail "the copyright file lacks the IJG acknowledgement"
    for size in $icon_sizes; do
        png=$usr/share/icons/hicolor/${size}x$size/apps/$id.png
        [ -f "$png" ] || fail "no ${size} px icon"
        [ "$(png_size "$png")" = "$size x $size" ] || fail "$png is $(png_size "$png")"
    done
}

# A PNG's width and height: the two big-endian 32-bit numbers from byte 16.
png_size() {
    # shellcheck disable=SC2046
    set -- $(od -An -tu1 -j16 -N8 "$1")
    echo "$(($1 << 24 | $2 << 16 | $3 << 8 | $4)) x $(($5 << 24 | $6 << 16 | $7 << 8 | $8))"
}

# Waits at most 30 s for a visible window whose whole title is $1, with
# its case: xdotool's search ignores case.
window_titled() {
    pattern=$(printf '%s' "$1" | sed 's/\./\\./g')
    found=$(timeout 30 xdotool search --sync --onlyvisible --name "^$pattern\$" | head -n 1)
    [ -n "$found" ] || fail "no window titled \"$1\" showed"
    title=$(xdotool getwindowname "$found")
    [ "$title" = "$1" ] || fail "a window titled \"$title\" where \"$1\" was due"
    echo "$found"
}

check_window_class() {
    wm_class=$(xprop -id "$1" WM_CLASS)
    startup_class=$(sed -n 's/^StartupWMClass=//p' "$usr/share/applications/$id.desktop")
    [ "$wm_class" = "WM_CLASS(STRING) = \"quillmark\", \"$startup_class\"" ] ||
        fail "$wm_class, the menu entry has StartupWMClass=$startup_class"
}

# The icon theme is kept out of reach, so the icons come from beside the program.
check_window_icon() {
    sizes=$(xprop -len 4000000 -id "$1" _NET_WM_ICON | sed -n 's/^.*Icon (\([0-9]*\) x \1).*$/\1/p' | sort -n | tr '\n' ' ')
    [ "$sizes" = "$icon_sizes " ] || fail "window icons of sizes '$sizes'"
}

run_program() {
    mkdir "$root/home" "$root/no-data"
    mkdir -m 700 "$root/runtime"
    HOME=$root/home XDG_DATA_DIRS=$root/no-data XDG_DATA_HOME=$root/no-data \
        XDG_CONFIG_HOME=$root/home XDG_RUNTIME_DIR=$root/runtime QT_QPA_PLATFORM=xcb \
        "$usr/bin/quillmark" &
    pid=$!
    window=$(window_titled "Quillmark v1.0")
    check_window_class "$window"
    check_window_icon "$window"

    # The focus starts on the list, where Enter presses Rename.
    xdotool windowfocus --sync "$window" key Return
    notice=$(window_titled Quillmark)
    xdotool windowfocus --sync "$notice" key Return
    waited=0
    while [ -n "$(xdotool search --onlyvisible --name '^Quillmark$')" ]; do
        [ "$waited" -lt 100 ] || fail "the notice did not close"
        sleep 0.1
        waited=$((waited + 1))
    done

    # Alt+F presses Close.
    xdotool windowfocus --sync "$window" key alt+f
    waited=0
    while kill -0 "$pid" 2>/dev/null; do
        [ "$waited" -lt 200 ] || fail "the program did not end when its window closed"
        sleep 0.1
        waited=$((waited + 1))
    done
    status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

check_files
run_program
echo "PASS: package files, window, notice title and exit status"
