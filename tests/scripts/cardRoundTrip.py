#!/usr/bin/python3
"""Compares the cards of a vCard file with the cards Kinfolio exported after
importing it, property by property, as three real readers see them: GNOME's
own reader (libebook-contacts' EVCard, through python3-gi), python3-vobject
and khard (its view of a contact, which is what its user sees).

A property of a card read in is kept when the export has a property of the
same name, value, parameters and group, as the same reader reads them. The
order of the lines, their folding and the transfer's encoding are not
compared, and the card is compared as the reader reads each of the two:

  - names and parameter names in any letter case, TYPE as a set of words in
    small letters (TYPE=HOME;TYPE=VOICE is TYPE=home,voice; 2.1's bare
    TYPE words as GNOME's reader gives them); ENCODING and CHARSET (how the
    value was carried) and VALUE (the value's form, compared below) left out;
  - a group by its members: a grouped property matches one whose group holds
    the same properties (item3 may come back as item1);
  - structured values (N, ADR, ORG) by their parts, trailing empty parts left
    out; text with CR LF as with LF;
  - dates as dates: 1975-03-15, 19750315, a time of day after it; without a
    year (--0315, Apple's 1604 with X-APPLE-OMIT-YEAR, 0000-04-01); a date
    with no such day (1985-02-29) is kept when X-KINFOLIO-BDAY carries it;
  - a number given as a tel: URI as the number;
  - the photo by its being there: a photo goes out as a JPEG whatever it came
    in (a photo given as a web address by that address); a property with no
    value carries nothing.

What describes the card itself is left out (the one list, the README's, in
exchange/labelledLines). The export may add what a couple, a birthday or a
gender is written as side by side for the readers; a property it adds beyond
those is reported too.

  cardRoundTrip.py IN.vcf OUT.vcf SCRATCH   prints each difference not in
  KNOWN (below) and exits 1 if any; adds those it saw to SCRATCH/seen.txt.
  cardRoundTrip.py --known   prints KNOWN, for the test to compare.
"""
import base64
import re
import sys

import gi

gi.require_version("EBookContacts", "1.2")
from gi.repository import EBookContacts as E  # noqa: E402
import vobject  # noqa: E402
from khard.carddav_object import CarddavObject  # noqa: E402

CARD_ONLY = {"VERSION", "PRODID", "REV", "UID", "LABEL", "X-ABUID", "X-ABADR", "X-EVOLUTION-FILE-AS",
             "SORT-STRING", "PROFILE", "NAME", "SOURCE", "CLIENTPIDMAP", "KIND", "MEMBER"}
# What the export writes beside what the card said, so that each reader
# finds the couple, the birthday and the gender in the form it reads.
SIDE_BY_SIDE = {"UID", "N", "FN", "X-EVOLUTION-SPOUSE", "X-EVOLUTION-ANNIVERSARY", "X-ANNIVERSARY", "GENDER",
                "X-GENDER", "X-KINFOLIO-BDAY", "RELATED", "X-ABSHOWAS", "ORG"}
DATES = {"BDAY", "ANNIVERSARY", "X-ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY", "X-MS-ANNIVERSARY", "X-ABDATE",
         "X-KADDRESSBOOK-X-ANNIVERSARY", "X-KINFOLIO-BDAY"}
STRUCTURED = {"N", "ADR", "ORG", "CATEGORIES", "X-ANDROID-CUSTOM"}
LEFT_OUT_PARAMS = {"ENCODING", "CHARSET", "VALUE"}


def split_cards(text):
    text = text.lstrip("\ufeff")
    return ["BEGIN:VCARD" + t for t in re.split(r"(?im)^BEGIN:VCARD", text)[1:]]


def soft_breaks_joined(card_text):
    """2.1's quoted-printable lines with their soft line breaks joined: GNOME's
    reader and vobject both keep the '=' of a soft break in the value."""
    if not re.search(r"(?im)^VERSION:2\.1", card_text):
        return card_text
    return re.sub(r"(?im)^([^:\n]*QUOTED-PRINTABLE[^:\n]*:.*?)=\r?\n", lambda m: m.group(1), card_text)


