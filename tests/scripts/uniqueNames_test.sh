#!/usr/bin/env bash
# No two files of src/ and tests/ share a name, so that a name (in an
# include, a build message, a debugger's stack) says which file it is.
#   uniqueNames_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
shared="$(find src tests -type f -printf '%f\n' | sort | uniq -d)"
[ -z "$shared" ] && exit 0
echo "FAIL: files that share a name:"
while IFS= read -r name; do find src tests -type f -name "$name" -printf '  %p\n'; done <<< "$shared"
exit 1
