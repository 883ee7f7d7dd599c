/*
 * Checks a person's entries before a save, and merges an edit with a row that another writer
 * changed meanwhile. checkPerson runs its checks in a fixed order and returns the first failure.
 * kSavedFields fixes the column order that every list given to mergeEdit follows. mergeEdit brings
 * each value to its stored form with asStored, decides field by field through mergeValue, and adds
 * a dated line to Notes for each value another writer changed that the user also changed.
 */
#include "personRecord.h"

#include "exchange/labelledLines.h"
#include "platform/core/clock.h"
#include "shared/dateChecks.h"

#include <algorithm>
#include <iterator>

namespace personEditor {

namespace {

// The messages below repeat this limit as text, so the two must change together.
constexpr int kLongest = 30;

struct LengthCheck {
    // A pointer to member lets a single loop read each entry from the same PersonEntries.
    QString PersonEntries::*entry;
    const char* what;
};
// The limited entries in the order they are checked; both address lines
// share one message.
const LengthCheck kLengthChecks[8] = {
    {&PersonEntries::first, "a first name"},
    {&PersonEntries::last, "a last name"},
    {&PersonEntries::street, "a street address"},
    {&PersonEntries::secondAddress, "a street address"},
    {&PersonEntries::city, "a city"},
    {&PersonEntries::province, "a state or province"},
    {&PersonEntries::country, "a country"},
    {&PersonEntries::postal, "a zip or postal code"},
};

}  // namespace

bool isBlank(const QString& text) {
    for (QChar c : text)
        if (c != QLatin1Char(' ')) return false;
    return true;
}

std::optional<CheckFailure> checkPerson(PersonEntries& e, const QDate& today) {
    if (isBlank(e.first)) return CheckFailure{"A first name must be entered, or click Cancel", "txtFirst"};
    if (isBlank(e.last)) return CheckFailure{"A last name must be entered, or click Cancel", "txtLast"};
    if (e.gender.isEmpty()) return CheckFailure{"A gender must be entered, or click Cancel", "cboSex"};
    // Emptied only after the names and gender pass, so both the Address 2 check and the length
    // check see "" here.
    if (isBlank(e.secondAddress)) e.secondAddress.clear();
    // Street "  " with Address 2 "Apt 4" fails; Address 2 "   " was emptied above and passes.
    if (isBlank(e.street) && !e.secondAddress.isEmpty())
        return CheckFailure{"Please fill in Address 1 before using Address 2", "txtStreet"};
    for (const LengthCheck& check : kLengthChecks) {
        // size() counts UTF-16 units, so 31 characters fail and 30 pass.
        if ((e.*check.entry).size() > kLongest)
            return CheckFailure{
                QStringLiteral("You cannot enter more than 30 characters for %1").arg(QLatin1String(check.what)),
                QString()};
    }
    // The birth date is checked only after every other check has passed.
    const QString dateFault = dateChecks::CheckDate(e.birthMonth, e.birthDate, e.birthYear, today);
    if (!dateFault.isEmpty()) return CheckFailure{dateFault, QString()};
    return std::nullopt;
}

// Position i here is field i in each list mergeEdit reads; Notes is found by its column, not by a
// fixed index.
const SavedField kSavedFields[17] = {
    {"FirstName", "txtFirst", NullWhen::Never, "First name"},
    {"LastName", "txtLast", NullWhen::Never, "Last name"},
    {"Street", "txtStreet", NullWhen::Blank, "Address 1"},
    {"SecondAddress", "txtSecondAddress", NullWhen::Blank, "Address 2"},
    {"City", "txtCity", NullWhen::Blank, "City/Town"},
    {"Province", "txtProv", NullWhen::Blank, "State/Province"},
    {"Country", "txtCountry", NullWhen::Blank, "Country"},
    {"Postal", "txtPostal", NullWhen::Blank, "Zip/Postal code"},
    {"Phone", "txtPhone", NullWhen::Blank, "Home phone"},
    {"Mobile", "txtMobile", NullWhen::Blank, "Mobile"},
    {"Business", "txtBus", NullWhen::Blank, "Business"},
    {"Email", "txtEmail", NullWhen::Blank, "E-mail"},
    {"Notes", "txtNotes", NullWhen::Blank, "Notes"},
    {"BirthMonth", "cboBirthMonth", NullWhen::Empty, "Birth month"},
    {"BirthDate", "cboBirthDate", NullWhen::Empty, "Birth day"},
    {"BirthYear", "cboBirthYear", NullWhen::Empty, "Birth year"},
    {"Gender", "cboSex", NullWhen::Never, "Gender"},
};

QVariant storedValue(const SavedField& field, const QString& text) {
    switch (field.nullWhen) {
    case NullWhen::Blank:
        // "  " becomes Null in Street, but under Empty, as the birth boxes use, it stays "  ".
        if (isBlank(text)) return {};
        break;
    case NullWhen::Empty:
        if (text.isEmpty()) return {};
        break;
    case NullWhen::Never:
        break;
    }
    return text;
}

namespace {

// A value as the field stores it, whatever form the row gives it in.
QVariant asStored(const SavedField& field, const QVariant& value) {
    // Null becomes "" before the rule, so for a Never field Null and "" compare equal.
    return storedValue(field, value.isNull() ? QString() : value.toString());
}

}  // namespace

OtherWriter otherWriterOf(const QVariant& value, const std::optional<QString>& synced) {
    const QString written = value.isNull() ? QString() : value.toString();
    // No sync record gives AnotherProgram; synced "555" and value "555" give Server, and a Null
    // value matches a recorded "".
    return synced && *synced == written ? OtherWriter::Server : OtherWriter::AnotherProgram;
}

QString otherWritersLine(const QString& label, const QVariant& value, OtherWriter by) {
    return exchange::otherValueLine(
        by == OtherWriter::Server ? QStringLiteral("the server") : QStringLiteral("another program"),
        platform::clock::today(), label,
        value.isNull() || value.toString().isEmpty() ? QStringLiteral("(empty)") : value.toString());
}

MergedValue mergeValue(const QVariant& shown, const QVariant& read, const QVariant& mine, const QVariant& now) {
    // The user left it as shown: shown "A", mine "A" and now "B" give "B", with no note.
    if (mine == shown) return {now, false, false};
    // Shown and read "A", mine "C": now "B" keeps C and notes B; now "C" or "A" notes nothing.
    return {mine, true, now != read && now != mine};
}

MergedEdit mergeEdit(const EditBegun& began, const QVariantList& mine, const QVariantList& now,
                     const QMap<QString, QString>& synced) {
    MergedEdit merged;
    for (int i = 0; i < int(std::size(kSavedFields)); ++i) {
        const SavedField& field = kSavedFields[i];
        // The other writer's value is compared and reported in stored form.
        const QVariant other = asStored(field, now.value(i));
        const MergedValue value = mergeValue(asStored(field, began.boxes.value(i)), asStored(field, began.row.value(i)),
                                             asStored(field, mine.value(i)), other);
        // A field the user left keeps the row's value as the row gives it.
        merged.values << (value.users ? value.value : now.value(i));
        if (value.keepOther) {
            const QString column = QLatin1String(field.column);
            const auto left = synced.constFind(column);
            // An absent column means no sync ever recorded it, so it is passed as nullopt.
            const OtherWriter by =
                otherWriterOf(other, left == synced.cend() ? std::nullopt : std::optional<QString>(*left));
            merged.elsewhere << otherWritersLine(QLatin1String(field.label), other, by);
        }
    }
    const auto isNotes = [](const SavedField& f) { return QLatin1String(f.column) == QLatin1String("Notes"); };
    // The distance from the start of the table is Notes' position in merged.values.
    const auto notesAt = std::find_if(std::begin(kSavedFields), std::end(kSavedFields), isNotes) - kSavedFields;
    if (!merged.elsewhere.isEmpty())
        merged.values[notesAt] = exchange::notesWithOtherValues(merged.values[notesAt].toString(), merged.elsewhere);
    return merged;
}

}  // namespace personEditor
