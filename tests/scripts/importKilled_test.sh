#!/usr/bin/env bash
# An import killed while it writes leaves the book as it was (SQLite's
# journal rolls it back) and no photo of its own for long: the next import
# removes them, before any new person could take a photo's key.
#   importKilled_test.sh SOURCE_DIR BUILT_PROGRAM_FOLDER
set -euo pipefail
source "$(dirname "$0")/programCopy.sh" "$2"
pid=""
cleanup() { [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true; }
sqlite3 "$db" "INSERT INTO People (FirstName, LastName, Gender) VALUES ('Already', 'Here', 'Female')"
before="$(sqlite3 "$db" "SELECT group_concat(PeopleID || FirstName, ',') FROM People")"

# Many cards, each with a photo, so the import is still writing when killed.
/usr/bin/python3 - "$work/many.vcf" <<'PY'
import base64, struct, sys, zlib
def png(w, h):
    raw = b"".join(b"\0" + b"".join(bytes((x % 256, y % 256, 90)) for x in range(w)) for y in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
photo = base64.b64encode(png(300, 300)).decode()
with open(sys.argv[1], "w") as f:
    for i in range(3000):
        f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person%d;Many;;;\r\nPHOTO;ENCODING=b;TYPE=PNG:%s\r\nEND:VCARD\r\n" % (i, photo))
PY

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

[ "$(sqlite3 "$db" "PRAGMA integrity_check")" = ok ] || fail "the book is damaged"
[ "$(sqlite3 "$db" "SELECT group_concat(PeopleID || FirstName, ',') FROM People")" = "$before" ] ||
  fail "the killed import changed the book"
[ -e "$work/program/PeoplePics/.import" ] || fail "the import under way was not marked"

# The next import removes what the killed one left; its own people get
# photos of their own.
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Next;Ned;;;\r\nEND:VCARD\r\n' >"$work/one.vcf"
"$almanor" --import "$work/one.vcf" >/dev/null || fail "the next import failed"
[ -z "$(ls -A "$work/program/PeoplePics")" ] || fail "photos of the killed import are left: $(ls -A "$work/program/PeoplePics" | head -3)"
echo "ok"
