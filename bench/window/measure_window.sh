#!/usr/bin/env bash
# Measures from outside how long the main window takes to appear (to be
# mapped and visible) under a window manager on a virtual display: a bare Qt
# MDI window, the program on an empty program folder and on folders of
# 10,000 and 50,000 people, run in turn ROUNDS times; prints the median of
# each. Needs Xvfb, openbox and xdotool (installed by hand, not by the build).
#
#   bench/window/measure_window.sh BUILD_DIR FOLDER_10000 FOLDER_50000 [ROUNDS]
#
# FOLDER_N is a program folder whose almanor2002.mdb holds N people (for
# example one kept from the benchmark program); its database is copied into
# a copy of the built program folder.
set -euo pipefail
build=$(realpath "$1")
rounds=${4:-15}
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for name in empty 10000 50000; do cp -r "$build/program" "$work/$name"; done
cp "$2/almanor2002.mdb" "$work/10000/almanor2002.mdb"
cp "$3/almanor2002.mdb" "$work/50000/almanor2002.mdb"

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
mkdir -m 700 "$work/run"
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Starts a program, returns the milliseconds until a window of that title is
# visible, then ends the program.
appears() {
    local title=$1
    shift
    local start
    start=$(now_ms)
    "$@" >/dev/null 2>&1 &
    app=$!
    until xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; do :; done
    echo $(($(now_ms) - start))
    kill "$app"
    wait "$app" 2>/dev/null || true
    app=
}

# Once each unmeasured: the files read, the name indexes put in this locale's
# order where they are not.
appears 'Bare MDI window' "$build/bench/bare_mdi_window" >/dev/null
for name in empty 10000 50000; do appears Kinfolio "$work/$name/Almanor" >/dev/null; done

declare -A times
for ((i = 0; i < rounds; i++)); do
    times[bare]+="$(appears 'Bare MDI window' "$build/bench/bare_mdi_window") "
    for name in empty 10000 50000; do
        times[$name]+="$(appears Kinfolio "$work/$name/Almanor") "
    done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
for name in bare empty 10000 50000; do
    printf '%-6s median %4s ms   (%s)\n' "$name" "$(echo "${times[$name]}" | median)" "${times[$name]}"
done
