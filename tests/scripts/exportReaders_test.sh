#!/usr/bin/env bash
# Real address books read what Kinfolio exports: the cards of every kind of
# writer are imported with `Almanor --import`, everyone is written out with
# `Almanor --export`, and then python3-vobject parses every card and khard
# (with the cards one to a file, as a synchronised address book keeps them)
# lists every person with their name, phones, e-mail and birthday.
#   exportReaders_test.sh SOURCE_DIR BUILT_PROGRAM_FOLDER
set -euo pipefail
source="$1"
# A program folder of its own, and a lock of its own: the running Kinfolio,
# if any, is not this one.
source "$(dirname "$0")/programCopy.sh" "$2"

code=0
"$almanor" --import "$source"/tests/platform/exchange/cards/*.vcf >"$work/import.txt" 2>&1 || code=$?
[ "$code" -le 1 ] || fail "--import exited with $code: $(cat "$work/import.txt")"
"$almanor" --export "$work/all.vcf" >"$work/export.txt" || fail "--export failed: $(cat "$work/export.txt")"
people=$(sqlite3 "$db" "SELECT COUNT(*) FROM People")
[ "$people" -ge 10 ] || fail "only $people people were imported"

/usr/bin/python3 - "$work/all.vcf" "$db" "$work/vdir" <<'PY'
import os, sqlite3, sys, vobject
path, database, vdir = sys.argv[1:4]
text = open(path, encoding="utf-8").read()
cards = list(vobject.readComponents(text))
rows = sqlite3.connect(database).execute(
    "SELECT FirstName, LastName FROM People ORDER BY PeopleID").fetchall()
assert len(cards) == len(rows), (len(cards), len(rows))
# The "-" that fills the name a card of one name did not give is left out.
given = lambda name: "" if name in (None, "-") else name
for card, (first, last) in zip(cards, rows):
    assert card.version.value == "4.0"
    assert card.n.value.given == given(first) and card.n.value.family == given(last), (card.n.value, first, last)
    assert card.uid.value.startswith("urn:uuid:")
# One card to a file, as a synchronised address book keeps them.
os.makedirs(vdir)
for i, card in enumerate(text.split("BEGIN:VCARD")[1:]):
    with open(os.path.join(vdir, "%d.vcf" % i), "w", encoding="utf-8", newline="") as f:
        f.write("BEGIN:VCARD" + card)
print("vobject parsed %d cards" % len(cards))
PY

mkdir -p "$work/config/khard"
cat >"$work/config/khard/khard.conf" <<CONF
[addressbooks]
[[kinfolio]]
path = $work/vdir
[general]
default_action = list
editor = true
merge_editor = true
CONF
khard() { command khard -c "$work/config/khard/khard.conf" "$@"; }
khard list >"$work/list.txt" || fail "khard list failed"
khard phone >"$work/phone.txt" || fail "khard phone failed"
khard email >"$work/email.txt" || fail "khard email failed"
khard birthdays >"$work/birthdays.txt" || fail "khard birthdays failed"

# Every person, with every phone, e-mail address and birthday the book holds.
sqlite3 -separator '|' "$db" \
  "SELECT COALESCE(NULLIF(FirstName,'-'),''), COALESCE(NULLIF(LastName,'-'),''), COALESCE(Phone,''), COALESCE(Mobile,''), COALESCE(Business,''),
          COALESCE(Email,''), COALESCE(BirthMonth,''), COALESCE(BirthDate,'') FROM People" |
while IFS='|' read -r first last phone mobile business email month day; do
  name="$first${last:+ $last}"
  # The name as khard shows it, its other parts (a middle name, a title) between.
  listed() { grep -F -- "$first" "$1" | grep -qF -- "$last"; }
  listed "$work/list.txt" || fail "khard does not list $name"
  for number in "$phone" "$mobile" "$business"; do
    [ -z "$number" ] || grep -qF "$number" "$work/phone.txt" || fail "khard does not show $name's phone $number"
  done
  [ -z "$email" ] || grep -qF "$email" "$work/email.txt" || fail "khard does not show $name's e-mail $email"
  if [ -n "$month" ] && [ -n "$day" ]; then
    listed "$work/birthdays.txt" || fail "khard does not show $name's birthday"
  fi
done
echo "ok"
