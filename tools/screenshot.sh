#!/bin/sh
# Starts the program on a virtual X server and saves its window as a PNG.
#   tools/screenshot.sh BINARY OUTPUT.png
set -eu

if [ "${1:-}" = --inside ]; then
    binary=$2 output=$3 grabber=$4
    "$binary" &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true' EXIT
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "Quillmark v1.0" | head -n 1)
    # The window is mapped before its first paint has arrived.
    sleep 1
    "$grabber" "$window" "$output"
    exit 0
fi

[ $# -eq 2 ] || { echo "usage: $0 BINARY OUTPUT.png" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
output=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
grabber=$(dirname "$output")/window_png
cc -O2 -Wall -Wextra -o "$grabber" "$here/window_png.c" -lX11 -lpng
xvfb-run -a -s "-screen 0 2200x1600x24" "$here/screenshot.sh" --inside "$binary" "$output" "$grabber"
echo "saved $output"
