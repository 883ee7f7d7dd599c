// The anniversary editor's Update, Delete and Cancel: the checks in their
// order, the couple row and both partners' date copies as the database file
// holds them after each step, and what a refused or failed write leaves.

#include "annTest.h"

#include <QProcess>

namespace {

// Today is 14 December 2026.
TEST_F(AnnTest, UpdateChecksInTheirOrder) {
    openPage();
    option(0);
    EXPECT_EQ(dlg::texts(), QStringList{"There are no names in the database"});
    option(1);

    woman("Mary", "Jones");
    man("John", "Jones");
    openPage();
    dlg::clear();
    option(0);
    click("lstPartner1", "Jones, Mary");
    option(0);
    EXPECT_EQ(dlg::texts(), (QStringList{"Please select both partners", "Please select both partners"}));
    click("lstPartner2", "Jones, John");

    struct Case {
        QString month, day, year;
        QString message;
    };
    const Case cases[] = {
        {"Jne", "31", "1990", "Jne is not valid. Please try again."},
        {"june", "", "", "june is not valid. Please try again."},
        {"April", "31", "195", "April 31 is not valid. Please try again."},
        {"February", "30", "", "February 30 is not valid. Please try again."},
        {"February", "29", "195", "February 29, 195 is not a valid date. Please try again."},
        {"February", "29", "2001", "February 29, 2001 is not a valid date. Please try again."},
        {"March", "1", "195", "195 is an invalid value. Please try again."},
        {"March", "1x", "19x", "1x is an invalid value. Please try again."},
        {"March", "1", "19x", "19x is an invalid value. Please try again."},
        {"March", "0", "1990", "0 is an invalid value. Please try again."},
        {"March", "32", "2051", "32 is an invalid value. Please try again."},
        {"March", "1", "2051", "2051 is an invalid value. Please try again."},
        {"December", "15", "2026", "That date has not yet occurred. Please try again."},
        {"February", "29", "1x", "1x is an invalid value. Please try again."},
        {"", "", "2027", "That date has not yet occurred. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.month + "/" + c.day + "/" + c.year).toStdString());
        dlg::clear();
        setDate(c.month, c.day, c.year);
        option(0);
        EXPECT_EQ(dlg::texts(), QStringList{c.message});
        EXPECT_EQ(pickers(), (QStringList{c.month, c.day, c.year}));
        EXPECT_FALSE(doneShown());
    }
    EXPECT_TRUE(couples().isEmpty());

    // Dates that pass: today, leap days of years divisible by 4 (1900 too),
    // February 29 without a year, the current month of this year.
    const QStringList passing[] = {{"December", "14", "2026"}, {"February", "29", "1900"},
                                   {"February", "29", "2024"}, {"February", "29", ""},
                                   {"December", "", "2026"},   {"", "", ""}};
    for (const QStringList& d : passing) {
        SCOPED_TRACE(d.join("/").toStdString());
        dlg::clear();
        setDate(d[0], d[1], d[2]);
        option(0);
        EXPECT_TRUE(dlg::texts().isEmpty());
        ASSERT_EQ(couples().size(), 1);
    }
}

// A stored date is quoted in its message as it is written, not read as markup.
TEST_F(AnnTest, StoredDateIsQuotedAsWritten) {
    const qint64 mary = woman("Mary", "Jones");
    const qint64 john = man("John", "Jones");
    marry(mary, john, {"<i>June</i>", "1", "1990"});
    openPage();
    click("lstPartner1", "Jones, Mary");
    EXPECT_EQ(pickers(), (QStringList{"<i>June</i>", "1", "1990"}));
    option(0);
    EXPECT_EQ(dlg::texts(), QStringList{"<i>June</i> is not valid. Please try again."});
}

TEST_F(AnnTest, UpdateRecordsANewCoupleWithBothDateCopies) {
    const qint64 mary = woman("Mary", "Jones");
    const qint64 john = man("John", "Jones");
    const qint64 stale = woman("Old", "Copy", {"May", "5", "1950"});  // in no couple
    const qint64 odd = person("Odd", "Gender", "female", {"May", "5", "1950"});
    openPage();
    click("lstPartner1", "Jones, Mary");
    click("lstPartner2", "Jones, John");
    setDate("June", "", "1990");
    option(0);
    EXPECT_TRUE(dlg::texts().isEmpty());
    ASSERT_EQ(couples().size(), 1);
    const qint64 annId = couples()[0][0].toLongLong();
    EXPECT_EQ(couples()[0], (QVariantList{annId, mary, "Mary", john, "John", "June", QVariant(), "1990"}));
    EXPECT_EQ(copies(mary), date("June", QVariant(), "1990"));
    EXPECT_EQ(copies(john), date("June", QVariant(), "1990"));
    EXPECT_EQ(copies(stale), noDate());
    EXPECT_EQ(copies(odd), date("May", "5", "1950"));  // neither "Female" nor "Male": never swept
    EXPECT_EQ(items("lstDelete"), QStringList{"Mary and John"});
    EXPECT_EQ(page().currentCouple(), annId);
    EXPECT_TRUE(doneShown());
    EXPECT_FALSE(enabled("cmdAddPic"));
    EXPECT_FALSE(enabled("cmdDeletePic"));
    EXPECT_EQ(chosen("lstPartner1"), "Jones, Mary");
    EXPECT_EQ(pickers(), (QStringList{"June", "", "1990"}));

    // "Done" goes at the second tick of the timer.
    auto* timer = page().findChild<platform::Timer*>();
    ASSERT_NE(timer, nullptr);
    timer->fire();
    EXPECT_TRUE(doneShown());
    timer->fire();
    EXPECT_FALSE(doneShown());
    EXPECT_FALSE(timer->enabled());

    // Saved again without a date: the same row, no date anywhere.
    setDate("", "", "");
    option(0);
    ASSERT_EQ(couples().size(), 1);
    EXPECT_EQ(couples()[0], (QVariantList{annId, mary, "Mary", john, "John", QVariant(), QVariant(), QVariant()}));
    EXPECT_EQ(copies(mary), noDate());
    EXPECT_EQ(copies(john), noDate());
}

// A wife married to one man is saved with another: her row keeps its AnnID,
// the former husband is in no row and loses his copies. A husband whose
// gender is now "Female" is still in his couple row, so he keeps its date as
// his copy; so does a wife who is now "Male".
TEST_F(AnnTest, RepairedCoupleKeepsItsKeyAndTheFormerPartnerLosesTheDate) {
    const qint64 mary = woman("Mary", "Jones");
    const qint64 john = man("John", "Jones");
    const qint64 carl = man("Carl", "Cole");
    const qint64 sue = woman("Sue", "Ames");
    const qint64 pat = man("Pat", "Ames");
    const qint64 jones = marry(mary, john, {"June", "1", "1990"});
    const qint64 ames = marry(sue, pat, {"July", "2", "1980"});
    const qint64 ann = woman("Ann", "Berg");
    const qint64 bo = man("Bo", "Berg");
    const qint64 berg = marry(ann, bo, {"May", "9", "1999"});
    folder.open()->exec("UPDATE People SET Gender = 'Female' WHERE PeopleID = ?", {pat});
    folder.open()->exec("UPDATE People SET Gender = 'Male' WHERE PeopleID = ?", {ann});
    openPage();
    click("lstPartner1", "Jones, Mary");
    click("lstPartner2", "Cole, Carl");
    setDate("August", "3", "2003");
    option(0);
    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_EQ(couples(), (QList<QVariantList>{
                             {jones, mary, "Mary", carl, "Carl", "August", "3", "2003"},
                             {ames, sue, "Sue", pat, "Pat", "July", "2", "1980"},
                             {berg, ann, "Ann", bo, "Bo", "May", "9", "1999"},
                         }));
    EXPECT_EQ(copies(mary), date("August", "3", "2003"));
    EXPECT_EQ(copies(carl), date("August", "3", "2003"));
    EXPECT_EQ(copies(john), noDate());
    EXPECT_EQ(copies(pat), date("July", "2", "1980"));
    EXPECT_EQ(copies(sue), date("July", "2", "1980"));
    EXPECT_EQ(copies(ann), date("May", "9", "1999"));
    EXPECT_EQ(copies(bo), date("May", "9", "1999"));
    EXPECT_EQ(items("lstDelete"), (QStringList{"Mary and Carl", "Sue and Pat", "Ann and Bo"}));
}

// Mary is John's wife and Pat is Sue's husband; Sue is not listed, so
// choosing Pat leaves Mary chosen, and the two are each married elsewhere.
TEST_F(AnnTest, SavingTwoPeopleMarriedElsewhereIsRefusedWhole) {
    const qint64 mary = woman("Mary", "Jones");
    const qint64 john = man("John", "Jones");
    const qint64 sue = woman("Sue", "Ames");
    const qint64 pat = person("Pat", "Ames", "Male");
    marry(mary, john, {"June", "1", "1990"});
    marry(sue, pat, {"July", "2", "1980"});
    // Sue is no longer listed as a woman, so choosing Pat brings nobody along.
    folder.open()->exec("UPDATE People SET Gender = NULL WHERE PeopleID = ?", {sue});
    const auto before = couples();
    openPage();
    click("lstPartner1", "Jones, Mary");
    click("lstPartner2", "Ames, Pat");
    EXPECT_EQ(chosen("lstPartner1"), "Jones, Mary");
    setDate("May", "5", "2005");
    option(0);
    EXPECT_EQ(dlg::texts(), QStringList{"Both these people are already married. Please delete the original "
                                        "couples and start over"});
    EXPECT_EQ(couples(), before);
    EXPECT_EQ(copies(mary), date("June", "1", "1990"));
    EXPECT_EQ(copies(pat), date("July", "2", "1980"));
    EXPECT_EQ(copies(john), date("June", "1", "1990"));
    EXPECT_FALSE(doneShown());
    EXPECT_TRUE(enabled("cmdAddPic"));

    // A later Update of two unmarried people goes through.
    man("Carl", "Cole");
    woman("Una", "Single");
    option(1);
    openPage();
    click("lstPartner1", "Single, Una");
    click("lstPartner2", "Cole, Carl");
    dlg::clear();
    option(0);
    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_EQ(couples().size(), 3);
    EXPECT_TRUE(doneShown());
}

// Any part of the Update that the database refuses undoes the whole of it:
// the couple row, the copies and the sweep.
TEST_F(AnnTest, FailedUpdateWritesNothingAndIsNotDone) {
    const qint64 mary = woman("Mary", "Jones");
    const qint64 john = man("John", "Jones");
    const qint64 carl = man("Carl", "Cole");
    const qint64 jones = marry(mary, john, {"June", "1", "1990"});
    givePhoto(jones, Qt::green);
    const auto before = couples();
    const auto bytes = [&] {
        QFile f(photoPath(jones));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray photoBefore = bytes();
    // The date copies of the husband are the last write before the sweep.
    folder.open()->exec("CREATE TRIGGER refuse BEFORE UPDATE OF AnnMonth ON People WHEN NEW.PeopleID = " +
                        QString::number(carl) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    openPage();
    click("lstPartner1", "Jones, Mary");
    click("lstPartner2", "Cole, Carl");
    press("cmdDeletePic");
    setDate("August", "3", "2003");
    option(0);
    EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});
    EXPECT_EQ(couples(), before);
    EXPECT_EQ(copies(mary), date("June", "1", "1990"));
    EXPECT_EQ(copies(john), date("June", "1", "1990"));
    EXPECT_EQ(copies(carl), noDate());
    EXPECT_EQ(bytes(), photoBefore);
    EXPECT_FALSE(doneShown());
    EXPECT_EQ(pickers(), (QStringList{"August", "3", "2003"}));
}

// A database file that cannot be written: the Update says so and writes
// nothing, and the page still closes.
TEST_F(AnnTest, UpdateOnAReadOnlyDatabaseFileWritesNothing) {
    const qint64 mary = woman("Mary", "Jones");
    const qint64 john = man("John", "Jones");
    const auto before = couples();
    ASSERT_TRUE(startProgram());
    const ReadOnlyFile readOnly(folder.database());
    if (!readOnly.applied()) GTEST_SKIP() << "the database file cannot be made read-only here";

    openPage();
    click("lstPartner1", "Jones, Mary");
    click("lstPartner2", "Jones, John");
    setDate("June", "1", "1990");
    option(0);
    EXPECT_EQ(dlg::texts(), QStringList{notSavedMessage(folder.database())});
    EXPECT_FALSE(doneShown());
    EXPECT_EQ(items("lstDelete"), QStringList());
    option(1);
    EXPECT_FALSE(forms::isLoaded("frmAnn"));
    EXPECT_TRUE(menu("mnuCompact")->isEnabled());
    EXPECT_EQ(couples(), before);
    EXPECT_EQ(copies(mary), noDate());
    EXPECT_EQ(copies(john), noDate());
}

TEST_F(AnnTest, DeleteRemovesTheCoupleItsCopiesAndItsPhoto) {
    openPage();
    option(2);  // no couple at all: nothing, not even a message
    EXPECT_TRUE(dlg::texts().isEmpty());
    option(1);

    const qint64 mary = woman("Mary", "Jones");
    const qint64 john = man("John", "Jones");
    const qint64 sue = woman("Sue", "Ames");
    const qint64 pat = man("Pat", "Ames");
    const qint64 jones = marry(mary, john, {"June", "1", "1990"});
    const qint64 ames = marry(sue, pat, {"July", "2", "1980"});
    givePhoto(jones, Qt::green);
    givePhoto(ames, Qt::blue);
    openPage();
    // A list that takes the focus makes its first entry current, which is no choice.
    makeCurrent("lstDelete", 0);
    makeCurrent("lstPartner1", 0);
    EXPECT_EQ(text("lblPartner1"), "");
    option(2);
    EXPECT_EQ(dlg::texts(), QStringList{"Please select a couple"});
    EXPECT_EQ(couples().size(), 2);

    click("lstPartner1", "Jones, Mary");
    press("cmdDeletePic");  // not saved: the file goes all the same
    click("lstDelete", "Mary and John");
    option(2);
    EXPECT_EQ(couples(), (QList<QVariantList>{{ames, sue, "Sue", pat, "Pat", "July", "2", "1980"}}));
    EXPECT_EQ(copies(mary), noDate());
    EXPECT_EQ(copies(john), noDate());
    EXPECT_EQ(copies(sue), date("July", "2", "1980"));
    EXPECT_FALSE(QFile::exists(photoPath(jones)));
    EXPECT_TRUE(QFile::exists(photoPath(ames)));
    EXPECT_EQ(items("lstDelete"), QStringList{"Sue and Pat"});
    EXPECT_EQ(chosen("lstDelete"), "");
    EXPECT_EQ(text("lblPartner1"), "");
    EXPECT_EQ(text("lblPartner2"), "");
    EXPECT_EQ(pickers(), (QStringList{"", "", ""}));
    EXPECT_FALSE(photo()->hasPicture());
    EXPECT_FALSE(doneShown());
    // The partners stay chosen: an Update records them again as a new couple.
    EXPECT_EQ(chosen("lstPartner1"), "Jones, Mary");
    setDate("May", "", "");
    option(0);
    ASSERT_EQ(couples().size(), 2);
    EXPECT_GT(couples()[1][0].toLongLong(), ames);
    EXPECT_EQ(couples()[1].mid(1), (QVariantList{mary, "Mary", john, "John", "May", QVariant(), QVariant()}));
    EXPECT_EQ(copies(john), date("May", QVariant(), QVariant()));
}

TEST_F(AnnTest, CancelClearsTheEntryAndWritesNothing) {
    const qint64 mary = woman("Mary", "Jones");
    const qint64 john = man("John", "Jones");
    const qint64 jones = marry(mary, john, {"June", "1", "1990"});
    givePhoto(jones, Qt::green);
    const auto before = couples();
    openPage();
    click("lstPartner1", "Jones, Mary");
    click("lstDelete", "Mary and John");
    setDate("May", "5", "2005");
    press("cmdDeletePic");
    option(3);
    EXPECT_EQ(chosen("lstPartner1"), "");
    EXPECT_EQ(chosen("lstPartner2"), "");
    EXPECT_EQ(text("lblPartner1"), "");
    EXPECT_EQ(text("lblPartner2"), "");
    EXPECT_EQ(pickers(), (QStringList{"", "", ""}));
    EXPECT_FALSE(enabled("cmdAddPic"));
    EXPECT_FALSE(enabled("cmdDeletePic"));
    EXPECT_FALSE(photo()->hasPicture());
    EXPECT_EQ(chosen("lstDelete"), "Mary and John");
    option(0);
    EXPECT_EQ(dlg::texts(), QStringList{"Please select both partners"});
    EXPECT_EQ(couples(), before);
    EXPECT_EQ(copies(mary), date("June", "1", "1990"));
    EXPECT_TRUE(QFile::exists(photoPath(jones)));
}

}  // namespace
