# Sourced by the script tests that run the built program: a copy of the
# built program folder in a temporary folder ($work/program, the program
# $almanor, its database $db), with a runtime folder (so its one-copy lock)
# and a state folder of its own. The folder goes when the test ends, after
# `cleanup`, which a test may set to stop what it started.
#   source programCopy.sh BUILT_PROGRAM_FOLDER
work="$(mktemp -d)"
cleanup() { :; }
trap 'cleanup; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cp -r "$1" "$work/program"
export XDG_RUNTIME_DIR="$work/run" XDG_STATE_HOME="$work/state" TMPDIR="$work"
mkdir -m 700 "$XDG_RUNTIME_DIR"
almanor="$work/program/Almanor"
db="$work/program/almanor2002.mdb"
