#pragma once
// What a card holds beyond the columns of People, as labelled lines of
// Notes, and those lines back as the card's properties on export. Every
// property of a card goes onto a column or into a line; only the properties
// that describe the card rather than the person are left out.

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform::exchange {
struct VCard;
struct VCardProperty;
}  // namespace platform::exchange

namespace exchange {

// The entries the person editor limits to this many characters: an import
// cuts a longer value to fit, and keeps it whole in Notes ("Street: …").
inline constexpr int kLongestEntry = 30;

// The properties that describe the card, not the person (its format, its
// maker, its revision, its identity, how a program files or shows it): an
// import leaves them out. The one list of them.
const QStringList& cardOnlyProperties();
bool describesTheCard(const platform::exchange::VCardProperty& property);

// Android's X-ANDROID-CUSTOM, decoded: its kind ("nickname", "relation",
// "contact_event", ...), its value, its type number and its own label.
struct AndroidCustom {
    QString kind, value, label;
    int type = -1;
};
AndroidCustom androidCustom(const platform::exchange::VCardProperty& property);
// Whether a property is Android's spouse relation (14) or anniversary event (1).
bool isAndroidSpouse(const platform::exchange::VCardProperty& property);
bool isAndroidAnniversary(const platform::exchange::VCardProperty& property);

// A property's group and parameters as a line keeps them in brackets, in
// one form for every line that keeps them: "item1; TYPE=twitter" (the
// transfer's ENCODING and CHARSET left out).
QString groupAndParameters(const platform::exchange::VCardProperty& property);
// The same for a binary value kept whole, without the TYPE that only says
// its media type (the export says it again from the media type).
QString keptBracket(const platform::exchange::VCardProperty& property);
// A line's brackets read back: the group ("item1"), the parameters as a
// header writes them ("TYPE=twitter;PREF=1"), and what is neither (a kind,
// a label), in that order.
struct Bracket {
    QString group;
    QByteArray params;
    QString kind;
};
Bracket bracketOf(const QString& inside);

// Whether an Apple or a user's label says the kind of a number in one of the
// words the readers share: the vCard types (home, work, cell, voice, fax,
// pager), Apple's (Home, Work, Mobile, HomeFAX, WorkFAX, iPhone, Main) and
// home, work, office, business, mobile, cell, fax, in any letter case. Any
// other label is the user's own, kept with the number.
bool saysTheKind(const QString& label);

// The kind a line says in brackets: the TYPE words of a property (in small
// letters, PREF, INTERNET and VOICE left out) and its Apple label, as in
// "Phone (work, fax)".
QString lineKind(const platform::exchange::VCard& card, const platform::exchange::VCardProperty& property);

// The labelled Notes lines of the card's properties that no column took
// (`takenByAColumn` says which did): each by its own rule ("Nickname: …",
// "Related (child): …", "Messaging (jabber): …"), else "Other: NAME: value".
// A full name that says more than the name's parts is kept as "Full name: …".
// A binary value (a key, a logo, a sound, a photo beyond the first) is
// named by its line ("Other: KEY (item1; PREF=1): kept, 768 bytes") and
// listed in `keptWhole`, for the book to keep it whole (keepWhole()).
QStringList linesForTheRest(const platform::exchange::VCard& card,
                            const std::function<bool(const platform::exchange::VCardProperty&)>& takenByAColumn,
                            QList<const platform::exchange::VCardProperty*>* keptWhole = nullptr);

// Whether the export writes a Notes line back as the card's property it
// was made of (name, value, parameters, group and label).
bool comesBackAs(const QString& line, const platform::exchange::VCard& card, const platform::exchange::VCardProperty& property);

// The line with the property's name, group and parameters added to its
// brackets: "Related (manager; X-MS-MANAGER): Dana Birkby".
QString withItsForm(const QString& line, const platform::exchange::VCardProperty& property);

// An address that no column took, as its line keeps its parts apart:
// "Πανεπιστημίου 10 / Αθήνα / / 106 71 / Ελλάδα" (street / city / region /
// postcode / country, empty parts at the end left out).
QString addressLine(const QStringList& parts);

// A property to write, made from a line of Notes.
struct NoteProperty {
    QByteArray name;    // "EMAIL", "X-ABRELATEDNAMES"
    QByteArray params;  // "TYPE=work", or empty
    QString value;      // the value, escaped where it is text (structured values as they are)
    QString label;      // Apple's X-ABLabel for the property's group, or empty
    QString group;      // the group it came in ("item1"), or empty
};

// A spouse or a wedding date of a couple not made, as its line keeps it:
// the value, and the writer's own form it came in where it came in one
// (coupleForms(): "X-ABRELATEDNAMES", with its group "item3").
struct CoupleLine {
    QString value, form, group;
    QByteArray params;  // the form's parameters, as a header writes them ("TYPE=pref")
};
const QStringList& coupleForms();

// A person's Notes on export: the labelled lines an import wrote go back out
// as the properties they came from; the rest stays the note. The full name,
// the birthday and the name's other parts said in Notes replace those the
// columns give, and so does the whole of a value the import cut to fit its
// column ("Street: …"), where the column (`column`, by the line's label:
// "First name", "Last name", "Street", "Address 2", "City", "State or
// province", "Postal code", "Country") still holds the cut: the export then
// gives the value whole, and an import of it cuts it and keeps the line
// again, in its place among the others.
struct NotesOut {
    QList<NoteProperty> properties;
    QString fullName;        // "Full name: …"
    QString birthday;        // "Birthday: …", a date the columns keep only in part
    QString otherNames, prefix, suffix;  // the rest of the card's N
    QList<CoupleLine> spouses;           // "Spouse: …" (names joined by ", ")
    CoupleLine anniversary;              // "Anniversary: …"
    // The writer's own forms a couple made of the card came in ("Spouse
    // form: X-MS-SPOUSE", "Anniversary form: X-ABDATE; item3"), the value
    // the couple's: the export writes the couple in them too.
    CoupleLine spouseForm, anniversaryForm;
    bool organisation = false;           // "Kind: organisation"
    bool hasOrganisation = false;        // an "Organisation: …" line gives ORG
    QHash<QString, QString> whole;       // by label, a value its column keeps cut
    // By column ("Phone", "Mobile", "Business", "E-mail"): the label its
    // value came with ("Phone label: Γραφείο 2") and the group it came in
    // where lines of the same group are kept ("E-mail group: item1").
    QHash<QString, QString> columnLabels, columnGroups;
    // By field ("Name", "Full name", "Address", "Phone", "Mobile",
    // "Business", "E-mail"): the parameters its property came with, as a
    // header writes them ("Phone parameters: TYPE=HOME,VOICE"; empty for
    // "none"), where they differ from those the export writes anyway.
    QHash<QString, QByteArray> columnParams;
    // "X-KINFOLIO-BDAY" keeps a birthday's text where the columns keep
    // only part of it; `birthday` is that text.
    QString note;            // the lines that are no property's
};
NotesOut propertiesOfNotes(const QString& notes, const std::function<QString(const QString& label)>& column = {});

// A value that lost a merge, a sync's conflict or an editor's save over
// another writer's change, kept in Notes in one form that names where it
// came from ("the server", "this book", "another program", "the merged Ann
// Lee"): "Other value (from the server, 2026-12-16): Home phone: 555 0101".
QString otherValueLine(const QString& from, const QDate& date, const QString& label, const QString& value);
// The field and value a kept line holds ("Home phone: 555 0101"), whatever
// its source and date, the older forms ("Kinfolio had: …", "Changed
// elsewhere: …") included; empty for any other line.
QString otherValueOf(const QString& line);
// Whether a line of Notes already keeps the field and value `line` keeps.
bool notesKeepOtherValue(const QString& notes, const QString& line);
// Notes with the kept lines after them, each on a line of its own; a line
// whose field and value Notes already keeps is not written again.
QString notesWithOtherValues(const QString& notes, const QStringList& lines);

}  // namespace exchange
