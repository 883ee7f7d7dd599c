// The anniversary editor's save over couples another writer changed since
// the page showed them, decided without the page.

#include "anniversaries/coupleEdit.h"
#include "platform/core/clock.h"
#include "programfolder.h"

#include <gtest/gtest.h>

namespace anniversaries {
// Google Test finds this overload through argument-dependent lookup, so it must sit in the date's
// own namespace. A failed check on dates then prints month, day and year joined by spaces, such as
// "June 2 1990".
void PrintTo(const WeddingDate& d, std::ostream* os) {
    *os << (d.month + ' ' + d.day + ' ' + d.year).toStdString();
}
}  // namespace anniversaries

namespace {

using anniversaries::CoupleEditBegun;
using anniversaries::CoupleNow;
using anniversaries::CoupleSave;
using anniversaries::CoupleSeen;
using anniversaries::WeddingDate;

// Every save in the test is for Mary as wife and John as husband. Tom and Bill only appear as
// partners another writer paired them with.
constexpr qint64 kMary = 1, kJohn = 2, kTom = 3, kBill = 4;
const WeddingDate k1990{"June", "2", "1990"};
const WeddingDate k1985{"June", "2", "1985"};
const WeddingDate k1991{"June", "2", "1991"};
// This date has an empty year, and its Notes line is expected to read "--06-02".
const WeddingDate kYearless{"June", "2", ""};

// Mary and John married (couple 7), as the page showed them, with the date.
CoupleEditBegun shownMarried(const WeddingDate& date = k1990) {
    const CoupleSeen couple{7, kMary, kJohn, date};
    // The same seen couple fills both partners' places, followed by the date the page showed.
    return {couple, couple, date, {}};
}
// A partner's place is filled only while that partner is still Mary or John. For example,
// married(7, kMary, kTom, k1990) leaves John's place empty, and that case expects Tom as Mary's
// partner.
CoupleNow married(qint64 annId, qint64 wife, qint64 husband, const WeddingDate& date) {
    const CoupleSeen couple{annId, wife, husband, date};
    // Both flags start set. The partner-removed case clears the second flag and expects John as
    // who.
    CoupleNow now{true, true, {}, {}};
    if (wife == kMary) now.wife = couple;
    if (husband == kJohn) now.husband = couple;
    return now;
}

// Each case is one scenario with its expected result. who and partner default to zero and are
// checked in every case, so a Save must leave them at zero.
struct Case {
    const char* name;
    CoupleEditBegun began;
    WeddingDate mine;  // the pickers at the save
    CoupleNow now;
    CoupleSave::Kind kind;
    WeddingDate saved;   // Save: the date written
    QString elsewhere;   // Save: the line kept in Notes
    qint64 who = 0, partner = 0;
};

// In the third case the page showed 1990, the pickers hold 1991 and the store holds 1985, so 1991
// is written and 1985 goes to Notes, stamped with the clock's day. The last two cases begin from
// seenNow, built from the stored state: the same stored state saves the pickers, while a later
// change to Bill asks again.
const Case kCases[] = {
    {"nothing changed elsewhere: the pickers", shownMarried(), k1991, married(7, kMary, kJohn, k1990),
     CoupleSave::Save, k1991, {}},
    {"the date changed elsewhere only: kept", shownMarried(), k1990, married(7, kMary, kJohn, k1985),
     CoupleSave::Save, k1985, {}},
    {"the date changed on both: the user's, the other in Notes", shownMarried(), k1991,
     married(7, kMary, kJohn, k1985), CoupleSave::Save, k1991, "Other value (from another program, 2026-12-14): Anniversary: 1985-06-02"},
    {"a date without a year in Notes", shownMarried(), k1991, married(7, kMary, kJohn, kYearless), CoupleSave::Save,
     k1991, "Other value (from another program, 2026-12-14): Anniversary: --06-02"},
    {"the date cleared elsewhere", shownMarried(), k1991, married(7, kMary, kJohn, {}), CoupleSave::Save, k1991,
     "Other value (from another program, 2026-12-14): Anniversary: (empty)"},
    {"nothing changed elsewhere, the copies otherwise than the couple: the pickers",
     CoupleEditBegun{CoupleSeen{7, kMary, kJohn, k1990}, CoupleSeen{7, kMary, kJohn, k1990}, {}, {}}, {},
     married(7, kMary, kJohn, k1990), CoupleSave::Save, {}, {}},
    {"both to the same date", shownMarried(), k1991, married(7, kMary, kJohn, k1991), CoupleSave::Save, k1991, {}},
    {"a partner removed", shownMarried(), k1991, CoupleNow{true, false, {}, {}}, CoupleSave::PartnerRemoved, {}, {},
     kJohn},
    {"the couple removed", shownMarried(), k1991, CoupleNow{true, true, {}, {}}, CoupleSave::CoupleRemoved, {}, {}},
    {"the wife re-paired elsewhere", shownMarried(), k1991, married(7, kMary, kTom, k1990), CoupleSave::PartnerTaken,
     {}, {}, kMary, kTom},
    {"the husband put in another couple", shownMarried(), k1991,
     CoupleNow{true, true, {}, CoupleSeen{9, kBill, kJohn, k1985}}, CoupleSave::PartnerTaken, {}, {}, kJohn, kBill},
    {"a new couple, and a partner married elsewhere meanwhile", CoupleEditBegun{{}, {}, {}, {}}, k1991,
     CoupleNow{true, true, CoupleSeen{9, kMary, kTom, k1985}, {}}, CoupleSave::PartnerTaken, {}, {}, kMary, kTom},
    {"the same couple made elsewhere meanwhile, date untouched", CoupleEditBegun{{}, {}, {}, {}}, {},
     married(9, kMary, kJohn, k1985), CoupleSave::Save, k1985, {}},
    {"the user re-pairs the wife: her couple as shown", CoupleEditBegun{CoupleSeen{7, kMary, kTom, k1990}, {}, {}, {}},
     k1991, CoupleNow{true, true, CoupleSeen{7, kMary, kTom, k1990}, {}}, CoupleSave::Save, k1991, {}},
    {"answered Yes, and still so: the pickers",
     anniversaries::seenNow(shownMarried(), married(7, kMary, kTom, k1985)), k1990, married(7, kMary, kTom, k1985),
     CoupleSave::Save, k1990, {}},
    {"answered Yes, then changed again: asked again",
     anniversaries::seenNow(shownMarried(), married(7, kMary, kTom, k1985)), k1990, married(7, kMary, kBill, k1985),
     CoupleSave::PartnerTaken, {}, {}, kMary, kBill},
};

TEST(CoupleSave, AValueOnlyTheOtherChangedIsKeptAndWhatThePageDidNotShowIsAskedAbout) {
    // The pinned clock makes every Notes line carry 2026-12-14, and the reset at the end gives
    // later tests the real clock back.
    platform::clock::set(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const CoupleSave save = anniversaries::coupleSave(c.began, kMary, kJohn, c.mine, c.now);
        EXPECT_EQ(save.kind, c.kind);
        // Only a Save has a date and a Notes line to check.
        if (c.kind == CoupleSave::Save) {
            EXPECT_EQ(save.date, c.saved);
            EXPECT_EQ(save.elsewhere, c.elsewhere);
        }
        EXPECT_EQ(save.who, c.who);
        EXPECT_EQ(save.partner, c.partner);
    }
    platform::clock::reset();
}

}  // namespace
