#!/usr/bin/env bash
# Every test card imported and exported again keeps every property but those
# that describe the card itself, as GNOME's reader, python3-vobject and khard
# read the two (cardRoundTrip.py says how they are compared). Each writer's
# file goes into a book of its own, so its couples are made as they are
# when a user imports it.
#   cardRoundTrip_test.sh SOURCE_DIR BUILT_PROGRAM_FOLDER
set -euo pipefail
source="$1"
source "$(dirname "$0")/programCopy.sh" "$2"
cp -r "$work/program" "$work/built"

status=0
: >"$work/seen.txt"
for card in "$source"/tests/platform/exchange/cards/*.vcf; do
  rm -rf "$work/program"
  cp -r "$work/built" "$work/program"
  name=$(basename "$card" .vcf)
  code=0
  "$almanor" --import "$card" >"$work/import.txt" 2>&1 || code=$?
  [ "$code" -le 1 ] || fail "--import $name exited with $code: $(cat "$work/import.txt")"
  "$almanor" --export "$work/$name.vcf" >"$work/export.txt" || fail "--export $name failed: $(cat "$work/export.txt")"
  /usr/bin/python3 "$(dirname "$0")/cardRoundTrip.py" "$card" "$work/$name.vcf" "$work" || status=1
done
[ "$status" = 0 ] || fail "cards came back changed (above)"
# A difference the comparison lists as known that no card shows any more
# comes off its list.
/usr/bin/python3 "$(dirname "$0")/cardRoundTrip.py" --known >"$work/known.txt"
gone=$(sort -u "$work/seen.txt" | comm -13 - <(sort "$work/known.txt"))
[ -z "$gone" ] || fail "no longer different, off cardRoundTrip.py's list: $gone"
echo "ok"
