#!/bin/sh
# Every test of the build carries exactly one layer's label, so that
# `ctest -L LAYER` runs that layer and no test is left out of all of them.
#   labels_test.sh BUILD_DIR
set -eu
ctest --test-dir "$1" --show-only=json-v1 | python3 -c '
import json, sys
layers = {"core", "window", "mounts", "desktop", "package", "tools"}
tests = json.load(sys.stdin)["tests"]
bad = []
for test in tests:
    labels = []
    for prop in test.get("properties", []):
        if prop["name"] == "LABELS":
            labels = prop["value"]
    if len([l for l in labels if l in layers]) != 1:
        bad.append("%s: %s" % (test["name"], labels or "no label"))
if bad:
    sys.exit("Tests without exactly one layer label:\n  " + "\n  ".join(bad))
print("every test of %d has one layer label" % len(tests))
'
