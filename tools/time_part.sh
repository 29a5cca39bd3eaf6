#!/bin/sh
# The table of where make test's time went: each part is run through this
# script, which adds a line "PART<TAB>SECONDS<TAB>OUTCOME" to the table.
#   tools/time_part.sh TABLE [--layers] PART COMMAND...
#   tools/time_part.sh --table TABLE
# With --layers the part is a ctest run, and its lines of ctest's label
# summary (each layer's tests and their seconds, added up over the tests run
# side by side) follow it in the table. A part that fails prints the table
# so far, so that a run that stops still says where its time went.
set -u

print_table() {
    [ -f "$1" ] || return 0
    echo
    echo "== Where the time went (seconds, wall clock; a layer's line is its tests' own seconds added up)"
    awk -F '\t' '
        { printf "%-52s %6s  %s\n", $1, $2, $3 }
        $1 !~ /^  / { total += $2 }
        END { printf "%-52s %6d\n", "total", total }' "$1"
}

if [ "${1-}" = --table ]; then
    print_table "$2"
    exit 0
fi

table=$1
shift
layers=false
if [ "${1-}" = --layers ]; then
    layers=true
    shift
fi
part=$1
shift
mkdir -p "$(dirname "$table")"

start=$(date +%s)
status=0
if $layers; then
    log=$(mktemp)
    # The status of ctest, not of tee.
    { "$@" 2>&1; echo "$?" >"$log.status"; } | tee "$log"
    status=$(cat "$log.status")
else
    "$@" || status=$?
fi
seconds=$(($(date +%s) - start))

outcome=ok
[ "$status" -eq 0 ] || outcome="FAILED (status $status)"
printf '%s\t%s\t%s\n' "$part" "$seconds" "$outcome" >>"$table"
if $layers; then
    # "core    =  12.34 sec*proc (464 tests)", one line per label.
    awk '/^Label Time Summary:/ { on = 1; next }
        on && /=/ { sub(/^ +/, ""); split($0, f, " *= *"); split(f[2], t, " ");
                    tests = $0; sub(/.*\(/, "", tests); sub(/\).*/, "", tests);
                    printf "  %s (%s)\t%d\t\n", f[1], tests, t[1] + 0.5; next }
        on { on = 0 }' "$log" >>"$table"
    rm -f "$log" "$log.status"
fi
[ "$status" -eq 0 ] || print_table "$table"
exit "$status"
