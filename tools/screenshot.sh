#!/bin/sh
# Draws the window after a drop, with a preview, and the box of a long
# rename run over it, on a virtual X server, as two PNGs.
#   tools/screenshot.sh WINDOW_SCREENSHOT WINDOW.png PROGRESS.png
# WINDOW_SCREENSHOT is the build's tests/app/window_screenshot.
set -eu

[ $# -eq 3 ] || { echo "usage: $0 WINDOW_SCREENSHOT WINDOW.png PROGRESS.png" >&2; exit 2; }
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$1" "$2" "$3"
