/*
 * Turns the vCard properties People has no column for into labelled Notes lines ("Label (kind):
 * value") on import, and reads such lines back into properties on export. linesForTheRest walks a
 * card in order, skipping card-only properties and those a column takes. ownLine gives each
 * property's line by its own rule, and an "Other" line naming the property stands in where there
 * is no rule. comesBackAs runs each line through propertiesOfNotes to check that it rebuilds its
 * property, and withItsForm adds the property's name, group and parameters to the bracket where
 * that is needed. propertiesOfNotes also pulls out the lines holding cut column values, name
 * parts, couple forms and column parameters, and leaves unknown lines in the note.
 */
#include "labelledLines.h"
#include "exchange/contactsExchange.h"

#include "platform/exchange/vcard.h"

#include <QRegularExpression>

namespace exchange {

using platform::exchange::VCard;
using platform::exchange::VCardProperty;

// Compared as written, in capitals. linesForTheRest skips these, and propertiesOfNotes leaves an
// "Other" line naming one of them in the note, so an export never gets a second VERSION or UID
// from Notes.
const QStringList& cardOnlyProperties() {
    // The format and maker of the card, its revision and identity, Apple's
    // address format and how a program files or sorts the card; what
    // kind of card it is, and a group's members (a group is not a person).
    static const QStringList names = {
        "VERSION", "PRODID", "REV", "UID", "LABEL", "X-ABUID", "X-ABADR", "X-EVOLUTION-FILE-AS",
        "SORT-STRING", "PROFILE", "NAME", "SOURCE", "CLIENTPIDMAP", "KIND", "X-ADDRESSBOOKSERVER-KIND",
        "MEMBER", "X-ADDRESSBOOKSERVER-MEMBER"};
    return names;
}

bool describesTheCard(const VCardProperty& property) { return cardOnlyProperties().contains(property.name); }

// Splits an X-ANDROID-CUSTOM value into kind, value, numeric type and label; any other property
// gives a default AndroidCustom. Missing parts come back empty and a type that is not a number
// becomes -1, so "…relation;Ann" has type -1.
AndroidCustom androidCustom(const VCardProperty& property) {
    AndroidCustom out;
    if (property.name != QLatin1String("X-ANDROID-CUSTOM")) return out;
    // A server that parses cards as text (Radicale, through python-vobject)
    // gives the entry back with each ';' escaped: its parts are the same.
    QStringList parts = property.components();
    // Only when the components come back as a single part: there the escaped value reads as one
    // piece, and splitting its text on ';' recovers the kind, value, type and label.
    if (parts.size() == 1) parts = property.text().split(QLatin1Char(';'));
    QString kind = parts.value(0).trimmed();
    // 24 is the length of that prefix, so "vnd.android.cursor.item/relation" becomes "relation".
    if (kind.startsWith(QLatin1String("vnd.android.cursor.item/"))) kind = kind.mid(24);
    out.kind = kind;
    out.value = parts.value(1).trimmed();
    bool number = false;
    const int type = parts.value(2).trimmed().toInt(&number);
    out.type = number ? type : -1;
    out.label = parts.value(3).trimmed();
    return out;
}

// 14 is the index of "spouse" in androidRelation's table.
bool isAndroidSpouse(const VCardProperty& property) {
    const AndroidCustom a = androidCustom(property);
    return a.kind == QLatin1String("relation") && a.type == 14;
}

// Type 1 is the one androidEvent calls "anniversary".
bool isAndroidAnniversary(const VCardProperty& property) {
    const AndroidCustom a = androidCustom(property);
    return a.kind == QLatin1String("contact_event") && a.type == 1;
}

// Group first, then each parameter as NAME=v1,v2, all joined by "; ": group item1 with TYPE=HOME
// and TYPE=pref gives "item1; TYPE=HOME,pref". Names keep the order of their first appearance, and
// repeated names merge. Values holding ',', ';' or ':' are quoted, so bracketOf's parameter
// pattern reads each as one token.
QString groupAndParameters(const VCardProperty& p) {
    QStringList out;
    if (!p.group.isEmpty()) out.append(p.group);
    // The transfer's own parameters describe the bytes, not the value.
    static const QStringList transfer = {"ENCODING", "CHARSET"};
    QStringList names;
    QHash<QString, QStringList> values;
    for (const auto& [name, value] : p.params) {
        // The line holds decoded text, so ENCODING and CHARSET would describe bytes that are no
        // longer there.
        if (transfer.contains(name)) continue;
        if (!names.contains(name)) names.append(name);
        values[name].append(value);
    }
    for (const QString& name : names) {
        QStringList each;
        for (const QString& v : values.value(name))
            each.append(v.contains(QLatin1Char(',')) || v.contains(QLatin1Char(';')) || v.contains(QLatin1Char(':'))
                            ? QLatin1Char('"') + v + QLatin1Char('"')
                            : v);
        out.append(name + QLatin1Char('=') + each.join(QLatin1Char(',')));
    }
    return out.join(QStringLiteral("; "));
}

// The bracket of a "kept, N bytes" line is the group and parameters without TYPE tokens that only
// restate the media type. With mediaType "image/jpeg", TYPE=JPEG matches the subtype "jpeg"
// case-insensitively and goes; with ENCODING present every TYPE token goes.
QString keptBracket(const VCardProperty& p) {
    QStringList tokens = groupAndParameters(p).split(QStringLiteral("; "), Qt::SkipEmptyParts);
    // In 3.0's binary form (ENCODING=b) TYPE is the media type.
    const bool typeIsTheMedia = !p.param(QStringLiteral("ENCODING")).isEmpty();
    // Where there is no '/', indexOf gives -1 and mid(0) keeps the whole media type.
    const QString subtype = p.mediaType.mid(p.mediaType.indexOf(QLatin1Char('/')) + 1);
    tokens.removeIf([&](const QString& t) {
        return t.startsWith(QLatin1String("TYPE="), Qt::CaseInsensitive) &&
               (typeIsTheMedia || (!subtype.isEmpty() && t.compare(QStringLiteral("TYPE=") + subtype, Qt::CaseInsensitive) == 0));
    });
    return tokens.join(QStringLiteral("; "));
}

// Reads back what withItsForm and groupAndParameters write. "manager; X-MS-MANAGER; item2;
// TYPE=WORK" gives group "item2", params "TYPE=WORK" and kind "manager; X-MS-MANAGER". Only the
// first token that looks like a group is taken; a second one stays in the kind.
Bracket bracketOf(const QString& inside) {
    // A group is a name of letters ending in digits ("item1"); a parameter
    // NAME=value with nothing in it that could end the property's header.
    static const QRegularExpression group(QStringLiteral("^[A-Za-z-]*\\d+$"));
    static const QRegularExpression parameter(QStringLiteral("^[A-Za-z0-9-]+=(\"[^\"]*\"|[^;:\"]*)$"));
    Bracket b;
    QStringList kind;
    for (const QString& token : inside.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
        if (b.group.isEmpty() && group.match(token).hasMatch())
            b.group = token;
        else if (parameter.match(token).hasMatch())
            b.params += (b.params.isEmpty() ? "" : ";") + token.toUtf8();
        else
            kind.append(token);
    }
    b.kind = kind.join(QStringLiteral("; "));
    return b;
}

bool saysTheKind(const QString& label) {
    static const QStringList words = {"home",   "work",    "cell",    "voice",  "fax",    "pager",
                                      "mobile", "homefax", "workfax", "iphone", "main",   "office",
                                      "business"};
    return words.contains(label.trimmed().toLower());
}

// The kind in a line's bracket: the TYPE values lower-cased, without PREF, INTERNET and VOICE,
// then the card's label for the property. TYPE=WORK,PREF with the label "Office" gives "work,
// Office".
QString lineKind(const VCard& card, const VCardProperty& p) {
    QStringList words;
    for (const QString& t : p.param(QStringLiteral("TYPE")))
        if (t != QLatin1String("PREF") && t != QLatin1String("INTERNET") && t != QLatin1String("VOICE"))
            words.append(t.toLower());
    const QString label = card.labelOf(p);
    if (!label.isEmpty()) words.append(label);
    return words.join(QStringLiteral(", "));
}


namespace {

// Android's relation types, by number.
QString androidRelation(const AndroidCustom& a) {
    // Index 0 is null, so type 0 falls through to the entry's own label; the names cover types 1
    // to 14.
    static const char* const names[] = {nullptr,  "assistant", "brother",  "child",       "domestic partner",
                                        "father", "friend",    "manager",  "mother",      "parent",
                                        "partner", "referred by", "relative", "sister",  "spouse"};
    // Any type outside 1..14, including -1 for a type that is not a number, gives the entry's own
    // label.
    if (a.type > 0 && a.type < int(std::size(names))) return QLatin1String(names[a.type]);
    return a.label;
}

// Declared ahead because androidEntry, defined before it, probes it.
QString androidEvent(const AndroidCustom& a);

// A line back as Android's entry: "Related (child)" as relation type 3,
// "Date (First day at work)" as an event of type 0 with its own label,
// "Nickname" as a nickname of type 1; the 16 fields Android writes.
QString androidEntry(const QString& label, const QString& kind, const QString& value) {
    // Any label other than Related or Date goes out as a nickname of type 1.
    QString what = QStringLiteral("nickname"), own;
    int type = 1;
    if (label == QLatin1String("Related") || label == QLatin1String("Date")) {
        const bool related = label == QLatin1String("Related");
        what = related ? QStringLiteral("relation") : QStringLiteral("contact_event");
        type = 0;
        // Reverse lookup through the probes; the last type whose name equals the kind wins.
        // "child" gives 3. "First day at work" names no type, so it stays 0 and goes into the
        // label field. An empty kind skips the loop and gives type 0 with no label.
        for (int t = 1; t < 15 && !kind.isEmpty(); ++t) {
            AndroidCustom probe;
            probe.type = t;
            if ((related ? androidRelation(probe) : androidEvent(probe)) == kind) type = t;
        }
        if (type == 0) own = kind;
    }
    QStringList fields = {QStringLiteral("vnd.android.cursor.item/") + what, platform::exchange::vcardEscaped(value),
                          QString::number(type), own};
    while (fields.size() < 16) fields.append(QString());
    return fields.join(QLatin1Char(';'));
}

// Android's event types, by number.
QString androidEvent(const AndroidCustom& a) {
    switch (a.type) {
    case 1: return QStringLiteral("anniversary");
    case 2: return QStringLiteral("other");
    case 3: return QStringLiteral("birthday");
    default: return a.label;
    }
}

// A property's Apple label as a line says it: Apple's own in small letters
// ("child"), the user's own as written ("Начало работы").
QString labelAsWritten(const VCard& card, const VCardProperty& p) {
    // Only an X-ABLABEL of the same group counts, compared case-insensitively, so a property with
    // no group has no label. A label starting with the marker appleLabel writes is a built-in one
    // and comes out lower-cased.
    for (const VCardProperty& l : card.properties)
        if (l.name == QLatin1String("X-ABLABEL") && !p.group.isEmpty() &&
            l.group.compare(p.group, Qt::CaseInsensitive) == 0)
            return l.text().startsWith(QLatin1String("_$!<")) ? card.labelOf(p).toLower() : card.labelOf(p);
    return {};
}

QString withKind(const QString& label, const QString& kind) {
    return kind.isEmpty() ? label : label + QStringLiteral(" (") + kind + QLatin1Char(')');
}

// A blank value gives an empty line, which linesForTheRest drops at its end.
QString line(const QString& label, const QString& value) {
    const QString v = value.trimmed();
    return v.isEmpty() ? QString() : label + QStringLiteral(": ") + v;
}

// Trims each part, drops the empty ones and joins with ", ": {" Ann", "", "Lee"} gives "Ann, Lee".
QString joinedParts(const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) kept.append(part.trimmed());
    return kept.join(QStringLiteral(", "));
}

// Messaging addresses in each writer's own property: the service they name.
const QStringList& messagingProperties() {
    static const QStringList services = {"X-JABBER", "X-AIM",    "X-ICQ",     "X-MSN",        "X-YAHOO",
                                         "X-SKYPE",  "X-SKYPE-USERNAME", "X-GOOGLE-TALK", "X-GTALK",
                                         "X-GADUGADU", "X-GROUPWISE", "X-TWITTER", "X-QQ"};
    return services;
}

// For a property named after a service, service is the name after "X-" lower-cased
// ("X-SKYPE-USERNAME" gives "skype-username"). For IMPP and the two generic names it is cleared,
// and ownLine reads X-SERVICE-TYPE instead. Anything else gives false.
bool messaging(const QString& name, QString& service) {
    if (messagingProperties().contains(name)) {
        service = name.mid(2).toLower();
        return true;
    }
    service.clear();
    return name == QLatin1String("IMPP") || name == QLatin1String("X-MS-IMADDRESS") ||
           name == QLatin1String("X-KADDRESSBOOK-X-IMADDRESS");
}

// Whether the full name says no more than the name's parts: every word of
// it is one of theirs, in any order, with or without spaces between (王芳
// for 王;芳).
bool fullNameSaysNoMore(const QString& fullName, const QStringList& nameParts) {
    // Works on case-folded text. It splits the parts into words at spaces and commas, cuts each
    // word out of the full name, and then checks that only spaces, commas and periods remain.
    QString rest = fullName.toCaseFolded();
    QStringList words;
    for (const QString& part : nameParts) {
        const QString folded = part.toCaseFolded();
        qsizetype start = 0;
        // i runs up to the size itself, so the last word is closed at the end of the part.
        for (qsizetype i = 0; i <= folded.size(); ++i) {
            if (i < folded.size() && !folded[i].isSpace() && folded[i] != QLatin1Char(',')) continue;
            if (i > start) words.append(folded.mid(start, i - start));
            start = i + 1;
        }
    }
    // Longest words first, so "ann" cannot cut into "anna" before "anna" is removed. Each word
    // becomes a space, so the pieces left around it cannot join into a new match.
    std::sort(words.begin(), words.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& w : words) rest.replace(w, QStringLiteral(" "));
    static const QRegularExpression separators(QStringLiteral("[\\s,.]"));
    // "Dr. Priya Gupta" against Gupta;Priya;;Dr. leaves " . " before this; removing the separators
    // leaves nothing, so true.
    return rest.remove(separators).isEmpty();
}

// The lines that are a property's text under a label of their own: the
// properties read into each, and the one an export writes it back as.
struct PlainLabel {
    const char* label;
    const char* written;
    // Up to two property names read under the label; nullptr ends a shorter list.
    const char* read[2];
};
// Read by ownLine through `read` and by propertiesOfNotes through `written`; for Profession the
// name written differs in case from those read.
constexpr PlainLabel kPlainLabels[] = {
    {"Nickname", "NICKNAME", {"NICKNAME", nullptr}},
    {"Title", "TITLE", {"TITLE", nullptr}},
    {"Role", "ROLE", {"ROLE", nullptr}},
    {"Profession", "X-KADDRESSBOOK-X-Profession", {"X-KADDRESSBOOK-X-PROFESSION", "X-PROFESSION"}},
};
// Null for any label not in the table.
const PlainLabel* plainLabel(const QString& label) {
    for (const PlainLabel& plain : kPlainLabels)
        if (label == QLatin1String(plain.label)) return &plain;
    return nullptr;
}

// The labelled line of a property by its own rule; empty where it has none.
QString ownLine(const VCard& card, const VCardProperty& p) {
    const QString& n = p.name;
    QString service;
    // The table is checked first. Its lines put the group and parameters in the bracket, and
    // propertiesOfNotes reads them back as such.
    for (const PlainLabel& plain : kPlainLabels)
        for (const char* read : plain.read)
            if (read && n == QLatin1String(read))
                return line(withKind(QLatin1String(plain.label), groupAndParameters(p)), p.text());
    // Trailing empty units are dropped, so "Acme;;" gives "Acme"; empty units in the middle keep
    // their place.
    if (n == QLatin1String("ORG")) {
        // The organisation and its units apart, as the export writes them back: "Acme Ltd / Sales".
        QStringList parts = p.components();
        for (QString& part : parts) part = part.trimmed();
        while (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
        return line(QStringLiteral("Organisation"), parts.join(QStringLiteral(" / ")));
    }
    if (n == QLatin1String("URL")) return line(withKind(QStringLiteral("Web"), lineKind(card, p)), p.text());
    if (n == QLatin1String("X-EVOLUTION-BLOG-URL") || n == QLatin1String("X-KADDRESSBOOK-BLOGFEED"))
        return line(QStringLiteral("Web (blog)"), p.text());
    if (messaging(n, service)) {
        // IMPP and the generic names carry no service in their name, so the first X-SERVICE-TYPE
        // value names it.
        if (service.isEmpty()) service = p.param(QStringLiteral("X-SERVICE-TYPE")).value(0).toLower();
        return line(withKind(QStringLiteral("Messaging"), service), p.text());
    }
    if (n == QLatin1String("CATEGORIES")) return line(QStringLiteral("Categories"), joinedParts(p.text().split(QLatin1Char(','))));
    if (n == QLatin1String("X-ABRELATEDNAMES"))
        return line(withKind(QStringLiteral("Related"), labelAsWritten(card, p)), p.text());
    if (n == QLatin1String("RELATED")) return line(withKind(QStringLiteral("Related"), lineKind(card, p)), p.text());
    if (n == QLatin1String("X-ABDATE")) return line(withKind(QStringLiteral("Date"), labelAsWritten(card, p)), p.text());
    for (const char* manager : {"X-MS-MANAGER", "X-EVOLUTION-MANAGER", "X-KADDRESSBOOK-X-MANAGERSNAME", "X-MANAGER"})
        if (n == QLatin1String(manager)) return line(QStringLiteral("Related (manager)"), p.text());
    for (const char* assistant : {"X-MS-ASSISTANT", "X-EVOLUTION-ASSISTANT", "X-KADDRESSBOOK-X-ASSISTANTSNAME", "X-ASSISTANT"})
        if (n == QLatin1String(assistant)) return line(QStringLiteral("Related (assistant)"), p.text());
    if (n == QLatin1String("X-SOCIALPROFILE"))
        return line(withKind(QStringLiteral("Social profile"), lineKind(card, p)), p.text());
    // 11 is the length of "X-PHONETIC-": "X-PHONETIC-FIRST-NAME" gives "Phonetic first name",
    // which propertiesOfNotes turns back.
    if (n.startsWith(QLatin1String("X-PHONETIC-"))) {
        QString what = n.mid(11).toLower().replace(QLatin1Char('-'), QLatin1Char(' '));
        return line(QStringLiteral("Phonetic ") + what, p.text());
    }
    static const QRegularExpression custom(QStringLiteral("^X-CUSTOM(\\d+)$"));
    if (const auto m = custom.match(n); m.hasMatch()) return line(QStringLiteral("Custom ") + m.captured(1), p.text());
    // Only nickname, relation and contact_event entries get a line; any other kind falls through
    // to the empty result.
    if (n == QLatin1String("X-ANDROID-CUSTOM")) {
        const AndroidCustom a = androidCustom(p);
        if (a.kind == QLatin1String("nickname")) return line(QStringLiteral("Nickname"), a.value);
        if (a.kind == QLatin1String("relation")) return line(withKind(QStringLiteral("Related"), androidRelation(a)), a.value);
        if (a.kind == QLatin1String("contact_event")) return line(withKind(QStringLiteral("Date"), androidEvent(a)), a.value);
    }
    // Empty tells linesForTheRest to write the property as an "Other" line.
    return {};
}

}  // namespace

// The line with the property's name, group and parameters added to its
// brackets: "Related (manager; X-MS-MANAGER): Dana Birkby".
QString withItsForm(const QString& own, const VCardProperty& p) {
    // own comes from ownLine, whose lines hold ": ". A bracket already there stays first, followed
    // by the property's name and then its group and parameters: "Related (manager): Dana" from
    // X-MS-MANAGER becomes "Related (manager; X-MS-MANAGER): Dana". propertiesOfNotes then takes
    // X-MS-MANAGER back out as the form.
    const qsizetype colon = own.indexOf(QStringLiteral(": "));
    QString label = own.left(colon);
    QStringList bracket;
    if (label.endsWith(QLatin1Char(')')) && label.contains(QStringLiteral(" ("))) {
        const qsizetype open = label.lastIndexOf(QStringLiteral(" ("));
        bracket << label.mid(open + 2, label.size() - open - 3);
        label = label.left(open);
    }
    bracket << p.name;
    if (const QString said = groupAndParameters(p); !said.isEmpty()) bracket << said;
    return label + QStringLiteral(" (") + bracket.join(QStringLiteral("; ")) + QStringLiteral(")") + own.mid(colon);
}

// Whether the export writes `line` back as the property it was made of: its
// name, value, parameters, whether it is in a group, and its label.
bool comesBackAs(const QString& line, const VCard& card, const VCardProperty& p) {
    // The line is read with no column callback; a line that gives anything but one property, such
    // as a couple's line or one left in the note, fails.
    const NotesOut out = propertiesOfNotes(line);
    if (out.properties.size() != 1) return false;
    const NoteProperty& back = out.properties.first();
    // An e-mail address is of type internet unless it says otherwise (RFC 2426).
    const bool email = p.name == QLatin1String("EMAIL");
    // Turns parameters into sorted NAME=value words, with TYPE values upper-cased and quotes
    // dropped, so "TYPE=home,PREF" equals "TYPE=PREF;TYPE=HOME". A group token has no '=' and
    // gives no word; the group is checked on its own below.
    const auto words = [email](const QString& params) {
        QStringList each;
        for (const QString& one : params.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            for (const QString& v : one.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            {
                const QString name = one.section(QLatin1Char('='), 0, 0).toUpper();
                const QString value = QString(v).remove(QLatin1Char('"'));
                if (!(email && name == QLatin1String("TYPE") && value.compare(QLatin1String("INTERNET"), Qt::CaseInsensitive) == 0))
                    each << name + QLatin1Char('=') + (name == QLatin1String("TYPE") ? value.toUpper() : value);
            }
        each.sort();
        return each;
    };
    // The last X-ABLABEL of the property's group is the label the line must carry.
    QString label;
    for (const VCardProperty& l : card.properties)
        if (!p.group.isEmpty() && l.name == QLatin1String("X-ABLABEL") && l.group.compare(p.group, Qt::CaseInsensitive) == 0)
            label = l.text();
    VCardProperty written;
    written.params = p.params;
    // Removed as groupAndParameters removes them, so both sides compare the same parameters.
    written.params.removeIf([](const auto& param) { return param.first == QLatin1String("ENCODING") || param.first == QLatin1String("CHARSET"); });
    // Same name, ignoring case; the line's value equal to the trimmed value; the same parameter
    // words; a group or label on the line exactly where the property has a group; and the same
    // label.
    return QString::fromUtf8(back.name).compare(p.name, Qt::CaseInsensitive) == 0 && back.value == p.value.trimmed() &&
           words(QString::fromUtf8(back.params)) == words(groupAndParameters(written).replace(QStringLiteral("; "), QStringLiteral(";"))) &&
           (back.group.isEmpty() && back.label.isEmpty()) == p.group.isEmpty() && back.label == label;
}

// keptWhole may be null. The pointers it receives point into card.properties, so they hold only
// while the card lives unchanged.
QStringList linesForTheRest(const VCard& card, const std::function<bool(const VCardProperty&)>& takenByAColumn,
                            QList<const VCardProperty*>* keptWhole) {
    QStringList lines;
    // Only the first FN and the first N are weighed.
    const VCardProperty* fullName = card.first(QStringLiteral("FN"));
    const VCardProperty* name = card.first(QStringLiteral("N"));
    for (const VCardProperty& p : card.properties) {
        if (describesTheCard(p) || takenByAColumn(p)) continue;
        if (&p == fullName) {
            // A card with no name parts takes its name from FN; one that
            // says it otherwise than the export writes it from the parts
            // ("Mr. Sean Patrick Kelly Jr.", "Olivia Brown" for a name with
            // a title) is kept as it is.
            const QStringList parts = name ? name->components() : QStringList();
            // With no name parts the FN is dropped here. Otherwise it is kept when it has words
            // the parts lack or differs from composedFullName's result.
            if (!joinedParts(parts).isEmpty() &&
                (!fullNameSaysNoMore(p.text(), parts) || p.text().trimmed() != composedFullName(parts)))
                lines.append(line(QStringLiteral("Full name"), p.text()));
            continue;
        }
        // An X-ABLABEL is skipped only when another property shares its group; a label with none
        // falls through to an "Other" line.
        if (p.name == QLatin1String("X-ABLABEL") && !p.group.isEmpty()) {
            bool labels = false;  // Apple's label of a property of its group: read with it
            for (const VCardProperty& other : card.properties)
                labels = labels || (&other != &p && other.group.compare(p.group, Qt::CaseInsensitive) == 0);
            if (labels) continue;
        }
        QString own = ownLine(card, p);
        // A line whose rule writes the property back in another form (KDE's
        // manager as Apple's related name, Skype's IMPP as X-SKYPE) names the
        // form it came in, with its group and parameters, where that brings
        // it back as it came.
        if (!own.isEmpty() && !comesBackAs(own, card, p)) {
            const QString formed = withItsForm(own, p);
            if (comesBackAs(formed, card, p)) own = formed;
        }
        // E.g. "Other (item1; TYPE=x): X-FOO: value"; propertiesOfNotes takes the property's name
        // from the text after the first ": ".
        if (own.isEmpty() && !p.text().trimmed().isEmpty())
            own = withKind(QStringLiteral("Other"), groupAndParameters(p)) + QStringLiteral(": ") + p.name +
                  QStringLiteral(": ") + p.text().trimmed();
        // Binary data with no text gives a placeholder line with the size. The property is handed
        // to keptWhole so the bytes are kept apart, and propertiesOfNotes writes nothing for such
        // a line.
        if (own.isEmpty() && p.data && p.data->size() > 0) {
            const QString bracket = keptBracket(p);
            own = QStringLiteral("Other: %1%2: kept, %3 bytes")
                      .arg(p.name, bracket.isEmpty() ? QString() : QStringLiteral(" (") + bracket + QLatin1Char(')'))
                      .arg(p.data->size());
            if (keptWhole) keptWhole->append(&p);
        }
        if (!own.isEmpty()) lines.append(own);
    }
    // Drops the empty strings that line() returns for blank values.
    lines.removeAll(QString());
    return lines;
}

namespace {

// Apple's own labels, written as Apple writes them.
QString appleLabel(const QString& label) {
    static const QStringList own = {"Father", "Mother", "Parent", "Brother", "Sister", "Child", "Friend",
                                    "Spouse", "Partner", "Assistant", "Manager", "Anniversary", "Other", "HomePage"};
    QString capital = label;
    if (!capital.isEmpty()) capital[0] = capital[0].toUpper();
    return own.contains(capital) ? QStringLiteral("_$!<") + capital + QStringLiteral(">!$_") : label;
}

QString escaped(const QString& text) { return platform::exchange::vcardEscaped(text); }

// A line's kind split into TYPE words (the vCard types, in small letters)
// and a label (any other word: a label is never written as a type it did
// not say).
void typesAndLabel(const QString& kind, QByteArray& params, QString& label) {
    // Each ", "-separated word is a type if it is in this list, matched case-sensitively, and is
    // otherwise part of the label. "home, cell, Office" gives params "TYPE=home,cell" and the
    // label "Office". params is left untouched when there are no types.
    static const QStringList typeWords = {"home",  "work",     "cell",  "voice", "fax",    "pager", "msg",
                                          "video", "text",     "textphone", "bbs", "modem", "car",  "isdn",
                                          "pcs",   "internet", "x400",  "pref",  "postal", "parcel", "dom",
                                          "intl"};
    QStringList types, labels;
    for (const QString& w : kind.split(QStringLiteral(", "), Qt::SkipEmptyParts))
        (typeWords.contains(w) ? types : labels).append(w);
    if (!types.isEmpty()) params = "TYPE=" + types.join(QLatin1Char(',')).toUtf8();
    label = appleLabel(labels.join(QLatin1Char(' ')));
}

}  // namespace

// Trims the parts and drops trailing empty ones. An empty middle part leaves " /" to keep its
// place: {"1 Main St", "", "Springfield"} gives "1 Main St / / Springfield".
QString addressLine(const QStringList& parts) {
    QStringList kept = parts;
    for (QString& part : kept) part = part.trimmed();
    while (!kept.isEmpty() && kept.last().isEmpty()) kept.removeLast();
    QString text = kept.value(0);
    for (qsizetype i = 1; i < kept.size(); ++i) text += kept[i].isEmpty() ? QStringLiteral(" /") : QStringLiteral(" / ") + kept[i];
    return text;
}

namespace {
// An address line's value as ADR's value: its parts (street / city / region
// / postcode / country) each in its place; a line of one part (written
// before the parts were kept apart) as the street.
QString addressValue(const QString& line) {
    // Splits only at " /" followed by a space or the end, so "4/5 Main St" stays whole. "1 Main St
    // / / Springfield" gives the parts "1 Main St", "" and "Springfield". The ";;" fills ADR's
    // first two fields, giving ";;1 Main St;;Springfield;;", and any parts after the fifth are
    // dropped.
    static const QRegularExpression between(QStringLiteral(" /(?= |$)"));
    QStringList parts = line.split(between);
    for (QString& part : parts) part = escaped(part.trimmed());
    while (parts.size() < 5) parts.append(QString());
    return QStringLiteral(";;") + parts.mid(0, 5).join(QLatin1Char(';'));
}
}  // namespace

// The property names a Spouse or Anniversary line, or their form lines, may name.
// propertiesOfNotes takes only these as a couple's form.
const QStringList& coupleForms() {
    static const QStringList forms = {"X-ABRELATEDNAMES", "X-ABDATE",      "X-MS-SPOUSE",
                                      "X-MS-ANNIVERSARY", "X-SPOUSE",      "X-KADDRESSBOOK-X-SPOUSESNAME",
                                      "X-KADDRESSBOOK-X-ANNIVERSARY",      "X-ANDROID-CUSTOM"};
    return forms;
}

NotesOut propertiesOfNotes(const QString& notes, const std::function<QString(const QString& label)>& column) {
    // Column labels whose stored value may be cut at kLongestEntry; `column` gives what the column
    // holds.
    static const QStringList cutToFit = {"First name", "Last name", "Street", "Address 2", "City", "State or province",
                                         "Postal code", "Country"};
    NotesOut out;
    QStringList rest;
    // A label starting with a capital, an optional bracket without nested parentheses, then ": "
    // and a value that is not empty. Any other line stays in the note.
    static const QRegularExpression labelled(QStringLiteral("^([A-Z][A-Za-z0-9 -]*?)(?: \\(([^()]*)\\))?: (.+)$"));
    const QStringList lines = notes.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        QString text = raw;
        // The '\r' of CRLF notes is dropped only for matching; the raw line, '\r' and all, is what
        // stays in the note.
        if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
        const auto m = labelled.match(text);
        if (!m.hasMatch()) {
            rest.append(raw);
            continue;
        }
        const QString label = m.captured(1), kind = m.captured(2), value = m.captured(3);
        NoteProperty p;
        // plain sets the name and the escaped value; typed also turns the kind into TYPE
        // parameters and a label; labelledBy turns the kind into a label only.
        auto plain = [&](const char* name) {
            p.name = name;
            p.value = escaped(value);
        };
        auto typed = [&](const char* name) {
            plain(name);
            typesAndLabel(kind, p.params, p.label);
        };
        auto labelledBy = [&](const char* name) {
            plain(name);
            if (!kind.isEmpty()) p.label = appleLabel(kind);
        };
        const bool noKind = kind.isEmpty();
        if (label == QLatin1String("Full name") && noKind) {
            out.fullName = value;
            continue;
        }
        if (label == QLatin1String("Birthday") && noKind) {
            out.birthday = value;
            continue;
        }
        // A line restores a column only when the column holds exactly kLongestEntry characters,
        // longer text starting with them, and no earlier line has restored that label. Any other
        // such line falls through and stays in the note.
        if (noKind && column && cutToFit.contains(label)) {
            const QString kept = column(label);
            if (kept.size() == kLongestEntry && value.size() > kept.size() && value.startsWith(kept) &&
                !out.whole.contains(label)) {
                out.whole.insert(label, value);
                continue;
            }
        }
        if (label == QLatin1String("Kind") && noKind && value == QLatin1String("organisation")) {
            out.organisation = true;
            continue;
        }
        if (label == QLatin1String("Other names") && noKind) { out.otherNames = value; continue; }
        if (label == QLatin1String("Name prefix") && noKind) { out.prefix = value; continue; }
        if (label == QLatin1String("Name suffix") && noKind) { out.suffix = value; continue; }
        if (noKind && (label == QLatin1String("Spouse form") || label == QLatin1String("Anniversary form"))) {
            // A form line that names no couple form falls through and stays in the note.
            const Bracket form = bracketOf(value);
            if (coupleForms().contains(form.kind)) {
                (label == QLatin1String("Spouse form") ? out.spouseForm : out.anniversaryForm) = {{}, form.kind, form.group,
                                                                                                   form.params};
                continue;
            }
        }
        static const QStringList withParameters = {"Name", "Full name", "Address", "Phone", "Mobile", "Business", "E-mail"};
        if (noKind && label.endsWith(QLatin1String(" parameters")) && withParameters.contains(label.chopped(11))) {
            // "none" stores an empty array under the column, which tells an explicit "no
            // parameters" apart from a column with no entry.
            out.columnParams.insert(label.chopped(11), value == QLatin1String("none") ? QByteArray("") : bracketOf(value).params);
            continue;
        }
        static const QStringList columnsLabelled = {"Phone", "Mobile", "Business", "E-mail"};
        if (noKind && (label.endsWith(QLatin1String(" label")) || label.endsWith(QLatin1String(" group")))) {
            // 6 is the length of " label" and of " group"; only the four columns named here take
            // them.
            const QString column = label.left(label.size() - 6);
            if (columnsLabelled.contains(column)) {
                (label.endsWith(QLatin1String(" label")) ? out.columnLabels : out.columnGroups).insert(column, value);
                continue;
            }
        }
        Bracket bracket = bracketOf(kind);
        // The form a line's property came in, where its rule would write
        // another ("Related (manager; X-MS-MANAGER): …").
        QString form;
        // The first bracket word that looks like a property name becomes the form, and the rest
        // stay the kind: "Related (manager; X-MS-MANAGER)" gives form X-MS-MANAGER and kind
        // "manager".
        if (label != QLatin1String("Other") && label != QLatin1String("Spouse") && label != QLatin1String("Anniversary")) {
            static const QRegularExpression propertyName(
                QStringLiteral("^(X-[A-Z0-9-]+|IMPP|URL|RELATED|NICKNAME|TITLE|ROLE|EMAIL|TEL)$"));
            QStringList words = bracket.kind.split(QStringLiteral("; "), Qt::SkipEmptyParts);
            for (qsizetype i = 0; i < words.size(); ++i)
                if (propertyName.match(words[i]).hasMatch()) {
                    form = words.takeAt(i);
                    break;
                }
            bracket.kind = words.join(QStringLiteral("; "));
        }
        // An "Other" line whose bracket has words besides a group and parameters matches no branch
        // and stays in the note.
        if (label == QLatin1String("Other") && bracket.kind.isEmpty()) {
            static const QRegularExpression other(QStringLiteral("^([A-Za-z0-9-]+): (.*)$"));
            const auto o = other.match(value);
            // A value kept whole goes out from where it is kept, and its
            // line with it; one an earlier version said it did not keep
            // stays the note's, never a property that is not the value.
            static const QRegularExpression keptWhole(QStringLiteral("^[A-Za-z0-9-]+(?: \\([^()]*\\))?: kept, \\d+ bytes$"));
            static const QRegularExpression notKept(QStringLiteral("^[A-Za-z0-9-]+: \\d+ bytes of .*, not kept$"));
            // Dropped from both the note and the properties.
            if (keptWhole.match(value).hasMatch()) continue;
            if (notKept.match(value).hasMatch()) {
                rest.append(raw);
                continue;
            }
            // A card's frame and identity are the export's own: such a line stays in the note.
            static const QStringList frame = {"BEGIN", "END"};
            // The value must read "NAME: text"; BEGIN, END and card-only names stay in the note.
            if (!o.hasMatch() || frame.contains(o.captured(1).toUpper()) || cardOnlyProperties().contains(o.captured(1).toUpper())) {
                rest.append(raw);
                continue;
            }
            p.name = o.captured(1).toUpper().toUtf8();
            p.value = escaped(o.captured(2));
            p.group = bracket.group;
            p.params = bracket.params;
        } else if (label == QLatin1String("Phone")) {
            typed("TEL");
        } else if (label == QLatin1String("E-mail")) {
            typed("EMAIL");
        } else if (label == QLatin1String("Web")) {
            typed("URL");
        } else if (label == QLatin1String("Address")) {
            typed("ADR");
            p.value = addressValue(value);
        } else if (const PlainLabel* own = bracket.kind.isEmpty() ? plainLabel(label) : nullptr) {
            plain(own->written);
            p.group = bracket.group;
            p.params = bracket.params;
        } else if (label == QLatin1String("Organisation") && noKind) {
            plain("ORG");
            QStringList units;
            for (const QString& unit : value.split(QStringLiteral(" / "))) units.append(escaped(unit));
            p.value = units.join(QLatin1Char(';'));
            out.hasOrganisation = true;
        } else if (label == QLatin1String("Messaging")) {
            // A service with a property of its own goes out in it; any
            // other as IMPP naming the service.
            plain("IMPP");
            // The raw kind picks the service: "skype" gives X-SKYPE, and "matrix" gives IMPP with
            // X-SERVICE-TYPE="matrix". An empty kind, or one with other characters, gives IMPP
            // with no service parameter.
            if (messagingProperties().contains(QStringLiteral("X-") + kind.toUpper()))
                p.name = "X-" + kind.toUpper().toUtf8();
            else if (static const QRegularExpression service(QStringLiteral("^[A-Za-z0-9 ._-]+$")); service.match(kind).hasMatch())
                p.params = "X-SERVICE-TYPE=\"" + kind.toUtf8() + '"';
        } else if (label == QLatin1String("Categories") && noKind) {
            QStringList each;
            // Splits at ", ", undoing joinedParts' join.
            for (const QString& c : value.split(QStringLiteral(", "))) each.append(escaped(c));
            p.name = "CATEGORIES";
            p.value = each.join(QLatin1Char(','));
        } else if (label == QLatin1String("Related")) {
            labelledBy("X-ABRELATEDNAMES");
        } else if (label == QLatin1String("Date")) {
            labelledBy("X-ABDATE");
        } else if (label == QLatin1String("Social profile")) {
            typed("X-SOCIALPROFILE");
        } else if (label.startsWith(QLatin1String("Phonetic ")) && noKind) {
            plain("");
            // 9 is the length of "Phonetic ": "Phonetic first name" gives "X-PHONETIC-FIRST-NAME".
            p.name = "X-PHONETIC-" + label.mid(9).toUpper().replace(QLatin1Char(' '), QLatin1Char('-')).toUtf8();
        } else if (label.startsWith(QLatin1String("Custom ")) && noKind && label.mid(7).toInt() > 0) {
            plain("");
            p.name = "X-CUSTOM" + label.mid(7).toUtf8();
        } else if (label == QLatin1String("Photo") && noKind) {
            // The value goes out unescaped, as a URI.
            plain("PHOTO");
            p.params = "VALUE=uri";
            p.value = value;
        } else if (label == QLatin1String("Gender") && noKind) {
            plain("GENDER");
        } else if ((label == QLatin1String("Spouse") || label == QLatin1String("Anniversary")) &&
                   (noKind || coupleForms().contains(bracket.kind))) {
            // Written with the couple's own properties, in the form it came in.
            CoupleLine couple{value, bracket.kind, bracket.group, bracket.params};
            if (label == QLatin1String("Spouse")) out.spouses.append(couple);
            else if (out.anniversary.value.isEmpty()) out.anniversary = couple;
            else rest.append(raw);
            continue;
        } else {
            rest.append(raw);
            continue;
        }
        // The form replaces the name, parameters and group, and drops the label. An
        // X-ANDROID-CUSTOM value is rebuilt from the label and the kind left over.
        if (!form.isEmpty()) {
            p.name = form.toUtf8();
            p.params = bracket.params;
            p.group = bracket.group;
            p.label.clear();
            if (form == QLatin1String("X-ANDROID-CUSTOM")) p.value = androidEntry(label, bracket.kind, value);
        }
        out.properties.append(p);
    }
    while (!rest.isEmpty() && rest.last().trimmed().isEmpty()) rest.removeLast();
    out.note = rest.join(QLatin1Char('\n'));
    return out;
}

QString otherValueLine(const QString& from, const QDate& date, const QString& label, const QString& value) {
    // E.g. "Other value (from Phone book, YYYY-MM-DD): Phone: 555", with the date in ISO form.
    return QStringLiteral("Other value (from %1, %2): %3: %4").arg(from, date.toString(Qt::ISODate), label, value);
}

QString otherValueOf(const QString& line) {
    // The text after any of the three prefixes; empty when the line has none. The dot matches
    // newlines too, so a value may span lines.
    static const QRegularExpression kept(
        QStringLiteral("^(?:Other value \\(from .*?, \\d{4}-\\d{2}-\\d{2}\\): |Kinfolio had: |Changed elsewhere: )(.+)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = kept.match(line);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool notesKeepOtherValue(const QString& notes, const QString& line) {
    const QString value = otherValueOf(line);
    // A line without a known prefix counts as kept only where it appears whole.
    if (value.isEmpty()) return notes.split(QLatin1Char('\n')).contains(line);
    // A line with a prefix counts as kept where any note line carries the same value after any of
    // the prefixes, so the same "Phone: 555" is not added twice under different headings.
    for (const QString& l : notes.split(QLatin1Char('\n')))
        if (otherValueOf(l.endsWith(QLatin1Char('\r')) ? l.chopped(1) : l) == value) return true;
    return false;
}

// Appends, in order, each line the notes do not keep yet, adding a newline where needed.
// Duplicates within `lines` are skipped too, as each check runs against the growing text.
QString notesWithOtherValues(const QString& notes, const QStringList& lines) {
    QString out = notes;
    for (const QString& line : lines) {
        if (notesKeepOtherValue(out, line)) continue;
        if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
        out += line;
    }
    return out;
}

}  // namespace exchange
