// The checks before a person is saved and what a save stores, without the page.

#include "person_editor/personRecord.h"
#include "platform/core/clock.h"
#include "programfolder.h"

#include <gtest/gtest.h>

namespace {

using personEditor::checkPerson;
using personEditor::PersonEntries;

// The smallest set of entries that passes every check: names and gender, with Address 1 left
// empty.
PersonEntries minimal() {
    PersonEntries e;
    e.first = "Ann";
    e.last = "Lee";
    e.gender = "Female";
    return e;
}

// Each case changes minimal() and expects the first failing check's message and focus, or none
// when message is null. The cases show the checks' order: first name, last name, gender,
// addresses, lengths, dates. Only spaces count as blank for a name: a tab passes. Gender fails
// only when empty, so "  " passes. Length and date faults set an empty focus.
TEST(CheckPerson, FirstFailingCheckWinsWithItsMessageAndFocus) {
    const QString thirty(30, 'x');
    const QString longer(31, 'x');
    const struct {
        const char* what;
        void (*change)(PersonEntries&);
        const char* message;
        const char* focus;
    } cases[] = {
        {"nothing missing", [](PersonEntries&) {}, nullptr, nullptr},
        {"no first name", [](PersonEntries& e) { e.first.clear(); }, "A first name must be entered, or click Cancel",
         "txtFirst"},
        {"a first name of blanks", [](PersonEntries& e) { e.first = "   "; },
         "A first name must be entered, or click Cancel", "txtFirst"},
        {"31 blanks are still no name", [](PersonEntries& e) { e.first = QString(31, ' '); },
         "A first name must be entered, or click Cancel", "txtFirst"},
        {"no first name beats a long city",
         [](PersonEntries& e) {
             // The 40-character city also fails, but the missing first name is checked earlier and
             // wins.
             e.first.clear();
             e.city = QString(40, 'c');
         },
         "A first name must be entered, or click Cancel", "txtFirst"},
        {"a tab is a name", [](PersonEntries& e) { e.first = "\t"; }, nullptr, nullptr},
        {"no last name", [](PersonEntries& e) { e.last = " "; }, "A last name must be entered, or click Cancel",
         "txtLast"},
        {"no gender", [](PersonEntries& e) { e.gender.clear(); }, "A gender must be entered, or click Cancel",
         "cboSex"},
        {"a gender of blanks", [](PersonEntries& e) { e.gender = "  "; }, nullptr, nullptr},
        {"Address 2 without Address 1",
         [](PersonEntries& e) {
             // An Address 1 of blanks counts as empty once Address 2 holds text.
             e.street = "  ";
             e.secondAddress = "Flat 2";
         },
         "Please fill in Address 1 before using Address 2", "txtStreet"},
        {"a blank Address 2 is empty", [](PersonEntries& e) { e.secondAddress = QString(35, ' '); }, nullptr,
         nullptr},
        {"a date fault",
         [](PersonEntries& e) {
             // The message names the month and day as entered.
             e.birthMonth = "February";
             e.birthDate = "30";
         },
         "February 30 is not valid. Please try again.", ""},
        {"a length before a date fault",
         [](PersonEntries& e) {
             // "Smarch" is no month, but the postal code's length is checked first.
             e.postal = QString(31, 'p');
             e.birthMonth = "Smarch";
         },
         "You cannot enter more than 30 characters for a zip or postal code", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PersonEntries e = minimal();
        c.change(e);
        // A fixed date is passed in, so the result does not depend on the day the test runs.
        const auto failure = checkPerson(e, QDate(2026, 3, 10));
        if (!c.message) {
            // GoogleTest streams the message only when the check fails, and then failure has a
            // value to read.
            EXPECT_FALSE(failure.has_value()) << failure->message.toStdString();
            continue;
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, c.message);
        EXPECT_EQ(failure->focus, c.focus);
    }
}

// Address 2 of blanks is emptied once the names and the gender have passed.
TEST(CheckPerson, BlankAddressTwoIsEmptiedAfterTheRequiredEntries) {
    // checkPerson changes its argument. A blank Address 2 is emptied once the names and gender
    // pass, even when a later check (a 31-character city) fails. With no gender it is left as
    // typed, and an Address 2 with text is never trimmed.
    PersonEntries e = minimal();
    e.secondAddress = "   ";
    e.city = QString(31, 'c');
    EXPECT_TRUE(checkPerson(e, QDate(2026, 3, 10)).has_value());
    EXPECT_EQ(e.secondAddress, "");
    e = minimal();
    e.gender.clear();
    e.secondAddress = "   ";
    EXPECT_TRUE(checkPerson(e, QDate(2026, 3, 10)).has_value());
    EXPECT_EQ(e.secondAddress, "   ");
    e.secondAddress = " x ";
    e.gender = "Male";
    e.street = "1 High St";
    EXPECT_FALSE(checkPerson(e, QDate(2026, 3, 10)).has_value());
    EXPECT_EQ(e.secondAddress, " x ");
}

// Each length-checked field passes at 30 characters and fails at 31 with its own message. Both
// address lines share one message.
TEST(CheckPerson, ThirtyCharactersPassAndThirtyOneGiveTheFieldsMessage) {
    const struct {
        QString PersonEntries::*entry;
        const char* message;
    } fields[] = {
        {&PersonEntries::first, "You cannot enter more than 30 characters for a first name"},
        {&PersonEntries::last, "You cannot enter more than 30 characters for a last name"},
        {&PersonEntries::street, "You cannot enter more than 30 characters for a street address"},
        {&PersonEntries::secondAddress, "You cannot enter more than 30 characters for a street address"},
        {&PersonEntries::city, "You cannot enter more than 30 characters for a city"},
        {&PersonEntries::province, "You cannot enter more than 30 characters for a state or province"},
        {&PersonEntries::country, "You cannot enter more than 30 characters for a country"},
        {&PersonEntries::postal, "You cannot enter more than 30 characters for a zip or postal code"},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.message);
        PersonEntries e = minimal();
        // Address 1 is filled, so setting Address 2 alone does not trip the Address 1 check first.
        e.street = "1 High St";
        // Writes through a pointer to member, so one loop covers every field. 29 x's plus a space
        // make 30 characters.
        e.*f.entry = QString(29, 'x') + ' ';  // trailing blanks count
        EXPECT_FALSE(checkPerson(e, QDate(2026, 3, 10)).has_value());
        e.*f.entry += 'y';
        const auto failure = checkPerson(e, QDate(2026, 3, 10));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, f.message);
        EXPECT_EQ(failure->focus, "");
    }
}

