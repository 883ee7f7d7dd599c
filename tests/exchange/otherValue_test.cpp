/*
 * Checks that exchange::otherValueLine writes a kept value as one line naming its source, date,
 * field and value, and that exchange::notesWithOtherValues adds such lines to Notes only where no
 * kept line already holds that field and value. The cases cover empty notes, the user's own text,
 * other sources and days, older prefixes, CR LF endings and other fields or values.
 */
#include "exchange/labelledLines.h"

#include <gtest/gtest.h>

// One form for a value kept in Notes, whoever kept it, and never the same
// field and value twice, whatever the source and date of the line already
// there.
TEST(OtherValue, IsWrittenInOneFormAndOnlyOncePerFieldAndValue) {
    const QDate day(2026, 12, 16);
    EXPECT_EQ(exchange::otherValueLine("the server", day, "Home phone", "555 0101"),
              "Other value (from the server, 2026-12-16): Home phone: 555 0101");
    // Percent signs in the source and value, "(100%)" and "%1", come out as written and are not
    // filled in.
    EXPECT_EQ(exchange::otherValueLine("the merged Ann (100%) Lee", day, "E-mail", "%1@example.org"),
              "Other value (from the merged Ann (100%) Lee, 2026-12-16): E-mail: %1@example.org");

    const QString phone = exchange::otherValueLine("this book", day, "Home phone", "555 0101");
    struct Case {
        const char* what;
        QString notes, expected;
    };
    const Case cases[] = {
        {"empty notes", "", phone},
        {"after the user's text", "Likes tea.", "Likes tea.\n" + phone},
        {"already there, same line", "Likes tea.\n" + phone, "Likes tea.\n" + phone},
        {"already there from another source and day",
         "Other value (from another program, 2025-01-02): Home phone: 555 0101",
         "Other value (from another program, 2025-01-02): Home phone: 555 0101"},
        {"already there in an older form", "Kinfolio had: Home phone: 555 0101\nLikes tea.",
         "Kinfolio had: Home phone: 555 0101\nLikes tea."},
        {"already there, a line ending CR LF", "Changed elsewhere: Home phone: 555 0101\r\nLikes tea.",
         "Changed elsewhere: Home phone: 555 0101\r\nLikes tea."},
        {"another value of the field", "Other value (from the server, 2026-12-01): Home phone: 555 0202",
         "Other value (from the server, 2026-12-01): Home phone: 555 0202\n" + phone},
        {"the same value of another field", "Other value (from the server, 2026-12-01): Mobile: 555 0101",
         "Other value (from the server, 2026-12-01): Mobile: 555 0101\n" + phone},
        {"the user's own words, not a kept line", "Home phone: 555 0101", "Home phone: 555 0101\n" + phone},
    };
    // Each case offers the one phone line: it goes after any existing text, with a '\n', unless a
    // kept line already has "Home phone: 555 0101". A bare "Home phone: 555 0101" with no
    // kept-line prefix is the user's own text, so the line is still added.
    for (const Case& c : cases) EXPECT_EQ(exchange::notesWithOtherValues(c.notes, {phone}), c.expected) << c.what;
    // Two saves of one value in one go write it once.
    EXPECT_EQ(exchange::notesWithOtherValues("", {phone, phone}), phone);
}
