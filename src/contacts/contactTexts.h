#pragma once
// The texts of the contacts page, worked out without a window: the name list
// in its two orders, the result panes and their headings, a letter's address
// and lines, the clipboard text and the printed item lines.

#include "platform/data/database.h"
#include "platform/data/listRows.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QVariant;

namespace contacts {

// A field of a record: its text, or nothing when it is Null.
using Field = std::optional<QString>;
Field field(const QVariant& value);

inline constexpr const char* kUnavailable = "unavailable";

// ---------------------------------------------------------------- the name list

enum class NameOrder { FirstName, LastName };

// The fields the page reads of a person, with FullName as the list shows it
// ("Ann Smith" or "Smith, Ann"), in the list's order; the page opens it over
// the list's keys.
platform::RecordsetDef peopleQuery(NameOrder order);

// Every person's key with the name as the list shows it, read in one pass and
// ordered by the two names joined without a separator, as names sort (see
// platform::NameCollator); a missing name counts as empty text.
platform::ListRows nameEntries(platform::Database& db, NameOrder order);
platform::ListQuery nameEntriesQuery(NameOrder order);

// ---------------------------------------------------------------- result panes

// A one-field pane: the value, or "unavailable".
QString singlePane(const Field& value);

struct AddressFields {
    Field street, secondAddress, city, province, postal, country;
};

// The address pane and the values the printed list takes from it.
struct PaneAddress {
    QString text;         // the pane's lines, joined by line feeds
    Field addressLines;   // the street block as printed (second line after CR LF and three tabs)
    Field cityLine;
    Field countryLine;
};
PaneAddress paneAddress(const AddressFields& a);

// A birthday or anniversary: "June 5, 1970", "June 5", "* 5, 1970" or
// "unavailable"; starred tells whether a "*" stands in for a missing part.
struct OccasionPane {
    QString text;
    bool starred = false;
};
OccasionPane occasionPane(const Field& month, const Field& day, const Field& year);

// A heading: the group's name, or "<prefix>for <first name>" while something
// of the group is ticked.
QString heading(const QString& plain, const QString& withName, bool ticked, const Field& firstName);

// ---------------------------------------------------------------- letters

// "December 05, 2026"
QString longDate(const QDate& date);

// A letter's view of the address: the street and second line as stored, the
// city line ("City, Province" or the province alone) and the country line
// ("Country, Postal" or the postal code alone), and the three-line block.
struct RecipientAddress {
    Field street, secondAddress, cityLine, countryLine;
    QString block;
};
RecipientAddress recipientAddress(const AddressFields& a);

// The text editor's letter: an empty line, the date, an empty line, with the
// address the name line, each address line that is there and an empty line,
// then the salutation.
QStringList textLetterLines(const QString& date, const Field& firstName, const Field& lastName,
                            const std::optional<RecipientAddress>& address);
// The word processor's letter, its lines parted by line feeds: the date, an
// empty line, with the address the name line, the address block and an empty
// line, then the salutation.
QString wordLetterText(const QString& date, const Field& firstName, const Field& lastName,
                            const std::optional<RecipientAddress>& address);

// ---------------------------------------------------------------- clipboard and print

// The list entry and each ticked pane's text, a paragraph each, parted by two
// CR LF; line breaks inside a pane become CR LF too.
QString clipboardText(const QString& listEntry, const QStringList& paneTexts);

// The printed address entry: its caption line and the city and country lines
// below it, or "unavailable" when the three are missing.
QString printedAddress(const QString& caption, const Field& addressLines, const Field& cityLine,
                       const Field& countryLine);

// The notes as the page's hidden notes box shows them: split into the lines a
// box 6135 twips wide wraps them into in MS Sans Serif 9.75 pt. An empty text
// is one empty line.
QStringList noteDisplayLines(const QString& notes);

}  // namespace contacts
