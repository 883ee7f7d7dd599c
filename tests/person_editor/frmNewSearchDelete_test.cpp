// Searching for a name and deleting a person on the person editor.

#include "personEditorTest.h"

#include <sqlite3.h>

namespace {

// Drives the person editor through its search option (3) and delete option (8) with scripted
// dialog answers, then checks the shown person, the position counter, the rows left in the People
// and Ann tables and the photo files on disk. Answers are queued with dlg before each option, so
// the dialogs the page opens take them in order. marry writes a couple row and copies its date
// onto both people, and couplePhoto stores a picture named by that couple's key. The people and
// couples counts read the tables back directly, so each test sees what a delete really committed
// rather than what the page shows.
const char* const kNotFound = "Sorry, that name is not in the database";
// The confirmation text for deleting someone who is in a couple; tests compare it whole, so any
// change of wording must be made here too.
const char* const kMarried = "This person is married. Kinfolio will also delete anniversary information for this "
                             "couple. If you select Cancel, no records will be deleted.";

// Adds to the editor fixture the helpers the search and delete tests share; apart from the test
// folder they write to, they keep no state of their own.
class SearchDeleteTest : public PersonEditorTest {
protected:
    // The answer is queued before option 3 runs because the input box takes it from the queue as
    // it opens; nullopt plays Cancel and an empty QString plays OK with nothing typed.
    void search(std::optional<QString> answer) {
        dlg::answerText(answer);
        option(3);
    }
    // The first answer meets the yes/no delete question and each later one meets a couple
    // question, as the married tests show; unused answers stay queued.
    void deleteShown(std::initializer_list<platform::dialogs::Answer> answers) {
        for (auto a : answers) dlg::answer(a);
        option(8);
    }
    // Both statements use one connection so lastInsertId returns the Ann row's key; the UPDATE
    // copies the same date onto both people because the page shows these People columns and a
    // delete must clear them on the partner.
    qint64 marry(qint64 wife, qint64 husband) {
        auto db = folder.open();
        db->exec("INSERT INTO Ann (Spouse1ID, Spouse2ID, AnnMonth, AnnDate, AnnYear) VALUES (?, ?, 'June', '12', "
                 "'1995')",
                 {wife, husband});
        db->exec("UPDATE People SET AnnMonth = 'June', AnnDate = '12', AnnYear = '1995' WHERE PeopleID IN (?, ?)",
                 {wife, husband});
        return db->lastInsertId();
    }
    // Makes AnnPics if needed and writes a 10 by 10 bitmap named by the couple key, so key 2 gives
    // AnnPics/2.bmp and a delete can be judged by whether the file is gone.
    QString couplePhoto(qint64 annId) {
        QDir(folder.path()).mkpath("AnnPics");
        const QString path = folder.file(QStringLiteral("AnnPics/%1.bmp").arg(annId));
        QImage img(10, 10, QImage::Format_RGB32);
        img.fill(Qt::blue);
        EXPECT_TRUE(img.save(path, "BMP"));
        return path;
    }
    // Both counts come straight from the database, not from the page.
    int people() { return scalar("SELECT count(*) FROM People").toInt(); }
    int couples() { return scalar("SELECT count(*) FROM Ann").toInt(); }
};

using platform::dialogs::Answer;

// ---------------------------------------------------------------- searching

TEST_F(SearchDeleteTest, SearchFindsTheFirstOfTheNameWithoutRegardToCase) {
    const qint64 first = addPerson("Jim", "Smith");
    addPerson("Jim", "Smith", {{"City", "Leeds"}});
    // The apostrophe here and the double quotes below check that typed quotes are matched as part
    // of the name and do not break the lookup.
    addPerson("Ann", "O'Brien");
    const qint64 adams = addPerson("Al", "Adams");
    addPerson("Bo", "Say \"Hi\"");
    // Adams is shown on opening, so his photo lets the test see it replaced by the found person's
    // empty photo.
    givePhoto(adams);
    openEditor();
    ASSERT_TRUE(photo()->hasPicture());

    search("smith, JIM");
    EXPECT_EQ(shownName(), "Smith, Jim");
    EXPECT_EQ(text("txtCity"), "");
    // In name order Adams, O'Brien, Say "Hi", Smith, Smith, so the first Smith added is 4th of 5.
    EXPECT_EQ(counter(), " 4 of 5 people");
    EXPECT_FALSE(photo()->hasPicture());  // not the photo of the person shown before
    EXPECT_EQ(dlg::shown().first().kind, "input");
    EXPECT_EQ(dlg::shown().first().title, "Search for a name");
    EXPECT_EQ(dlg::shown().first().text, "Please enter a last name and first name, in this format: Smith, Jim");
    EXPECT_EQ(page().rsPeople()->key(), first);

    search("O'Brien, Ann");
    EXPECT_EQ(shownName(), "O'Brien, Ann");
    EXPECT_EQ(counter(), " 2 of 5 people");
    search("Say \"Hi\", Bo");
    EXPECT_EQ(shownName(), "Say \"Hi\", Bo");
    // A search that finds its name raises no message.
    EXPECT_TRUE(dlg::texts().isEmpty());
}

TEST_F(SearchDeleteTest, NameNotFoundLeavesTheShownPersonCurrent) {
    addPerson("Al", "Adams");
    addPerson("Jim", "Smith", {{"City", "Leeds"}});
    FrmNew& editor = openEditor();
    press("cmdNext");
    // Each answer misses in its own way: wrong order, no space after the comma, one part only,
    // swapped parts, a trailing space, a quoted condition, and the wildcards % and *; so the match
    // must be exact apart from case and must not treat the text as SQL or a pattern.
    for (const char* answer : {"Jim Smith", "Smith,Jim", "Smith", "Jim, Smith", "Smith, Jim ", "x' OR '1'='1",
                               "Smith, J%", "Smith, J*"}) {
        // Clearing first makes the message list hold only this answer's reply.
        dlg::clear();
        search(QString::fromUtf8(answer));
        EXPECT_EQ(dlg::texts(), QStringList{kNotFound}) << answer;
        EXPECT_EQ(shownName(), "Smith, Jim");
        EXPECT_EQ(counter(), " 2 of 2 people");
    }
    // Edit then acts on the person shown before the search.
    option(7);
    type("txtCity", "York");
    option(5);
    // Only one Jim exists, so his City proves the save went to the person shown before the failed
    // searches.
    EXPECT_EQ(scalar("SELECT City FROM People WHERE FirstName = 'Jim'"), "York");
    EXPECT_FALSE(editor.isEditing());
}

TEST_F(SearchDeleteTest, CancelOrNothingTypedEndsTheSearchQuietly) {
    addPerson("Al", "Adams");
    addPerson("Bo", "Baker");
    openEditor();
    press("cmdNext");
    // Both the cancelled box and the empty answer must end the search with no message and leave
    // Baker shown.
    search(std::nullopt);
    search(QString());
    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_EQ(shownName(), "Baker, Bo");
    EXPECT_EQ(counter(), " 2 of 2 people");
}

TEST_F(SearchDeleteTest, SearchAndDeleteDoNothingWithoutPeople) {
    openEditor();
    search("Smith, Jim");
    // With an empty table neither option opens a dialog, so the queued Yes is never taken.
    deleteShown({Answer::Yes});
    EXPECT_TRUE(dlg::shown().isEmpty());
    EXPECT_EQ(counter(), " 0 of 0 people");
}

// ---------------------------------------------------------------- deleting

TEST_F(SearchDeleteTest, DeletingShowsTheNeighbourAndTheLastLeavesTheBoxesEmpty) {
    const qint64 adams = addPerson("A", "Adams");
    const qint64 baker = addPerson("B", "Baker", {{"City", "Bath"}});
    addPerson("C", "Cole");
    addPerson("D", "Dunn");
    addPerson("E", "Eves");
    givePhoto(adams);
    givePhoto(baker);
    FrmNew& editor = openEditor();

    deleteShown({Answer::Yes});  // the first: the new first is shown
    EXPECT_EQ(dlg::shown().first().title, "Delete Record");
    EXPECT_EQ(dlg::shown().first().text, "Are you sure you want to delete this record?");
    EXPECT_EQ(dlg::shown().first().buttons, platform::dialogs::Buttons::YesNo);
    EXPECT_EQ(shownName(), "Baker, B");
    EXPECT_EQ(text("txtCity"), "Bath");
    EXPECT_TRUE(photo()->hasPicture());
    // Adams was first, so Baker becomes first of the four left.
    EXPECT_EQ(counter(), " 1 of 4 people");
    // The deleted person's photo file goes with the row while the next person's file stays.
    EXPECT_FALSE(QFile::exists(photoFile(adams)));
    EXPECT_TRUE(QFile::exists(photoFile(baker)));
    EXPECT_EQ(quickFillItems(), (QStringList{"Baker, B", "Cole, C", "Dunn, D", "Eves, E"}));
    // After a delete the page is back in its viewing state, boxes locked and tinted.
    EXPECT_TRUE(isLocked(editor.control("txtFirst")));
    EXPECT_EQ(backColor(editor.ctl<QWidget>("txtFirst")), kViewTint);

    // Moving to Cole and deleting him shows Baker, the one before, at 1 of 3.
    press("cmdNext");
    deleteShown({Answer::Yes});  // one in the middle: the one before is shown
    EXPECT_EQ(shownName(), "Baker, B");
    EXPECT_EQ(counter(), " 1 of 3 people");

    press("cmdLast");
    deleteShown({Answer::Yes});  // the last: the new last is shown
    EXPECT_EQ(shownName(), "Dunn, D");
    EXPECT_EQ(counter(), " 2 of 2 people");

    // With Baker and Dunn left and Dunn shown last, deleting him shows Baker at 1 of 1.
    deleteShown({Answer::Yes});
    EXPECT_EQ(shownName(), "Baker, B");
    EXPECT_EQ(counter(), " 1 of 1 people");
    deleteShown({Answer::Yes});  // the only one
    EXPECT_EQ(counter(), " 0 of 0 people");
    for (const QString& name : kTextBoxes + kCombos) EXPECT_EQ(text(name), "") << name.toStdString();
    EXPECT_EQ(text("lblCompleteAnn"), "");
    EXPECT_FALSE(photo()->hasPicture());
    EXPECT_TRUE(quickFillItems().isEmpty());
    EXPECT_EQ(people(), 0);
    EXPECT_FALSE(QFile::exists(photoFile(baker)));
    EXPECT_EQ(dlg::texts().size(), 5);  // one question each, nothing else
}

// A person added while the page is open is found at the end of the browse
// order, and deleting them takes the photo just stored, although the page
// still keeps photo files since the picture was chosen.
TEST_F(SearchDeleteTest, PersonAddedThisSessionIsFoundAndDeletedWithTheirPhoto) {
    QDir(folder.path()).mkpath("PeoplePics");
    addPerson("B", "Baker");
    addPerson("C", "Cole");
    FrmNew& editor = openEditor();
    // Option 6 starts the add and option 0 finishes it, after which the new row and its photo file
    // exist.
    option(6);
    type("txtFirst", "A");
    type("txtLast", "Aaron");
    pick("cboSex", "Male");
    dlg::answerFile(picturePath("face.png", "PNG"));
    press("cmdAddPic");
    option(0);
    // The new row has the largest key because it was inserted last.
    const qint64 aaron = scalar("SELECT max(PeopleID) FROM People").toLongLong();
    ASSERT_TRUE(QFile::exists(photoFile(aaron)));
    ASSERT_TRUE(editor.blnKeepImageFile);

    // Aaron sorts first by name yet the counter reads 3 of 3, so the search finds him at the end
    // of the browse order.
    press("cmdFirst");
    search("Aaron, A");
    EXPECT_EQ(shownName(), "Aaron, A");
    EXPECT_EQ(counter(), " 3 of 3 people");
    EXPECT_TRUE(photo()->hasPicture());

    deleteShown({Answer::Yes});
    EXPECT_TRUE(personRow(aaron).isEmpty());
    EXPECT_FALSE(QFile::exists(photoFile(aaron)));
    // Deleting also clears blnKeepImageFile along with removing the just stored photo.
    EXPECT_FALSE(editor.blnKeepImageFile);
    // Aaron was last, so the one before him, Cole, is shown.
    EXPECT_EQ(shownName(), "Cole, C");
    EXPECT_EQ(counter(), " 2 of 2 people");
    EXPECT_EQ(quickFillItems(), (QStringList{"Baker, B", "Cole, C"}));
}

TEST_F(SearchDeleteTest, AnsweringNoDeletesNothing) {
    const qint64 adams = addPerson("A", "Adams");
    givePhoto(adams);
    FrmNew& editor = openEditor();
    // No stops at the first question, leaving the row, the photo and the viewing lock as they
    // were.
    deleteShown({Answer::No});
    EXPECT_EQ(people(), 1);
    EXPECT_TRUE(QFile::exists(photoFile(adams)));
    EXPECT_EQ(shownName(), "Adams, A");
    EXPECT_EQ(counter(), " 1 of 1 people");
    EXPECT_TRUE(isLocked(editor.control("cboSex")));
    EXPECT_EQ(backColor(editor.ctl<QWidget>("cboSex")), kViewTint);
}

TEST_F(SearchDeleteTest, DeletingAMarriedPersonTakesTheCoupleAndClearsThePartner) {
    const qint64 ann = addPerson("Ann", "Lee");
    const qint64 bob = addPerson("Bob", "Lee", {{"Gender", "Male"}});
    const qint64 cy = addPerson("Cy", "Moss");
    const qint64 di = addPerson("Di", "Moss", {{"Gender", "Male"}});
    // Two couples let the test check that only the deleted person's couple and its photo go.
    const qint64 lees = marry(ann, bob);
    const qint64 mosses = marry(cy, di);
    const QString leesPhoto = couplePhoto(lees);
    const QString mossesPhoto = couplePhoto(mosses);
    givePhoto(ann);
    givePhoto(bob);
    openEditor();
    // Ann is first by name, and her People row carries the date marry copied onto it.
    EXPECT_EQ(text("lblCompleteAnn"), "June 12 1995");

    // Cancel at the couple question: nothing at all is deleted.
    deleteShown({Answer::Yes, Answer::Cancel});
    EXPECT_EQ(dlg::shown().last().text, kMarried);
    EXPECT_EQ(dlg::shown().last().title, "Delete anniversary information");
    EXPECT_EQ(dlg::shown().last().buttons, platform::dialogs::Buttons::OKCancel);
    EXPECT_EQ(people(), 4);
    EXPECT_EQ(couples(), 2);
    EXPECT_TRUE(QFile::exists(leesPhoto));
    EXPECT_TRUE(QFile::exists(photoFile(ann)));
    // Bob's copy of the date is still there, so nothing was changed before the Cancel.
    EXPECT_EQ(personRow(bob).value("AnnMonth"), "June");
    EXPECT_EQ(shownName(), "Lee, Ann");
    EXPECT_EQ(counter(), " 1 of 4 people");
    EXPECT_TRUE(isLocked(page().control("txtFirst")));

    // OK: the couple, its photo and the partner's copies go with her.
    dlg::clear();
    deleteShown({Answer::Yes, Answer::OK});
    // Exactly two questions: the delete question and the couple question.
    EXPECT_EQ(dlg::texts().size(), 2);
    EXPECT_TRUE(personRow(ann).isEmpty());
    EXPECT_EQ(couples(), 1);
    EXPECT_FALSE(QFile::exists(leesPhoto));
    EXPECT_FALSE(QFile::exists(photoFile(ann)));
    EXPECT_TRUE(QFile::exists(mossesPhoto));
    EXPECT_TRUE(QFile::exists(photoFile(bob)));
    const QVariantMap partner = personRow(bob);
    // The partner stays, but his three anniversary columns become NULL.
    for (const char* column : {"AnnMonth", "AnnDate", "AnnYear"}) EXPECT_TRUE(partner.value(column).isNull());
    EXPECT_EQ(personRow(cy).value("AnnMonth"), "June");
    // Bob, next by name, is shown after Ann's delete.
    EXPECT_EQ(shownName(), "Lee, Bob");
    EXPECT_EQ(text("lblCompleteAnn"), "  ");  // shown as now stored
}

// A person named in two couples is asked about both before anything goes.
TEST_F(SearchDeleteTest, EveryCoupleQuestionComesBeforeAnyDeletion) {
    const qint64 pat = addPerson("Pat", "Ash");
    const qint64 bob = addPerson("Bob", "Lee", {{"Gender", "Male"}});
    const qint64 cy = addPerson("Cy", "Moss");
    // Pat is Spouse1 of one couple and Spouse2 of the other, so both sides of the couple lookup
    // are exercised.
    marry(pat, bob);
    marry(cy, pat);
    openEditor();

    // Cancel at the second couple question: three dialogs were shown and nothing was deleted,
    // though the first couple question was answered OK.
    deleteShown({Answer::Yes, Answer::OK, Answer::Cancel});
    EXPECT_EQ(dlg::texts().size(), 3);
    EXPECT_EQ(people(), 3);
    EXPECT_EQ(couples(), 2);

    // OK to both removes Pat and both couples and clears the anniversary columns of each former
    // partner.
    deleteShown({Answer::Yes, Answer::OK, Answer::OK});
    EXPECT_EQ(people(), 2);
    EXPECT_EQ(couples(), 0);
    EXPECT_TRUE(personRow(bob).value("AnnMonth").isNull());
    EXPECT_TRUE(personRow(cy).value("AnnMonth").isNull());
}

TEST_F(SearchDeleteTest, FailedDeleteKeepsEveryRowAndFile) {
    const qint64 ann = addPerson("Ann", "Lee");
    const qint64 bob = addPerson("Bob", "Lee", {{"Gender", "Male"}});
    const qint64 lees = marry(ann, bob);
    const QString leesPhoto = couplePhoto(lees);
    givePhoto(ann);
    // This trigger aborts every People delete, so the delete fails after the couple question; the
    // test then checks that the Ann row, the partner's columns and both files outlive the failure.
    folder.open()->exec("CREATE TRIGGER refuse BEFORE DELETE ON People BEGIN SELECT RAISE(ABORT, 'no'); END");
    openEditor();
    deleteShown({Answer::Yes, Answer::OK});
    // The error message is the last dialog shown.
    EXPECT_EQ(dlg::texts().last(), "There has been an error. Please try again.");
    EXPECT_EQ(people(), 2);
    EXPECT_EQ(couples(), 1);
    EXPECT_EQ(personRow(bob).value("AnnMonth"), "June");
    EXPECT_TRUE(QFile::exists(leesPhoto));
    EXPECT_TRUE(QFile::exists(photoFile(ann)));
    EXPECT_EQ(shownName(), "Lee, Ann");
    EXPECT_EQ(counter(), " 1 of 2 people");
    EXPECT_TRUE(isLocked(page().control("txtFirst")));

    // Nothing of the failed delete holds the file: another writer gets in at
    // once, and the page's next save and delete go through.
    auto other = folder.open();
    // A 100 ms busy timeout makes this second connection fail quickly rather than wait if the page
    // still held a lock on the file.
    sqlite3_busy_timeout(other->handle(), 100);
    other->exec("DROP TRIGGER refuse");
    dlg::clear();
    option(7);
    type("txtCity", "Leeds");
    option(5);
    EXPECT_EQ(personRow(ann).value("City"), "Leeds");
    // With the trigger gone the same delete succeeds and takes the couple with it.
    deleteShown({Answer::Yes, Answer::OK});
    EXPECT_TRUE(dlg::texts().filter("error").isEmpty());
    EXPECT_EQ(people(), 1);
    EXPECT_EQ(couples(), 0);
}

TEST_F(SearchDeleteTest, SearchMatchesNamesOfEveryLanguageWithoutRegardToCase) {
    addPerson("Élise", "Dupré");
    addPerson("Søren", "Østergaard");
    addPerson("Jürgen", "Weiß");
    addPerson("Jan", "Łukasiewicz");
    addPerson("Дмитрий", "Иванов");
    addPerson("Ann", "Adams");
    openEditor();
    // Each pair is what is typed and the name expected on screen; the typed forms change case
    // across accented Latin, Nordic, German sharp s, Polish and Cyrillic letters.
    const std::pair<const char*, const char*> found[] = {
        {"DUPRÉ, ÉLISE", "Dupré, Élise"},       {"østergaard, SØREN", "Østergaard, Søren"},
        {"WEIẞ, JÜRGEN", "Weiß, Jürgen"},       {"ŁUKASIEWICZ, jan", "Łukasiewicz, Jan"},
        {"ИВАНОВ, ДМИТРИЙ", "Иванов, Дмитрий"},
    };
    for (const auto& [typed, shown] : found) {
        SCOPED_TRACE(typed);
        search(QString::fromUtf8(typed));
        EXPECT_EQ(shownName(), QString::fromUtf8(shown));
    }
    EXPECT_TRUE(dlg::texts().isEmpty());
    // An accent is part of the name.
    search("Dupre, Elise");
    // One not-found message and nothing more.
    EXPECT_EQ(dlg::texts(), QStringList{kNotFound});
}

}  // namespace
