#!/bin/sh
# Packs the build tree again with the clock a day on, into a scratch folder,
# and checks that the package is the same bytes as the one that make
# package made from the same tree, and
# that every time in them is the time of the source (SOURCE_DATE_EPOCH,
# else the last commit), not of the packing. Where the two differ, it shows
# how: the members of both packages and of their archives with their
# times, sizes and checksums, and the first differing byte.
#   tests/package/reproducible_test.sh CPACK CPackConfig.cmake SOURCE_DIR PACKAGE
set -eu
[ $# -eq 4 ] || { echo "usage: $0 CPACK CPackConfig.cmake SOURCE_DIR PACKAGE" >&2; exit 2; }
cpack=$1 config=$2 source=$3 package=$4
name=$(basename "$package")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in faketime git ar dpkg-deb sha256sum; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
export TZ=UTC LC_ALL=C
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# pack FOLDER [COMMAND-THAT-RUNS-CPACK...]
pack() {
    folder=$scratch/$1
    shift
    "$@" "$cpack" --config "$config" -B "$folder" >"$folder.log" 2>&1 ||
        { cat "$folder.log"; fail "cpack failed"; }
    [ -f "$folder/$name" ] || { cat "$folder.log"; fail "cpack made no $name"; }
}

# Name, time and size of each member of the ar archive $1, read from the
# headers, since ar tv shows the time in minutes only.
ar_members() {
    total=$(stat -c %s "$1")
    offset=8
    while [ "$offset" -lt "$total" ]; do
        header=$(tail -c +$((offset + 1)) "$1" | head -c 60)
        size=$(printf '%s' "$header" | cut -c49-58 | tr -d ' ')
        printf '%s\n' "$header" | cut -c1-28 | tr -s ' '
        echo "$size"
        offset=$((offset + 60 + size + size % 2))
    done | paste -d '' - -
}

# Everything of the package $1 that can differ, one item a line.
describe() {
    echo "ar members (name, time, size):"
    ar_members "$1"
    echo "control.tar:"
    dpkg-deb --ctrl-tarfile "$1" | tar -tv --full-time
    echo "data.tar:"
    dpkg-deb --fsys-tarfile "$1" | tar -tv --full-time
    unpacked=$(mktemp -d -p "$scratch")
    dpkg-deb -R "$1" "$unpacked"
    echo "contents:"
    (cd "$unpacked" && find . -type f | sort | xargs sha256sum)
}

show_difference() {
    describe "$1" >"$scratch/first.txt"
    describe "$2" >"$scratch/later.txt"
    if diff -u "$scratch/first.txt" "$scratch/later.txt"; then
        echo "Members, times and contents agree; the compressed archives differ:"
        cmp "$1" "$2" || true
    fi
}

source_time=${SOURCE_DATE_EPOCH:-}
[ -n "$source_time" ] || source_time=$(git -C "$source" log -1 --format=%ct) ||
    fail "neither SOURCE_DATE_EPOCH nor a git history in $source"
stamp=$(date -d "@$source_time" '+%F %T')

[ -f "$package" ] || fail "no $package: make package builds it"
# A package made before the last commit is of another source: its stamp
# says so before the packing would.
made=$(ar_members "$package" | head -n 1 | cut -d ' ' -f 2)
[ "$made" = "$source_time" ] ||
    fail "$package is stamped $made, not the source's $source_time: it was made from another commit (make package)"
pack later faketime -f +1d
first=$package later=$scratch/later/$name
echo "first: $(sha256sum "$first" | cut -d ' ' -f 1)"
echo "later: $(sha256sum "$later" | cut -d ' ' -f 1)"
if ! cmp -s "$first" "$later"; then
    show_difference "$first" "$later"
    fail "packing the same tree twice gives two different packages"
fi

describe "$first" >"$scratch/first.txt"
times=$(awk '/^ar members/ { ar = 1; next } /^control.tar/ { ar = 0; tar = 1; next }
    /^data.tar/ { next } /^contents/ { tar = 0 } ar { print $2 } tar { print $4 " " $5 }' "$scratch/first.txt" | sort -u)
[ "$times" = "$(printf '%s\n%s' "$source_time" "$stamp" | sort -u)" ] || {
    cat "$scratch/first.txt"
    fail "times other than the source's $source_time ($stamp) in the package"
}
echo "PASS: two packings a day apart give the same package, stamped $stamp"