// An empty or all-space entry is stored as NULL for these columns, but a tab is kept. LastName ""
// is stored as an empty string, not NULL.
TEST(StoredValue, BlankEntriesAreNullAndTextIsKeptAsTyped) {
    using personEditor::kSavedFields;
    using personEditor::storedValue;
    // Finds a column's entry in kSavedFields by name. An unknown name fails the test and falls
    // back to the first entry.
    const auto field = [](const char* column) {
        for (const auto& f : kSavedFields)
            if (QLatin1String(f.column) == QLatin1String(column)) return f;
        ADD_FAILURE() << column;
        return kSavedFields[0];
    };
    EXPECT_TRUE(storedValue(field("Street"), "").isNull());
    EXPECT_TRUE(storedValue(field("Notes"), "   ").isNull());
    EXPECT_EQ(storedValue(field("Notes"), "\t"), "\t");
    EXPECT_EQ(storedValue(field("City"), " Leeds "), " Leeds ");
    EXPECT_TRUE(storedValue(field("BirthYear"), "").isNull());
    EXPECT_EQ(storedValue(field("FirstName"), "  Ann"), "  Ann");
    EXPECT_EQ(storedValue(field("Gender"), "Male"), "Male");
    EXPECT_FALSE(storedValue(field("LastName"), "").isNull());
}

