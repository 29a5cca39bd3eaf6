#!/bin/sh
# dpkg-query -W -f FORMAT PATTERN... as Debian's answers it, from the table
# dpkg-status beside it: one line for each architecture's copy of a
# package, "BINARY-PACKAGE ARCHITECTURE WANT EFLAG STATUS", with "-" for
# the empty architecture of a package that dpkg knows of but never had.
# A bare name matches every copy, NAME:ARCH only that architecture's; an
# unmatched pattern is named on stderr and the exit status is 1, after the
# others' lines, as dpkg-query 1.21 does.
set -eu
table=$(dirname "$0")/dpkg-status
[ "${1-}" = -W ] || { echo "stand-in dpkg-query: only -W is known here, not: $*" >&2; exit 2; }
shift
case ${1-} in
    -f) format=$2; shift 2 ;;
    -f*) format=${1#-f}; format=${format#=}; shift ;;
    --showformat=*) format=${1#*=}; shift ;;
    *) echo "stand-in dpkg-query: only -f FORMAT is known here" >&2; exit 2 ;;
esac

status=0
for pattern in "$@"; do
    name=${pattern%%:*}
    case $pattern in *:*) arch=${pattern#*:} ;; *) arch= ;; esac
    found=false
    while read -r package architecture want eflag state; do
        [ "${package%%:*}" = "$name" ] || continue
        [ "$architecture" != - ] || architecture=
        [ -z "$arch" ] || [ "$arch" = "$architecture" ] || continue
        found=true
        line=$(printf '%s' "$format" | sed \
            -e "s/\${binary:Package}/$package/g" -e "s/\${Package}/$name/g" \
            -e "s/\${Architecture}/$architecture/g" -e "s/\${Status}/$want $eflag $state/g" \
            -e "s/\${db:Status-Want}/$want/g" -e "s/\${db:Status-Eflag}/$eflag/g" \
            -e "s/\${db:Status-Status}/$state/g")
        case $line in
            *'${'*) echo "stand-in dpkg-query: a field not known here: $format" >&2; exit 2 ;;
        esac
        printf '%b' "$line"
    done < "$table"
    $found || { echo "dpkg-query: no packages found matching $pattern" >&2; status=1; }
done
exit $status
