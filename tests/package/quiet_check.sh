#!/bin/sh
# Runs a checker and fails when it fails or reports any error or warning
# (infos and hints pass). Its whole report is shown either way.
#   tests/package/quiet_check.sh COMMAND [ARGUMENT...]
set -u
report=$("$@" 2>&1)
status=$?
printf '%s\n' "$report"
if [ "$status" -ne 0 ]; then
    echo "FAIL: $1 ended with status $status" >&2
    exit 1
fi
# desktop-file-validate writes "FILE: error: ...", appstreamcli and lintian "E: ..." and "W: ...".
if printf '%s\n' "$report" | grep -Eq '^[EW]: |: (error|warning): '; then
    echo "FAIL: $1 reported errors or warnings" >&2
    exit 1
fi
exit 0