// An edit saved over a row another writer changed meanwhile, field by field:
// values compare as stored, the boxes with the boxes and the row with the row.
TEST(MergeEdit, EachSidesChangeIsKeptAndAClashGoesIntoNotes) {
    // The clock is fixed so each Notes line carries 2026-12-14; it is reset at the end.
    platform::clock::set(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    using personEditor::kSavedFields;
    // Gives a column's position in kSavedFields, the order both value lists use.
    const auto at = [](const char* column) {
        for (int i = 0; i < int(std::size(kSavedFields)); ++i)
            if (QLatin1String(kSavedFields[i].column) == QLatin1String(column)) return i;
        ADD_FAILURE() << column;
        return 0;
    };
    // The row as read: its Notes in two lines ended as another program
    // ends them, which the notes box shows with its own line end.
    QVariantList row(int(std::size(kSavedFields)));
    row[at("FirstName")] = "Ann";
    row[at("LastName")] = "Lee";
    row[at("Gender")] = "Female";
    row[at("Phone")] = "0101";
    row[at("Notes")] = "one\r\ntwo";
    QVariantList boxes = row;
    // The boxes differ from the row only in Notes' line end, so that difference alone must not
    // count as an edit.
    boxes[at("Notes")] = "one\ntwo";

    // `user` is applied over the boxes, `other` over the row as now stored, and `expected` over
    // the stored row. `lines` must equal `elsewhere`, the clash lines.
    struct Case {
        const char* name;
        QList<std::pair<const char*, QVariant>> user, other, expected;
        QStringList lines;
    };
    // A clash keeps the user's value and appends "Other value (from another program, <date>):
    // <label>: <value>" to Notes after "\n". If Notes already holds the other value, Notes is left
    // as stored, but the clash line is still reported. A cleared value shows as "(empty)", and ""
    // over NULL is no change.
    const Case cases[] = {
        {"the other writer only", {}, {{"Phone", "0202"}, {"City", ""}}, {{"Phone", "0202"}, {"City", ""}}, {}},
        {"each a field of its own", {{"City", "Leeds"}}, {{"Phone", "0202"}}, {{"City", "Leeds"}, {"Phone", "0202"}}, {}},
        {"both, to one value", {{"Phone", "0202"}}, {{"Phone", "0202"}}, {{"Phone", "0202"}}, {}},
        {"both, to two values",
         {{"Phone", "0303"}},
         {{"Phone", "0202"}},
         {{"Phone", "0303"}, {"Notes", "one\r\ntwo\nOther value (from another program, 2026-12-14): Home phone: 0202"}},
         {"Other value (from another program, 2026-12-14): Home phone: 0202"}},
        {"both, the other value kept in Notes before",
         {{"Phone", "0303"}},
         {{"Phone", "0202"}, {"Notes", "one\nOther value (from the server, 2026-12-01): Home phone: 0202"}},
         {{"Phone", "0303"}, {"Notes", "one\nOther value (from the server, 2026-12-01): Home phone: 0202"}},
         {"Other value (from another program, 2026-12-14): Home phone: 0202"}},
        {"emptied by the other writer",
         {{"Phone", "0303"}, {"Notes", ""}},
         {{"Phone", QVariant()}},
         {{"Phone", "0303"}, {"Notes", "Other value (from another program, 2026-12-14): Home phone: (empty)"}},
         {"Other value (from another program, 2026-12-14): Home phone: (empty)"}},
        {"a blank for a Null is no change", {{"Phone", "0303"}}, {{"Phone", "0101"}, {"Email", ""}}, {{"Phone", "0303"}}, {}},
        {"Notes by the user, the line end by the other", {{"Notes", "three"}}, {}, {{"Notes", "three"}}, {}},
        {"Notes by both",
         {{"Notes", "three"}},
         {{"Notes", "four"}},
         {{"Notes", "three\nOther value (from another program, 2026-12-14): Notes: four"}},
         {"Other value (from another program, 2026-12-14): Notes: four"}},
        {"a name by both",
         {{"FirstName", "Anne"}},
         {{"FirstName", "Annie"}},
         {{"FirstName", "Anne"}, {"Notes", "one\r\ntwo\nOther value (from another program, 2026-12-14): First name: Annie"}},
         {"Other value (from another program, 2026-12-14): First name: Annie"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList mine = boxes, now = row;
        for (const auto& [column, value] : c.user) mine[at(column)] = value;
        for (const auto& [column, value] : c.other) now[at(column)] = value;
        // The first argument pairs the row as read with the boxes as first shown, the base each
        // side is compared against.
        const personEditor::MergedEdit merged = personEditor::mergeEdit({row, boxes}, mine, now);
        EXPECT_EQ(merged.elsewhere, c.lines);
        QVariantList expected = now;
        for (const auto& [column, value] : c.expected) expected[at(column)] = value;
        for (int i = 0; i < expected.size(); ++i) {
            // NULL and "" both read as an empty string here, so a position where both sides are
            // blank passes either way.
            const bool blank = expected[i].toString().isEmpty() && merged.values.value(i).toString().isEmpty();
            if (!blank) {
                EXPECT_EQ(merged.values.value(i), expected[i]) << kSavedFields[i].column;
            }
        }
    }
    platform::clock::reset();
}

}  // namespace
