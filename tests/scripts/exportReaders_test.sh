#!/usr/bin/env bash
# Real address books read what Kinfolio exports, field by field: the cards of
# every kind of writer are imported with `Almanor --import`, a few people
# are added as the editors keep them (a year-less 29 February, a couple in
# Chinese script married on a year-less 29 February), everyone is written
# out with `Almanor --export`, and then python3-vobject parses every card,
# GNOME's own reader (libebook-contacts, through python3-gi) gives back each
# person's names, phones, e-mail, birthday, anniversary, spouse and photo
# (a JPEG of the photo's size), and khard (with the cards one to a file, as
# a synchronised address book keeps them) lists every person with their
# name, phones, e-mail, birthday and anniversary.
#   exportReaders_test.sh SOURCE_DIR BUILT_PROGRAM_FOLDER
set -euo pipefail
source="$1"
# A program folder of its own, and a lock of its own: the running Kinfolio,
# if any, is not this one.
source "$(dirname "$0")/programCopy.sh" "$2"

code=0
"$almanor" --import "$source"/tests/platform/exchange/cards/*.vcf >"$work/import.txt" 2>&1 || code=$?
[ "$code" -le 1 ] || fail "--import exited with $code: $(cat "$work/import.txt")"
sqlite3 "$db" <<'SQL'
INSERT INTO People (FirstName, LastName, BirthMonth, BirthDate, Gender) VALUES ('Leap', 'Day', 'February', '29', 'Female');
INSERT INTO People (FirstName, LastName, Gender, BirthMonth, BirthDate, BirthYear, AnnMonth, AnnDate)
  VALUES ('芳', '王', 'Female', 'May', '4', '1980', 'February', '29');
INSERT INTO People (FirstName, LastName, Gender, AnnMonth, AnnDate) VALUES ('伟', '李', 'Male', 'February', '29');
INSERT INTO Ann (Spouse1ID, Spouse2ID, Spouse1First, Spouse1Last, Spouse2First, Spouse2Last, AnnMonth, AnnDate)
  SELECT w.PeopleID, h.PeopleID, '芳', '王', '伟', '李', 'February', '29' FROM People w, People h
  WHERE w.FirstName = '芳' AND w.LastName = '王' AND h.FirstName = '伟' AND h.LastName = '李';
SQL
"$almanor" --export "$work/all.vcf" >"$work/export.txt" || fail "--export failed: $(cat "$work/export.txt")"
people=$(sqlite3 "$db" "SELECT COUNT(*) FROM People")
[ "$people" -ge 13 ] || fail "only $people people are in the book"

/usr/bin/python3 - "$work/all.vcf" "$db" "$work/vdir" "$work/program/PeoplePics" >"$work/expected.txt" <<'PY'
import os, sqlite3, struct, sys, unicodedata, vobject
import gi
gi.require_version("EBookContacts", "1.2")
from gi.repository import EBookContacts as E
path, database, vdir, pics = sys.argv[1:5]
text = open(path, encoding="utf-8").read()
texts = ["BEGIN:VCARD" + t for t in text.split("BEGIN:VCARD")[1:]]
cards = list(vobject.readComponents(text))
con = sqlite3.connect(database)
rows = con.execute("SELECT PeopleID, COALESCE(FirstName, ''), COALESCE(LastName, ''), COALESCE(Phone, ''), "
                   "COALESCE(Mobile, ''), COALESCE(Business, ''), COALESCE(Email, ''), BirthMonth, BirthDate, "
                   "BirthYear FROM People ORDER BY PeopleID").fetchall()
couples = {}
for w, h, month, day, year in con.execute("SELECT Spouse1ID, Spouse2ID, AnnMonth, AnnDate, AnnYear FROM Ann"):
    couples[w] = (h, month, day, year)
    couples[h] = (w, month, day, year)
months = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
          "November", "December"]
east = lambda s: s and all(unicodedata.name(c, "").startswith(("CJK", "HIRAGANA", "KATAKANA", "HANGUL")) for c in s)
def full(first, last):
    if first and last and east(first) and east(last):
        return last + first
    return " ".join(p for p in (first, last) if p)
def check(what, got, wanted):
    assert got == wanted, "%s: %r, not %r" % (what, got, wanted)
def date_of(got, what, month, day, year):
    check(what + " month", got.month, months.index(month) + 1)
    check(what + " day", got.day, int(day))
    check(what + " year", got.year, int(year) if year else 1604)  # 1604: Apple's year-less form
def picture_size(data):
    # A JPEG's size from its frame header.
    assert data[:2] == b"\xff\xd8", "the photo is not a JPEG"
    at = 2
    while at < len(data):
        marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
        if 0xC0 <= marker <= 0xC3:
            h, w = struct.unpack(">HH", data[at + 5:at + 9])
            return w, h
        at += 2 + length
    raise AssertionError("no frame in the JPEG")
# The "-" that fills the name a card of one name did not give is left out.
given = lambda name: "" if name in (None, "-") else name
names = {r[0]: full(given(r[1]), given(r[2])) for r in rows}
# A card's own full name, where it said more than its N, was kept in Notes
# and goes back out as its FN.
lines_of = {}
for pid, notes in con.execute("SELECT PeopleID, COALESCE(Notes, '') FROM People"):
    lines_of[pid] = notes.splitlines()
    # The rest of the card's N (a title, a middle name, a suffix) is in FN too.
    part = lambda label: next((l[len(label) + 2:] for l in notes.splitlines() if l.startswith(label + ": ")), "")
    row = next(r for r in rows if r[0] == pid)
    if part("Name prefix") or part("Other names") or part("Name suffix"):
        first, last = given(row[1]), given(row[2])
        core = full((first + " " + part("Other names")).strip(), last)
        name = " ".join(w for w in (part("Name prefix"), core) if w)
        names[pid] = name + (", " + part("Name suffix") if part("Name suffix") else "")
    for line in notes.splitlines():
        if line.startswith("Full name: "):
            names[pid] = line[len("Full name: "):]
assert len(cards) == len(rows), (len(cards), len(rows))
photos = 0
for card, card_text, row in zip(cards, texts, rows):
    pid, first, last, phone, mobile, business, email, bmonth, bday, byear = row
    who = names[pid]
    # vobject
    check(who + ": version", card.version.value, "3.0")
    lines = lines_of[pid]
    organisation = "Kind: organisation" in lines
    # An organisation goes out as Apple writes one: its name in FN and ORG, N empty.
    named = ("", "") if organisation else (given(first), given(last))
    check(who + ": N", (card.n.value.given, card.n.value.family), named)
    if organisation:
        check(who + ": X-ABShowAs", card.contents["x-abshowas"][0].value, "COMPANY")
    # A number with a label of the user's own goes out with it, not as a home phone.
    labels = {l.split(" label: ")[0]: l.split(" label: ", 1)[1] for l in lines if " label: " in l}
    for field, number in (("Phone", phone), ("Mobile", mobile), ("Business", business), ("E-mail", email)):
        if field in labels:
            kind = "email" if field == "E-mail" else "tel"
            groups = [l.group for l in card.contents.get(kind, []) if l.value == number]
            assert groups and groups[0] and any(l.group == groups[0] and l.value == labels[field]
                                                for l in card.contents.get("x-ablabel", [])), \
                "%s: %s %s went out without its label %s" % (who, field, number, labels[field])
    check(who + ": FN", card.fn.value, who)
    assert card.uid.value.startswith("urn:uuid:")
    # GNOME's reader
    c = E.Contact.new_from_vcard(card_text)
    name = c.get_property("name")
    check(who + ": GNOME's name", (name.given or "", name.family or ""), named)
    check(who + ": GNOME's full name", c.get_property("full-name"), who)
    # A labelled number goes out as the card gave it (its label, its own
    # parameters, and no type the card did not say), which GNOME reads as it
    # reads that card: its kind is checked where no label says it.
    for field, column, value in (("home-phone", "Phone", phone), ("mobile-phone", "Mobile", mobile),
                                 ("business-phone", "Business", business), ("email-1", "E-mail", email)):
        if column not in labels:
            check(who + ": GNOME's " + field, c.get_property(field) or "", value)
    if bmonth and bday:
        date_of(c.get_property("birth-date"), who + ": GNOME's birthday", bmonth, bday, byear)
    else:
        assert c.get_property("birth-date") is None, who + ": a birthday out of nothing"
    if pid in couples:
        spouse, amonth, aday, ayear = couples[pid]
        check(who + ": GNOME's spouse", c.get_property("spouse"), names[spouse])
        if amonth and aday:
            date_of(c.get_property("anniversary"), who + ": GNOME's anniversary", amonth, aday, ayear)
            print("anniversary\t%s\t%02d-%02d" % (card.uid.value, months.index(amonth) + 1, int(aday)))
    bmp = os.path.join(pics, "%d.bmp" % pid)
    photo = c.get_property("photo")
    if os.path.exists(bmp):
        assert photo is not None and photo.type == E.ContactPhotoType.INLINED, who + ": GNOME has no photo"
        check(who + ": GNOME's photo type", photo.get_mime_type().lower(), "image/jpeg")
        data = bytes(photo.get_inlined())
        check(who + ": vobject's photo", bytes(card.photo.value), data)
        bmp_header = open(bmp, "rb").read(26)
        check(who + ": photo size", picture_size(data), struct.unpack("<ii", bmp_header[18:26])[0:1] +
              (abs(struct.unpack("<ii", bmp_header[18:26])[1]),))
        photos += 1
    elif photo is not None:
        # A photo the card gave only as a web address was kept in Notes and
        # goes back out as that address.
        assert photo.type == E.ContactPhotoType.URI, who + ": a photo out of nothing"
        assert photo.get_uri() in card_text, who + ": a photo out of nothing"
    if bmonth and bday:
        print("birthday\t%s\t%02d.%02d" % (card.uid.value, months.index(bmonth) + 1, int(bday)))
assert photos >= 1, "no photo was exported"
# One card to a file, as a synchronised address book keeps them.
os.makedirs(vdir)
for i, card in enumerate(texts):
    with open(os.path.join(vdir, "%d.vcf" % i), "w", encoding="utf-8", newline="") as f:
        f.write(card)
print("read\t%d cards, %d photos" % (len(cards), photos), file=sys.stderr)
PY
[ -s "$work/expected.txt" ] || fail "vobject or GNOME's reader did not read the export"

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
khard birthdays --parsable --display formatted_name >"$work/birthdays.txt" || fail "khard birthdays failed"

# Every person, with every phone, e-mail address and birthday the book holds.
sqlite3 -separator '|' "$db" \
  "SELECT COALESCE(NULLIF(FirstName,'-'),''), COALESCE(NULLIF(LastName,'-'),''), COALESCE(Phone,''), COALESCE(Mobile,''), COALESCE(Business,''),
          COALESCE(Email,''), COALESCE(BirthMonth,''), COALESCE(BirthDate,'') FROM People" |
while IFS='|' read -r first last phone mobile business email month day; do
  name="$first${last:+ $last}"
  # The name as khard shows it, its other parts (a middle name, a title) between.
  # (grep -q would end the pipe early, and pipefail take the first grep's
  # broken pipe for a failure.)
  listed() { grep -F -- "$first" "$1" | grep -F -- "$last" >/dev/null; }
  listed "$work/list.txt" || fail "khard does not list $name"
  for number in "$phone" "$mobile" "$business"; do
    [ -z "$number" ] || grep -qF "$number" "$work/phone.txt" || fail "khard does not show $name's phone $number"
  done
  [ -z "$email" ] || grep -qF "$email" "$work/email.txt" || fail "khard does not show $name's e-mail $email"
done
# Every birthday on its day (a year-less 29 February too), every anniversary.
while IFS=$'\t' read -r kind uid day; do
  shown=$(khard show --format yaml "uid:$uid") || fail "khard does not show $uid"
  if [ "$kind" = birthday ]; then
    name=$(printf '%s\n' "$shown" | sed -n 's/^Formatted name: //p')
    grep -qF "$day"$'\t'"$name" <(sed 's/^[0-9]*\.//' "$work/birthdays.txt") ||
      fail "khard does not list $name's birthday on $day"
  else
    printf '%s\n' "$shown" | grep -q "^Anniversary: '[0-9]*-$day'" || fail "khard does not show $uid's anniversary $day"
  fi
done <"$work/expected.txt"
echo "ok"
