#!/usr/bin/env bash
# A 200 MB file, one card of it holding a 50 MB photo and others notes of
# 10 MB, is read as a stream: the import's memory does not grow with the
# file, and every card is imported, a note past what a value may hold (8 MB)
# left out and counted.
#   importLarge_test.sh SOURCE_DIR BUILT_PROGRAM_FOLDER
set -euo pipefail
source "$(dirname "$0")/programCopy.sh" "$2"

/usr/bin/python3 - "$work/large.vcf" <<'PY'
import base64, os, sys
with open(sys.argv[1], "wb") as f:
    # 50 MB of bytes that are no picture, as base64 on one line.
    f.write(b"BEGIN:VCARD\r\nVERSION:4.0\r\nN:Photo;Big;;;\r\nPHOTO:data:image/jpeg;base64,")
    chunk = base64.b64encode(os.urandom(3 * 1024 * 1024))
    for _ in range(17):
        f.write(chunk)
    f.write(b"\r\nEND:VCARD\r\n")
    note = b"n" * (10 * 1024 * 1024)
    for i in range(14):
        f.write(b"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Long%d;Note;;;\r\nNOTE:" % i + note + b"\r\nEND:VCARD\r\n")
    f.write(b"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Small;Sam;;;\r\nEND:VCARD\r\n")
PY
size=$(stat -c %s "$work/large.vcf")
[ "$size" -gt 200000000 ] || fail "the file is only $size bytes"

# The baseline: the same program importing one small card.
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Tiny;Tia;;;\r\nEND:VCARD\r\n' >"$work/small.vcf"
rss() { /usr/bin/time -f %M "$almanor" --import "$1" 2>&1 >/dev/null | tail -1; }
small=$(rss "$work/small.vcf")
code=0
large=$(rss "$work/large.vcf") || true
[ "$(sqlite3 "$db" "SELECT group_concat(LastName, ',') FROM People ORDER BY PeopleID")" = \
  "Tiny,Photo,$(seq -s, -f 'Long%g' 0 13),Small" ] ||
  fail "the cards were not imported: $(sqlite3 "$db" "SELECT group_concat(LastName) FROM People")"
[ "$(sqlite3 "$db" "SELECT count(*) FROM People WHERE LastName LIKE 'Long%' AND Notes IS NULL")" = 14 ] ||
  fail "a note past 8 MB was kept in part"
summary=$("$almanor" --import "$work/large.vcf" 2>&1) && fail "an import with lines left out exits 0"
grep -q "^14 lines could not be read, the rest of the card imported:" <<<"$summary" ||
  fail "the lines left out are not counted: $summary"
sqlite3 "$db" "SELECT Notes FROM People WHERE FirstName = 'Big'" | grep -q "Photo: the card's picture could not be read" ||
  fail "the photo that is no picture is not mentioned"
# Peak memory: at most 8 MB of text held (the longest value read) and the
# pieces of lines; nothing near the file's 200 MB or the photo's 50.
[ "$large" -lt $((small + 40000)) ] || fail "the import took ${large} KB at its peak, the small one ${small} KB"
echo "ok (peak ${large} KB for 200 MB, ${small} KB for one card)"
