#!/bin/sh
# Says why make must not go on, or nothing: run as root in a checkout that
# belongs to someone else, a build would leave files there that the owner
# can neither change nor remove.
#   tools/check_owner.sh [CHECKOUT]
set -eu
[ "$(id -u)" -eq 0 ] || exit 0
owner=$(stat -c %u "${1:-.}")
[ "$owner" -ne 0 ] || exit 0
name=$(id -nu "$owner" 2>/dev/null || echo "user $owner")
echo "This checkout belongs to $name: run make as $name, not as root" \
     "(missing packages are then installed through sudo); nothing was done"
