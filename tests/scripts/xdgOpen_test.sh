#!/usr/bin/env bash
# xdg-open of a vCard file on a display with no desktop (xdg-utils' generic
# mode, which reads the launcher's Exec line itself) starts Kinfolio with the
# file; a file opened while it runs goes to the running copy, and that
# xdg-open ends at once, with success.
#   xdgOpen_test.sh SOURCE_DIR BUILT_PROGRAM_FOLDER
set -euo pipefail
source "$1/scripts/deps"
source "$(dirname "$0")/programCopy.sh" "$2"
display_pid="" first_pid="" opener_pid=""
cleanup() {
  for p in $first_pid $opener_pid $display_pid; do
    kill -9 "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
}
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION WAYLAND_DISPLAY
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

# The launcher as the run command installs it, the default for vCard files.
kinfolio_install_launcher "$work/program"
printf '[Default Applications]\ntext/vcard=kinfolio.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
for name in first second; do
  printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:%s;Ann;;;\r\nEND:VCARD\r\n' "$name" >"$work/$name.vcf"
done

# A display of its own, with no desktop on it.
exec 3>"$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
display_pid=$!
exec 3>&-
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

# The first file starts Kinfolio (xdg-open waits for it in this mode).
xdg-open "$work/first.vcf" >"$work/opener.log" 2>&1 &
opener_pid=$!
for _ in $(seq 1 300); do
  compgen -G "$XDG_RUNTIME_DIR/kinfolio-*.socket" >/dev/null && break
  kill -0 "$opener_pid" 2>/dev/null || fail "xdg-open ended without starting Kinfolio: $(cat "$work/opener.log")"
  sleep 0.1
done
compgen -G "$XDG_RUNTIME_DIR/kinfolio-*.socket" >/dev/null || fail "Kinfolio did not start"
first_pid="$(pgrep -n -f -x -- "$almanor $work/first.vcf" || true)"
[ -n "$first_pid" ] || fail "Kinfolio was not started with the file: $(pgrep -a -f -- "$almanor" || true)"

# The second file goes to the running copy.
code=0
timeout 30 xdg-open "$work/second.vcf" >"$work/second.log" 2>&1 || code=$?
[ "$code" -eq 0 ] || fail "xdg-open of a file while Kinfolio runs exits $code: $(cat "$work/second.log")"
[ -z "$(pgrep -f -x -- "$almanor $work/second.vcf" || true)" ] || fail "a second copy is still running"
kill -0 "$first_pid" 2>/dev/null || fail "the running copy ended"
echo "ok"