def not_a_person(card_text):
    m = re.search(r"(?im)^KIND:(.*?)\r?$", card_text)
    return m is not None and m.group(1).strip().lower() in ("group", "location")


def date_of(text):
    """(year or None, month, day) of a vCard date, or None."""
    t = text.strip()
    m = re.match(r"^--(\d\d)-?(\d\d)$", t)
    if m:
        return (None, int(m.group(1)), int(m.group(2)))
    m = re.match(r"^(\d{4})-?(\d\d)-?(\d\d)(T.*)?$", t)
    if not m:
        return None
    year = int(m.group(1))
    return (None if year in (0, 1604) else year, int(m.group(2)), int(m.group(3)))


class Prop:
    def __init__(self, name, group, params, value):
        self.name = name.upper()
        self.group = group or ""
        self.params = params  # {NAME: frozenset or tuple}
        self.value = value
        self.group_key = None

    def key(self):
        params = tuple(sorted((k, tuple(sorted(v))) for k, v in self.params.items()))
        return (self.name, self.group_key, params, self.value)

    def shown(self):
        params = "".join(";%s=%s" % (k, ",".join(sorted(v))) for k, v in sorted(self.params.items()))
        group = "(group of %s)." % ", ".join(sorted(n for n, _ in self.group_key)) if self.group_key else ""
        value = self.value
        if isinstance(value, tuple):
            value = ";".join(str(v) for v in value)
        return "%s%s%s:%s" % (group, self.name, params, str(value)[:80])


def normal_params(raw, property_name):
    params = {}
    for name, values in raw:
        name = (name or "TYPE").upper()
        if name in LEFT_OUT_PARAMS:
            continue
        words = []
        for v in values:
            words += [w.strip().strip('"') for w in v.split(",")] if name == "TYPE" else [v]
        if name == "TYPE":
            words = [w.lower() for w in words if w]
            if property_name == "EMAIL":
                # RFC 2426: an e-mail address is of type internet unless it says otherwise.
                words = [w for w in words if w != "internet"]
                if not words:
                    continue
        params.setdefault(name, set()).update(words)
    return {k: frozenset(v) for k, v in params.items()}


def normal(name, group, params, value, structured):
    name = name.upper()
    if name in DATES:
        d = date_of(value if isinstance(value, str) else ";".join(value))
        if d is not None:
            params.pop("X-APPLE-OMIT-YEAR", None)
            return Prop(name, group, params, ("date",) + d)
    if name == "PHOTO" and isinstance(value, str) and re.match(r"^(https?|ftp):", value, re.I):
        return Prop(name, group, params, value)
    if name == "PHOTO":
        return Prop(name, group, {}, "a picture" if value else "")
    if name == "TEL" and isinstance(value, str) and value.lower().startswith("tel:"):
        value = value[4:]
    if structured and isinstance(value, (list, tuple)):
        parts = [p.replace("\r\n", "\n") for p in value]
        while parts and not parts[-1]:
            parts.pop()
        return Prop(name, group, params, tuple(parts))
    if isinstance(value, str):
        value = value.replace("\r\n", "\n")
    return Prop(name, group, params, value)


def grouped(props):
    members = {}
    for p in props:
        if p.group:
            members.setdefault(p.group.lower(), []).append(p)
    for p in props:
        if p.group:
            # A group that holds nothing else pairs the property with nothing.
            together = [m for m in members[p.group.lower()] if m.name not in CARD_ONLY]
            if len(together) > 1:
                p.group_key = frozenset((m.name, str(m.value)) for m in together)
    return props


def empty(p):
    v = p.value
    return v in ("", (), None) or (isinstance(v, tuple) and not any(str(x) for x in v))


