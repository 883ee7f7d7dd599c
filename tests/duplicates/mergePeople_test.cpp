// A merge keeps every value, moves the couple, is refused where couples
// stand in its way, is whole or nothing, and is undone byte for byte.

#include "duplicates/mergePeople.h"
#include "platform/core/clock.h"
#include "platform/data/database.h"
#include "shared/personPhotos.h"
#include "shared/program.h"
#include "programfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QVariantMap>
#include <cstdlib>

namespace {

// A fixed date, so the Notes lines and the merge record lines carry a known date.
const QDate kToday(2026, 12, 16);

class MergePeopleTest : public ::testing::Test {
protected:
    // Pointing the program folder at the temporary folder makes personPhotos::photoPath resolve
    // inside it. PeoplePics is created so that photo() can write files there. The clock is fixed
    // at 09:30, which the undo listing's time relies on.
    void SetUp() override {
        shared::setProgramFolder(folder.path());
        QDir(folder.path()).mkpath("PeoplePics");
        platform::clock::set(QDateTime(kToday, QTime(9, 30)));
    }
    // Resets the clock so later tests are not stuck at the fixed time.
    void TearDown() override { platform::clock::reset(); }

    // Every row of People and Ann, each value quoted as SQLite stores it.
    QStringList book() {
        // Lists People rows, then Ann rows, each ordered by key, with each value passed through
        // quote(). Text comes out in quote marks and numbers come out bare, so a text '1980' and
        // the integer 1980 differ. Comparing two such listings therefore checks both the values
        // and their stored types.
        QStringList out;
        for (const char* sql : {"SELECT quote(PeopleID), quote(LastName), quote(FirstName), quote(SpouseFirst), "
                                "quote(SpouseLast), quote(SecondAddress), quote(City), quote(Province), "
                                "quote(Country), quote(Phone), quote(Mobile), quote(Email), quote(Business), "
                                "quote(Postal), quote(BirthMonth), quote(BirthDate), quote(BirthYear), quote(AnnMonth), "
                                "quote(AnnDate), quote(AnnYear), quote(Street), quote(Gender), quote(Notes), "
                                "quote(Convert) FROM People ORDER BY PeopleID",
                                "SELECT quote(AnnID), quote(Spouse1ID), quote(Spouse1First), quote(Spouse1Last), "
                                "quote(Spouse2ID), quote(Spouse2First), quote(Spouse2Last), quote(AnnMonth), "
                                "quote(AnnDate), quote(AnnYear) FROM Ann ORDER BY AnnID"})
            for (const QVariantList& row : db->rows(sql)) {
                QStringList values;
                for (const QVariant& v : row) values << v.toString();
                out << values.join('|');
            }
        return out;
    }
    // An ASSERT failure inside this void helper returns only from the helper, not from the test
    // that called it.
    void photo(qint64 id, const QByteArray& bytes) {
        QFile f(personPhotos::photoPath(id));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A person without a photo file gives an empty array, so a photo that is gone compares equal
    // to "".
    QByteArray photoOf(qint64 id) {
        QFile f(personPhotos::photoPath(id));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The Ann row copies each spouse's key and names from People through a join, so an unknown key
    // inserts nothing. lastInsertId is read before the UPDATE below. Both People rows then get the
    // same anniversary as the Ann row.
    qint64 couple(qint64 wife, qint64 husband) {
        db->exec("INSERT INTO Ann (Spouse1ID, Spouse1First, Spouse1Last, Spouse2ID, Spouse2First, Spouse2Last, "
                 "AnnMonth, AnnDate, AnnYear) SELECT w.PeopleID, w.FirstName, w.LastName, h.PeopleID, h.FirstName, "
                 "h.LastName, 'June', '12', '1999' FROM People w, People h WHERE w.PeopleID = ? AND h.PeopleID = ?",
                 {wife, husband});
        const qint64 annId = db->lastInsertId();
        db->exec("UPDATE People SET AnnMonth = 'June', AnnDate = '12', AnnYear = '1999' WHERE PeopleID IN (?, ?)",
                 {wife, husband});
        return annId;
    }
    // Merges with the plan's default choice, which is what a merge does when no field is picked by
    // hand. The result is empty when the merge is refused, with the reason written to refused if
    // one was passed; otherwise it holds the key that undoMerge takes.
    std::optional<qint64> merge(const QList<qint64>& ids, QString* refused = nullptr) {
        const duplicates::MergePlan plan = duplicates::planMerge(*db, ids);
        return duplicates::mergePeople(*db, plan.choice, refused);
    }
    // The column name is put in with arg because SQL cannot bind a column name. A missing row
    // yields an invalid QVariant.
    QVariant column(qint64 id, const QString& name) {
        return db->scalar(QStringLiteral("SELECT %1 FROM People WHERE PeopleID = ?").arg(name), {id});
    }

    TempProgramFolder folder;
    std::unique_ptr<platform::Database> db = folder.open();
};

TEST_F(MergePeopleTest, EveryValueOfEveryPersonIsKeptInAFieldOrANotesLine) {
    const qint64 ann = folder.addPerson("Ann", "Lee",
                                        {{"Email", "ann@example.org"}, {"Phone", "555 0101"}, {"City", "Lund"},
                                         {"BirthMonth", "May"}, {"BirthDate", "3"}, {"Notes", "Met at school."}});
    const qint64 anna = folder.addPerson("Anna", "Lee",
                                         {{"Email", "ann@example.org"}, {"Phone", "555 0202"}, {"Mobile", "070 123"},
                                          {"BirthMonth", "May"}, {"BirthDate", "3"}, {"BirthYear", "1980"},
                                          {"Street", "1 Elm Road"}, {"Notes", "Likes tea."}});
    const qint64 annie = folder.addPerson("Annie", "Lee", {{"Email", "ANN@example.org"}, {"Phone", "555 0202"}});
    photo(anna, "anna's photo");
    const QStringList before = book();

    QString refused;
    // The keys are passed out of order, yet ann, the one added first, is the person kept.
    ASSERT_TRUE(merge({annie, ann, anna}, &refused)) << refused.toStdString();
    ASSERT_EQ(db->scalar("SELECT count(*) FROM People").toInt(), 1);
    // The oldest is kept; the filled values fill its blanks; where both are
    // filled, the older person's value stays and the other goes into Notes.
    EXPECT_EQ(column(ann, "FirstName"), "Ann");
    EXPECT_EQ(column(ann, "Phone"), "555 0101");
    EXPECT_EQ(column(ann, "Mobile"), "070 123");
    EXPECT_EQ(column(ann, "Street"), "1 Elm Road");
    EXPECT_EQ(column(ann, "Email"), "ann@example.org");
    EXPECT_EQ(column(ann, "BirthYear").toString(), "");  // "May 3" stays; "May 3, 1980" goes into Notes
    // Anna's e-mail equals Ann's and leaves no line, while Annie's differs only in case and is
    // kept in Notes. Annie's phone equals Anna's, so only one Home phone line is written. The
    // lines are grouped by field, not by person.
    EXPECT_EQ(column(ann, "Notes").toString(),
              "Met at school.\nLikes tea.\n"
              "Other value (from the merged Anna Lee, 2026-12-16): First name: Anna\n"
              "Other value (from the merged Annie Lee, 2026-12-16): First name: Annie\n"
              "Other value (from the merged Anna Lee, 2026-12-16): Home phone: 555 0202\n"
              "Other value (from the merged Annie Lee, 2026-12-16): E-mail: ANN@example.org\n"
              "Other value (from the merged Anna Lee, 2026-12-16): Birthday: May 3, 1980");
    // The photo of the only one who had one is the kept person's now.
    EXPECT_EQ(photoOf(ann), "anna's photo");
    EXPECT_FALSE(QFile::exists(personPhotos::photoPath(anna)));

    // Every value of every column of the three is in the kept row somewhere.
    const QString kept = book().join('\n');
    // mid(1) skips the key column. NULL and 0 stand for no value and are skipped. mid(1, size - 2)
    // strips the quote marks that quote() put around text, so the bare text can be searched for in
    // the kept listing.
    for (const QString& row : before)
        for (const QString& value : row.split('|').mid(1)) {
            if (value == "NULL" || value == "0") continue;
            const QString bare = value.mid(1, value.size() - 2);
            EXPECT_TRUE(kept.contains(bare)) << bare.toStdString();
        }
}

// Ann has no couple and Anna is in one with Bob. After the merge, the couple's Ann row names the
// kept Ann as Spouse1 under her own first name, and the anniversary year is on the kept person.
TEST_F(MergePeopleTest, TheCoupleBecomesTheKeptPersonsAndTwoCouplesAreRefused) {
    const qint64 ann = folder.addPerson("Ann", "Lee", {{"Email", "ann@example.org"}});
    const qint64 anna = folder.addPerson("Anna", "Lee", {{"Email", "ann@example.org"}});
    const qint64 bob = folder.addPerson("Bob", "Lee", {{"Gender", "Male"}});
    const qint64 carl = folder.addPerson("Carl", "Berg", {{"Gender", "Male"}});
    const qint64 annId = couple(anna, bob);
    ASSERT_TRUE(merge({ann, anna}));
    EXPECT_EQ(db->rows("SELECT Spouse1ID, Spouse1First, Spouse2ID FROM Ann WHERE AnnID = ?", {annId}).value(0),
              (QVariantList{ann, "Ann", bob}));
    EXPECT_EQ(column(ann, "AnnYear"), "1999");
    EXPECT_EQ(column(bob, "AnnYear"), "1999");

    // Two of a group in couples with different partners: refused, nothing changed.
    const qint64 ann2 = folder.addPerson("Ann", "Lee", {{"Email", "ann@example.org"}});
    const qint64 dora = folder.addPerson("Dora", "Lee", {{"Email", "ann@example.org"}});
    couple(dora, carl);
    const QStringList before = book();
    QString refused;
    EXPECT_FALSE(merge({ann, ann2, dora}, &refused));
    EXPECT_EQ(refused, "These people are in couples with different partners (Ann Lee and Bob Lee; Dora Lee and Carl "
                       "Berg). Remove all but one of these couples in the anniversary editor, then merge them.");
    EXPECT_EQ(book(), before);
}

// Alex, who is Male, is kept by default. Alexa's couple with the male Bob then demands a Female
// kept person, so the merge is refused.
TEST_F(MergePeopleTest, AGenderThatDoesNotFitTheCoupleIsRefused) {
    const qint64 alex = folder.addPerson("Alex", "Lee", {{"Email", "alex@example.org"}, {"Gender", "Male"}});
    const qint64 alexa = folder.addPerson("Alexa", "Lee", {{"Email", "alex@example.org"}});
    const qint64 bob = folder.addPerson("Bob", "Lee", {{"Gender", "Male"}});
    couple(alexa, bob);
    const QStringList before = book();
    QString refused;
    EXPECT_FALSE(merge({alex, alexa}, &refused));
    EXPECT_EQ(refused, "In the couple Alexa Lee and Bob Lee, the person kept must be Female: choose that gender, or "
                       "remove the couple in the anniversary editor.");
    EXPECT_EQ(book(), before);
    // Picked otherwise, it is merged.
    duplicates::MergePlan plan = duplicates::planMerge(*db, {alex, alexa});
    // Taking the second person's value for field 2 instead of the first person's lets the same
    // merge go through.
    plan.choice.from[2] = 1;  // the gender of Alexa
    EXPECT_TRUE(duplicates::mergePeople(*db, plan.choice));
}

TEST_F(MergePeopleTest, AnUndoBringsEveryoneBackByteForByte) {
    const qint64 ann = folder.addPerson("Ann", "Lee", {{"Email", "ann@example.org"}, {"BirthDate", "3"}});
    const qint64 anna = folder.addPerson("Anna", "Lee", {{"Email", "ann@example.org"}, {"Notes", "Likes tea."}});
    const qint64 bob = folder.addPerson("Bob", "Lee", {{"Gender", "Male"}});
    // BirthYear and Convert are written as integers through SQL, so the undo must bring back the
    // stored types and not just the text.
    db->exec("UPDATE People SET BirthYear = 1980, Convert = 1 WHERE PeopleID = ?", {anna});  // an integer, stored so
    couple(anna, bob);
    photo(ann, "ann's photo");
    photo(anna, "anna's photo");
    const QStringList before = book();

    const std::optional<qint64> merged = merge({ann, anna});
    ASSERT_TRUE(merged);
    EXPECT_EQ(photoOf(ann), "ann's photo");
    // When both people have a photo, the kept person's photo stays, and the other is noted in
    // Notes as kept for the undo.
    EXPECT_TRUE(column(ann, "Notes").toString().contains(
        "Other value (from the merged Anna Lee, 2026-12-16): Photo: kept for an undo of the merge"));
    // The record lives in the file: another connection undoes it.
    auto other = folder.open();
    // The record is read and undone through a second connection, so it must be stored in the
    // database file.
    const QList<duplicates::MergeRecord> merges = duplicates::mergesToUndo(*other);
    ASSERT_EQ(merges.size(), 1);
    EXPECT_EQ(merges[0].line(), "2026-12-16 09:30: Ann Lee, Anna Lee");
    EXPECT_EQ(duplicates::undoMerge(*other, *merged), duplicates::UndoOutcome::Done);
    EXPECT_EQ(book(), before);
    EXPECT_EQ(photoOf(ann), "ann's photo");
    EXPECT_EQ(photoOf(anna), "anna's photo");
    EXPECT_TRUE(duplicates::mergesToUndo(*db).isEmpty());
}

// Ann is edited after the merge. The undo then reports ChangedSince, the book keeps its edited
// state, and the record stays listed with words that say why it was refused.
TEST_F(MergePeopleTest, AnUndoAfterTheKeptPersonChangedSaysSoAndChangesNothing) {
    const qint64 ann = folder.addPerson("Ann", "Lee", {{"Email", "ann@example.org"}});
    const qint64 anna = folder.addPerson("Anna", "Lee", {{"Email", "ann@example.org"}});
    const std::optional<qint64> merged = merge({ann, anna});
    ASSERT_TRUE(merged);
    db->exec("UPDATE People SET City = 'Lund' WHERE PeopleID = ?", {ann});
    const QStringList after = book();
    EXPECT_EQ(duplicates::undoMerge(*db, *merged), duplicates::UndoOutcome::ChangedSince);
    EXPECT_EQ(book(), after);
    EXPECT_EQ(duplicates::undoRefusedWords(duplicates::mergesToUndo(*db).value(0)),
              "Ann Lee has been changed since the merge: nothing was undone.");
}

// The first merge is done at kToday and the second at kToday plus 91 days, so only the second one
// is still offered for undo.
TEST_F(MergePeopleTest, MergesOlderThanNinetyDaysAreForgotten) {
    const qint64 a = folder.addPerson("Ann", "Lee", {{"Email", "ann@example.org"}});
    ASSERT_TRUE(merge({a, folder.addPerson("Anna", "Lee", {{"Email", "ann@example.org"}})}));
    platform::clock::set(QDateTime(kToday.addDays(91), QTime(9, 30)));
    const qint64 c = folder.addPerson("Per", "Holm", {{"Phone", "555"}});
    ASSERT_TRUE(merge({c, folder.addPerson("Pelle", "Holm", {{"Phone", "555"}})}));
    EXPECT_EQ(duplicates::mergesToUndo(*db).size(), 1);
}

TEST_F(MergePeopleTest, AMergeBesideAnotherProgramsLockWaitsThenChangesNothing) {
    const qint64 ann = folder.addPerson("Ann", "Lee", {{"Email", "ann@example.org"}});
    const qint64 anna = folder.addPerson("Anna", "Lee", {{"Email", "ann@example.org"}});
    photo(anna, "anna's photo");
    const QStringList before = book();
    // The sqlite3 shell takes a write lock with BEGIN IMMEDIATE. Waiting for its 'held' output
    // ensures the lock is taken before the merge starts. planMerge still runs under that lock.
    QProcess sqlite3;
    sqlite3.start("sqlite3", {folder.database()});
    ASSERT_TRUE(sqlite3.waitForStarted());
    sqlite3.write("BEGIN IMMEDIATE; SELECT 'held';\n");
    ASSERT_TRUE(sqlite3.waitForReadyRead(5000));
    const int wait = platform::lockWaitMs();
    // The lock wait is cut to 300 ms so the test does not stall for long. EXPECT_THROW does not
    // return from the test, so the old wait is always restored.
    platform::setLockWaitMs(300);
    const duplicates::MergePlan plan = duplicates::planMerge(*db, {ann, anna});
    EXPECT_THROW(duplicates::mergePeople(*db, plan.choice), platform::FileInUseError);
    platform::setLockWaitMs(wait);
    sqlite3.write("ROLLBACK;\n.quit\n");
    sqlite3.closeWriteChannel();
    sqlite3.waitForFinished();
    EXPECT_EQ(book(), before);
    // Anna's photo still being in place shows that the merge left the photo files alone as well as
    // the rows.
    EXPECT_EQ(photoOf(anna), "anna's photo");
}

}  // namespace

namespace {

// A merge killed at random moments leaves the book as before or as after,
// and one left as after is undone to as before.
TEST_F(MergePeopleTest, AMergeKilledAtAnyMomentLeavesTheBookAsBeforeOrAsAfter) {
    const qint64 ann = folder.addPerson("Ann", "Lee", {{"Email", "ann@example.org"}, {"Notes", "Met at school."}});
    const qint64 anna = folder.addPerson("Anna", "Lee", {{"Email", "ann@example.org"}, {"Phone", "555"}});
    const qint64 bob = folder.addPerson("Bob", "Lee", {{"Gender", "Male"}});
    couple(anna, bob);
    const QStringList before = book();
    // The test's connections are closed so the child process works on the file alone. A fresh
    // connection is opened after each kill.
    db.reset();
    platform::Database::closeIdle();
    int asBefore = 0, asAfter = 0;
    // A fixed seed repeats the same kill delays on every run, each between 0 and just under 60 ms.
    std::srand(61);
    for (int round = 0; round < 16; ++round) {
        QProcess child;
        // The child gets the folder path and the two keys. It is killed at a random moment after
        // it has printed something and been sent a newline.
        child.start(KINFOLIO_MERGE_CHILD, {folder.path(), QString::number(ann), QString::number(anna)});
        ASSERT_TRUE(child.waitForReadyRead(10000));
        child.write("\n");
        child.waitForBytesWritten();
        QThread::usleep(quint64(std::rand() % 60000));
        child.kill();
        child.waitForFinished();
        db = folder.open();
        const QList<duplicates::MergeRecord> merges = duplicates::mergesToUndo(*db);
        // With no merge record, the merge did not take effect and the book must be exactly as
        // before. With a record, Anna's row is gone, the couple names Ann, and the undo must
        // restore the book as before.
        if (merges.isEmpty()) {
            EXPECT_EQ(book(), before) << "round " << round;
            ++asBefore;
        } else {
            ASSERT_EQ(merges.size(), 1);
            EXPECT_FALSE(column(anna, "FirstName").isValid());
            EXPECT_EQ(db->rows("SELECT Spouse1ID FROM Ann").value(0).value(0), ann);
            EXPECT_EQ(duplicates::undoMerge(*db, merges[0].id), duplicates::UndoOutcome::Done);
            EXPECT_EQ(book(), before) << "round " << round;
            ++asAfter;
        }
        db.reset();
        platform::Database::closeIdle();
    }
    // The counts of rounds left as before and as after are only recorded in the test output; any
    // mix of the two passes.
    RecordProperty("asBefore", asBefore);
    RecordProperty("asAfter", asAfter);
}

}  // namespace
