/*
 * Builds the texts of the contacts pages: the people query and the name list, the result panes,
 * letter openings, clipboard text, and the printed address and notes lines. A Field is an optional
 * string: a Null database value is a missing field, while an empty string is a present one.
 * Missing parts get placeholder texts in the panes, are left out of letter lines, and become empty
 * in the printed and letter address blocks.
 */
#include "contactTexts.h"

#include "platform/print/printer.h"
#include "platform/widgets/textDirection.h"
#include "shared/peopleOrder.h"

#include <QFont>
#include <QLocale>
#include <QRegularExpression>
#include <QVariant>

namespace contacts {

namespace {

// Read for each person; peopleQuery adds a FullName column after these.
const char* const kColumns =
    "PeopleID, LastName, FirstName, City, Province, Country, Phone, Mobile, Business, Email, Postal, BirthMonth, "
    "BirthDate, BirthYear, AnnMonth, AnnDate, AnnYear, Notes, Street, SecondAddress";

QString fullNameColumn(NameOrder order) {
    // ifnull turns a missing name into an empty string so that || does not make the whole name
    // Null. For example, FirstName "Ann" with a Null LastName gives "Ann ".
    return order == NameOrder::FirstName ? "ifnull(FirstName,'') || ' ' || ifnull(LastName,'')"
                                         : "ifnull(LastName,'') || ', ' || ifnull(FirstName,'')";
}

bool both(const Field& a, const Field& b) { return a && b; }

// "City, Province", or the second alone when the first is missing.
Field joinedLine(const Field& first, const Field& second) {
    // Both present: "City, Province", with each part passed through platform::isolated. Only the
    // first present: the first alone. Neither present: missing.
    if (both(first, second)) return platform::isolated(*first) + ", " + platform::isolated(*second);
    if (!first && second) return second;
    return first;
}

const QRegularExpression& lineBreaks() {
    // Built once and shared. \r\n comes first, so a Windows break counts as one break, not two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n|\u2028|\u2029"));
    return breaks;
}

// The box of the printed notes: 6135 twips of MS Sans Serif 9.75 pt.
constexpr double kNotesBoxWidth = 6135;

}  // namespace

Field field(const QVariant& value) {
    // Only Null is missing; any other value, even an empty string, is a present field.
    if (value.isNull()) return std::nullopt;
    return value.toString();
}

// ---------------------------------------------------------------- the name list

platform::RecordsetDef peopleQuery(NameOrder order) {
    platform::RecordsetDef def;
    def.table = "People";
    def.columns = QStringLiteral("%1, %2 AS FullName").arg(kColumns, fullNameColumn(order));
    def.keyColumn = "PeopleID";
    return def;
}

platform::ListQuery nameEntriesQuery(NameOrder order) {
    const bool firstName = order == NameOrder::FirstName;
    // The separator follows the order, giving "Ann Lee" or "Lee, Ann".
    return shared::everyoneQuery(firstName ? "FirstName, LastName" : "LastName, FirstName",
                                 firstName ? QLatin1StringView(" ") : QLatin1StringView(", "));
}

platform::ListRows nameEntries(platform::Database& db, NameOrder order) {
    return platform::readListRows(db, nameEntriesQuery(order));
}

// ---------------------------------------------------------------- result panes

QString singlePane(const Field& value) { return value.value_or(kUnavailable); }

PaneAddress paneAddress(const AddressFields& a) {
    PaneAddress out;
    // These raw values are kept only when the address is unavailable; otherwise they are replaced
    // below.
    out.cityLine = a.city;
    out.countryLine = a.country;
    // A second address line alone does not make an address.
    if (!a.street && !a.city && !a.province && !a.country && !a.postal) {
        out.text = kUnavailable;
        return out;
    }
    Field street = a.street;
    // No street and no second line: a placeholder. Both present: the print form joins them with a
    // break and three tabs, the pane text with \n. Second line only: it takes the street's place.
    if (!a.street && !a.secondAddress) {
        street = "street address unavailable";
        out.addressLines = street;
    } else if (both(a.street, a.secondAddress)) {
        out.addressLines = *a.street + "\r\n\t\t\t" + *a.secondAddress;
        street = *a.street + "\n" + *a.secondAddress;
    } else if (!a.street) {
        street = a.secondAddress;
        out.addressLines = a.secondAddress;
    } else {
        out.addressLines = a.street;
    }
    out.cityLine = joinedLine(a.city, a.province).value_or("city and province/state not available");
    out.countryLine = joinedLine(a.country, a.postal).value_or("country and postal code not available");
    out.text = *street + "\n" + *out.cityLine + "\n" + *out.countryLine;
    return out;
}

OccasionPane occasionPane(const Field& month, const Field& day, const Field& year) {
    if (!month && !day && !year) return {kUnavailable, false};
    OccasionPane out;
    // Starred when the month or day is missing, and that part is shown as "*". For example, March
    // with no day in 1990 gives "March *, 1990", starred. A missing or empty year is left off.
    out.starred = !month || !day;
    const QString monthDay = month.value_or("*") + " " + day.value_or("*");
    const QString y = year.value_or(QString());
    out.text = y.isEmpty() ? monthDay : monthDay + ", " + y;
    return out;
}

QString heading(const QString& plain, const QString& withName, bool ticked, const Field& firstName) {
    return ticked ? withName + firstName.value_or(QString()) : plain;
}

// ---------------------------------------------------------------- letters

QString longDate(const QDate& date) { return QLocale(QLocale::English).toString(date, "MMMM dd, yyyy"); }

RecipientAddress recipientAddress(const AddressFields& a) {
    RecipientAddress out;
    out.street = a.street;
    out.secondAddress = a.secondAddress;
    out.cityLine = joinedLine(a.city, a.province);
    out.countryLine = joinedLine(a.country, a.postal);
    // Missing parts become empty lines, so the block always has a street, city and country line,
    // the street taking two lines when both are present.
    const Field streetBlock = both(a.street, a.secondAddress) ? Field(*a.street + "\n" + *a.secondAddress) : a.street;
    out.block = streetBlock.value_or(QString()) + "\n" + out.cityLine.value_or(QString()) + "\n" +
                out.countryLine.value_or(QString());
    return out;
}

namespace {
QString nameLine(const Field& firstName, const Field& lastName) {
    return firstName.value_or(QString()) + " " + lastName.value_or(QString());
}
QString salutation(const Field& firstName) { return "Dear " + firstName.value_or(QString()) + ":"; }
}  // namespace

QStringList textLetterLines(const QString& date, const Field& firstName, const Field& lastName,
                            const std::optional<RecipientAddress>& address) {
    // An empty line, the date and another empty line open the letter.
    QStringList lines = {QString(), date, QString()};
    if (address) {
        lines << nameLine(firstName, lastName);
        // A missing part is left out; an empty one still has its line.
        for (const Field& part : {address->street, address->secondAddress, address->cityLine, address->countryLine})
            if (part) lines << *part;
        lines << QString();
    }
    lines << salutation(firstName);
    return lines;
}

QString wordLetterText(const QString& date, const Field& firstName, const Field& lastName,
                       const std::optional<RecipientAddress>& address) {
    QString text = date + "\n\n";
    if (address) text += nameLine(firstName, lastName) + "\n" + address->block + "\n\n";
    return text + salutation(firstName);
}

// ---------------------------------------------------------------- clipboard and print

QString clipboardText(const QString& listEntry, const QStringList& paneTexts) {
    QString text = listEntry;
    // pane is a copy, so the caller's list is unchanged. Every break style becomes \r\n, and a
    // blank line separates the entries.
    for (QString pane : paneTexts) {
        pane.replace(lineBreaks(), "\r\n");
        text = text.isEmpty() ? pane : text + "\r\n\r\n" + pane;
    }
    return text;
}

QString printedAddress(const QString& caption, const Field& addressLines, const Field& cityLine,
                       const Field& countryLine) {
    // Only when all three lines are missing does the caption read unavailable. Otherwise missing
    // lines print empty, and continuation lines get four tabs.
    if (!addressLines && !cityLine && !countryLine) return caption + ":\t\t" + kUnavailable;
    return caption + ":\t\t" + addressLines.value_or(QString()) + "\r\n\t\t\t\t" + cityLine.value_or(QString()) +
           "\r\n\t\t\t\t" + countryLine.value_or(QString());
}

QStringList noteDisplayLines(const QString& notes) {
    // Each paragraph, split at any break style, is wrapped to the notes box's width in its font,
    // so the printed lines break where the box does.
    const QFont font = platform::PrintFont{"MS Sans Serif", 9.75}.qfont();
    QStringList lines;
    for (const QString& paragraph : notes.split(lineBreaks()))
        lines << platform::wrappedLines(paragraph, font, kNotesBoxWidth);
    return lines;
}

}  // namespace contacts