# --- GNOME's reader
def gnome_view(card_text):
    card = E.VCard.new_from_string(card_text)
    props = []
    for a in card.get_attributes():
        name = a.get_name().upper()
        params = normal_params([(p.get_name(), p.get_values()) for p in a.get_params()], name)
        if name == "PHOTO":
            props.append(normal(name, a.get_group(), params, (a.get_values() or [""])[0], False))
            continue
        values = a.get_values()
        structured = name in STRUCTURED
        value = values if structured else ";".join(values)
        props.append(normal(name, a.get_group(), params, value, structured))
    return grouped([p for p in props if not empty(p)])


# --- vobject
def vobject_view(card_text, typed=True):
    card = vobject.readOne(card_text)
    # vobject reads none of 2.1's bare parameters (TEL;CELL): GNOME's reader
    # compares them, and both sides are compared here without parameters.
    version21 = not typed or card.version.value == "2.1"
    props = []
    for lines in card.contents.values():
        for line in lines:
            name = line.name.upper()
            params = normal_params(line.params.items(), name) if not version21 else {}
            value = line.value
            if isinstance(value, bytes):
                value = value.decode("latin-1") if name != "PHOTO" else "data" if value else ""
            elif isinstance(value, vobject.vcard.Name):
                value = [value.family, value.given, value.additional, value.prefix, value.suffix]
            elif isinstance(value, vobject.vcard.Address):
                value = [value.box, value.extended, value.street, value.city, value.region, value.code,
                         value.country]
            if isinstance(value, list):
                value = [", ".join(v) if isinstance(v, list) else v for v in value]
            props.append(normal(name, line.group, params, value, isinstance(value, list)))
    return grouped([p for p in props if not empty(p)])


# --- khard: what its user is shown of the contact
def khard_view(card_text, path, typed=True):
    with open(path, "w", encoding="utf-8") as f:
        f.write(card_text)
    contact = CarddavObject.from_file(None, path)
    # Read through vobject, which reads none of 2.1's bare parameters.
    typed = typed and contact.vcard.version.value != "2.1"
    shown = {
        "formatted name": contact.formatted_name,
        "name": (contact._get_first_names(), contact._get_additional_names(), contact._get_last_names(),
                 contact._get_name_prefixes(), contact._get_name_suffixes()),
        "nicknames": contact.nicknames, "organisations": contact.organisations, "titles": contact.titles,
        "roles": contact.roles, "phones": contact.phone_numbers, "emails": contact.emails,
        "categories": contact.categories, "notes": [n.replace("\r\n", "\n") for n in contact.notes],
        "webpages": contact.webpages, "addresses": contact.post_addresses,
        "birthday": contact.birthday, "anniversary": contact.anniversary,
    }
    props = []
    for what, value in shown.items():
        if isinstance(value, dict):
            for kind, items in value.items():
                for item in items:
                    words = {w.strip() for w in kind.lower().replace(", ", ",").split(",")}
                    if what == "emails":
                        words.discard("internet")  # the default type of an e-mail address (RFC 2426)
                    kinds = {"TYPE": frozenset(words)} if typed else {}
                    props.append(Prop(what, "", kinds, repr(item)))
        elif isinstance(value, list):
            for item in value:
                props.append(Prop(what, "", {}, repr(item)))
        elif value:
            v = value
            if hasattr(v, "month"):
                v = (None if v.year in (1604, 1900) else v.year, v.month, v.day)
            props.append(Prop(what, "", {}, repr(v)))
    return props


def in_30(p):
    """A property of vCard 4.0 (or one a 3.0 card took from it) as the 3.0
    export writes it: ANNIVERSARY as X-ANNIVERSARY, a spouse named in
    RELATED as X-EVOLUTION-SPOUSE, and one named by a UID by the UID this
    book gives the partner (UIDs are the book's own)."""
    if p.name == "ANNIVERSARY":
        return Prop("X-ANNIVERSARY", p.group, p.params, p.value)
    if p.name == "RELATED" and "spouse" in p.params.get("TYPE", ()):
        if isinstance(p.value, str) and p.value.startswith("urn:uuid:"):
            return Prop("RELATED", "", {"TYPE": frozenset({"spouse"})}, "a partner's UID")
        return Prop("X-EVOLUTION-SPOUSE", "", {}, p.value)
    return p


