#include "personRecord.h"

#include "shared/dateChecks.h"

namespace personEditor {

namespace {

constexpr int kLongest = 30;

struct LengthCheck {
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
    if (isBlank(e.secondAddress)) e.secondAddress.clear();
    if (isBlank(e.street) && !e.secondAddress.isEmpty())
        return CheckFailure{"Please fill in Address 1 before using Address 2", "txtStreet"};
    for (const LengthCheck& check : kLengthChecks) {
        if ((e.*check.entry).size() > kLongest)
            return CheckFailure{
                QStringLiteral("You cannot enter more than 30 characters for %1").arg(QLatin1String(check.what)),
                QString()};
    }
    const QString dateFault = dateChecks::CheckDate(e.birthMonth, e.birthDate, e.birthYear, today);
    if (!dateFault.isEmpty()) return CheckFailure{dateFault, QString()};
    return std::nullopt;
}

const SavedField kSavedFields[17] = {
    {"FirstName", "txtFirst", NullWhen::Never},
    {"LastName", "txtLast", NullWhen::Never},
    {"Street", "txtStreet", NullWhen::Blank},
    {"SecondAddress", "txtSecondAddress", NullWhen::Blank},
    {"City", "txtCity", NullWhen::Blank},
    {"Province", "txtProv", NullWhen::Blank},
    {"Country", "txtCountry", NullWhen::Blank},
    {"Postal", "txtPostal", NullWhen::Blank},
    {"Phone", "txtPhone", NullWhen::Blank},
    {"Mobile", "txtMobile", NullWhen::Blank},
    {"Business", "txtBus", NullWhen::Blank},
    {"Email", "txtEmail", NullWhen::Blank},
    {"Notes", "txtNotes", NullWhen::Blank},
    {"BirthMonth", "cboBirthMonth", NullWhen::Empty},
    {"BirthDate", "cboBirthDate", NullWhen::Empty},
    {"BirthYear", "cboBirthYear", NullWhen::Empty},
    {"Gender", "cboSex", NullWhen::Never},
};

QVariant storedValue(const SavedField& field, const QString& text) {
    switch (field.nullWhen) {
    case NullWhen::Blank:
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

}  // namespace personEditor
