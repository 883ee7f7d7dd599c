#!/usr/bin/env bash
# An import killed while it writes leaves the book as it was (SQLite's
# journal rolls it back), no temporary file, and no photo of its own for
# long: the next run of any command removes them, before any new person
# could take a photo's key.
#   importKilled_test.sh SOURCE_DIR BUILT_PROGRAM_FOLDER
set -euo pipefail
source "$(dirname "$0")/programCopy.sh" "$2"
pid=""
cleanup() { [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true; }
sqlite3 "$db" "INSERT INTO People (FirstName, LastName, Gender) VALUES ('Already', 'Here', 'Female')"
before="$(sqlite3 "$db" "SELECT group_concat(PeopleID || FirstName, ',') FROM People")"

# Many cards, each with a photo, so the import is still writing when killed.
/usr/bin/python3 - "$work/many.vcf" <<'PY'
import base64, os, struct, sys, zlib
def png(w, h):
    raw = b"".join(b"\0" + b"".join(bytes((x % 256, y % 256, 90)) for x in range(w)) for y in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
def noise(w, h):
    # A picture that does not compress: its card's photo is kept in a
    # temporary file while the import reads it.
    raw = b"".join(b"\0" + os.urandom(w * 3) for y in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(raw, 0)) + chunk(b"IEND", b"")
photo = base64.b64encode(png(300, 300)).decode()
large = base64.b64encode(noise(640, 640)).decode()
with open(sys.argv[1], "w") as f:
    for i in range(30):
        f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Large%d;Many;;;\r\nPHOTO;ENCODING=b;TYPE=PNG:%s\r\nEND:VCARD\r\n" % (i, large))
    for i in range(3000):
        f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person%d;Many;;;\r\nPHOTO;ENCODING=b;TYPE=PNG:%s\r\nEND:VCARD\r\n" % (i, photo))
PY

# An import of the many cards, killed once it has written photos.
importKilledMidway() {
  "$almanor" --import "$work/many.vcf" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    [ "$(ls "$work/program/PeoplePics" | wc -l)" -ge 20 ] && break
    sleep 0.05
  done
  [ "$(ls "$work/program/PeoplePics" | wc -l)" -ge 20 ] || fail "the import wrote no photo"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
}
importKilledMidway

[ "$(sqlite3 "$db" "PRAGMA integrity_check")" = ok ] || fail "the book is damaged"
[ "$(sqlite3 "$db" "SELECT group_concat(PeopleID || FirstName, ',') FROM People")" = "$before" ] ||
  fail "the killed import changed the book"
[ -e "$work/program/PeoplePics/.import" ] || fail "the import under way was not marked"
leftover="$(find "$work" -maxdepth 1 -type f \( -name 'Kinfolio.*' -o -name 'qt_temp.*' \))"
[ -z "$leftover" ] || fail "the killed import left temporary files: $leftover"

# The next run of a command, whichever it is, removes what the killed import
# left.
"$almanor" --export-calendar "$work/dates.ics" >/dev/null || fail "the next command failed"
[ -z "$(ls -A "$work/program/PeoplePics")" ] || fail "photos of the killed import are left: $(ls -A "$work/program/PeoplePics" | head -3)"

# An import killed again, then the next import: its own people get photos
# of their own.
importKilledMidway
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Next;Ned;;;\r\nEND:VCARD\r\n' >"$work/one.vcf"
"$almanor" --import "$work/one.vcf" >/dev/null || fail "the next import failed"
[ -z "$(ls -A "$work/program/PeoplePics")" ] || fail "photos of the killed import are left: $(ls -A "$work/program/PeoplePics" | head -3)"
echo "ok"