def differences(reader, who, before, after):
    out = []
    wanted = [in_30(p) if reader != "khard" else p for p in before if p.name not in CARD_ONLY]
    after = [Prop("RELATED", "", q.params, "a partner's UID")
             if q.name == "RELATED" and str(q.value).startswith("urn:uuid:") else q for q in after]
    got = list(after)
    for p in wanted:
        match = next((q for q in got if q.key() == p.key()), None)
        if match is None and p.name == "BDAY" and isinstance(p.value, tuple):
            # A date with no such day goes out without its year, its text beside it.
            kept = next((q for q in got if q.name == "X-KINFOLIO-BDAY" and q.value == p.value), None)
            if kept is not None:
                got = [q for q in got if q is not kept and q.name != "BDAY"]
                continue
        if match is None:
            out.append("%s: %s: lost %s" % (reader, who, p.shown()))
        else:
            got.remove(match)
    for q in got:
        if q.name in CARD_ONLY or q.name in SIDE_BY_SIDE or reader == "khard" or q.name == "X-ABLABEL":
            continue
        out.append("%s: %s: added %s" % (reader, who, q.shown()))
    return out


# The differences that remain, each with why; the test fails on any other,
# and on one of these that is gone (take it off the list).
KNOWN = {
    # The gender goes out as GENDER:F and X-GENDER:Female, whatever letters
    # the card said it in (Samsung's X-GENDER:F).
    ("박서연", "lost", "X-GENDER"),
    ("김민준", "lost", "X-GENDER"),
}


def known(difference):
    m = re.match(r"^\w+: (.*?): (lost|added) (?:\(group of [^)]*\)\.)?([A-Za-z0-9-]+)", difference)
    return m and (m.group(1), m.group(2), m.group(3).upper())


def main():
    before_path, after_path, scratch = sys.argv[1:4]
    before = [soft_breaks_joined(c) for c in split_cards(open(before_path, encoding="utf-8-sig").read()) if not not_a_person(c)]
    after = split_cards(open(after_path, encoding="utf-8").read())
    if len(before) != len(after):
        print("%s: %d cards in, %d out" % (before_path, len(before), len(after)))
        return 1, set()
    found = []
    for b, a in zip(before, after):
        who = vobject.readOne(a).fn.value
        found += differences("GNOME", who, gnome_view(b), gnome_view(a))
        typed = b.find("VERSION:2.1") < 0
        theirs = differences("vobject", who, vobject_view(b), vobject_view(a, typed))
        theirs += differences("khard", who, khard_view(b, scratch + "/before.vcf"),
                              khard_view(a, scratch + "/after.vcf", typed))
        # vobject (and khard through it) keeps only what comes before an
        # unescaped comma in a card's FN; the export escapes it, and GNOME's
        # reader compares the two.
        fn = re.search(r"(?m)^FN[^:\n]*:(.*?)\r?$", b)
        if fn and re.search(r"(?<!\\),", fn.group(1)):
            theirs = [d for d in theirs if ": lost FN:" not in d and ": lost FORMATTED NAME:" not in d]
        found += theirs
    for line in found:
        if known(line) not in KNOWN:
            print(line)
    return (1 if any(known(line) not in KNOWN for line in found) else 0), {known(line) for line in found}


if __name__ == "__main__":
    if sys.argv[1:] == ["--known"]:
        for who, what, name in sorted(KNOWN):
            print("%s\t%s\t%s" % (who, what, name))
        sys.exit(0)
    status, seen = main()
    # The differences seen, for the test to find a known one that is gone.
    with open(sys.argv[3] + "/seen.txt", "a", encoding="utf-8") as f:
        for who, what, name in sorted(k for k in seen if k):
            f.write("%s\t%s\t%s\n" % (who, what, name))
    sys.exit(status)
