// Finishing an add or an edit on the person editor: the checks, the row and
// the couple names written in one go, and the photo file.

#include "personEditorTest.h"

namespace {

const QStringList kOptionalColumns = {"Street", "SecondAddress", "City",   "Province",   "Country",
                                      "Postal", "Phone",         "Mobile", "Business",   "Email",
                                      "Notes",  "BirthMonth",    "BirthDate", "BirthYear"};

class SavePersonTest : public PersonEditorTest {
protected:
    void typeNotes(const QString& text) { page().ctl<QPlainTextEdit>("txtNotes")->setPlainText(text); }
    void startAdding(const QString& first, const QString& last, const QString& gender) {
        option(6);
        type("txtFirst", first);
        type("txtLast", last);
        pick("cboSex", gender);
    }
    // A couple row whose names differ from the people's, so a copy shows.
    qint64 marry(qint64 wife, qint64 husband) {
        auto db = folder.open();
        db->exec("INSERT INTO Ann (Spouse1ID, Spouse1First, Spouse1Last, Spouse2ID, Spouse2First, Spouse2Last, "
                 "AnnMonth, AnnDate, AnnYear) VALUES (?, 'w', 'w', ?, 'h', 'h', 'June', '12', '1995')",
                 {wife, husband});
        return db->lastInsertId();
    }
    QVariantList coupleRow(qint64 annId) {
        return folder.open()
            ->rows("SELECT Spouse1First, Spouse1Last, Spouse2First, Spouse2Last, AnnMonth FROM Ann WHERE AnnID = ?",
                   {annId})
            .value(0);
    }
};

// On a database file that cannot be written, however SQLite finds it so,
// each add, edit and delete says once that the change was not saved, naming
// the file, and the file is left as it was.
TEST_F(SavePersonTest, ChangesToAFileThatCannotBeWrittenSaySoOnceEach) {
    addPerson("Ann", "Lee");
    const QTemporaryDir lockFolder;  // the program folder may take no lock
    lockPath = lockFolder.filePath("instance.lock");
    const QStringList notSaved{notSavedMessage(folder.database())};
    for (Unwritable how : kEveryUnwritable) {
        SCOPED_TRACE(describe(how));
        const UnwritableDatabase unwritable(folder.database(), how);
        if (!unwritable.applied()) continue;  // a folder's permissions do not hold for root
        const QByteArray before = folder.databaseBytes();
        FrmNew& editor = openEditor();
        dlg::clear();
        startAdding("Cy", "Lee", "Male");
        option(0);
        EXPECT_EQ(dlg::texts(), notSaved);
        EXPECT_TRUE(editor.isAdding());
        option(1);  // the add given up

        dlg::clear();
        option(7);
        type("txtCity", "Leeds");
        option(5);
        EXPECT_EQ(dlg::texts(), notSaved);
        EXPECT_TRUE(editor.isEditing());
        option(4);  // the edit given up

        dlg::clear();
        dlg::answer(platform::dialogs::Answer::Yes);
        option(8);
        EXPECT_EQ(dlg::texts().mid(1), notSaved);
        EXPECT_EQ(counter(), " 1 of 1 people");
        kinfolio::stop();
        EXPECT_TRUE(folder.databaseBytes() == before);
    }
}

// ---------------------------------------------------------------- the checks on the page

TEST_F(SavePersonTest, RefusedFinishKeepsTheStateAndEveryEntry) {
    addPerson("A", "Adams");
    FrmNew& editor = openEditor();
    option(6);
    option(0);
    EXPECT_EQ(dlg::texts(), QStringList{"A first name must be entered, or click Cancel"});
    EXPECT_EQ(focused(), "txtFirst");

    type("txtFirst", "Bo");
    type("txtLast", "Baker");
    type("txtSecondAddress", "    ");
    type("txtCity", "Leeds");
    dlg::clear();
    option(0);
    EXPECT_EQ(dlg::texts(), QStringList{"A gender must be entered, or click Cancel"});
    EXPECT_EQ(focused(), "cboSex");
    EXPECT_EQ(text("txtSecondAddress"), "    ");  // the checks did not get that far

    pick("cboSex", "Male");
    pick("cboBirthMonth", "February");
    pick("cboBirthDate", "30");
    dlg::clear();
    option(0);
    EXPECT_EQ(dlg::texts(), QStringList{"February 30 is not valid. Please try again."});
    EXPECT_EQ(text("txtSecondAddress"), "");  // the blank Address 2 was emptied all the same

    EXPECT_TRUE(editor.isAdding());
    EXPECT_EQ(text("txtFirst"), "Bo");
    EXPECT_EQ(text("txtCity"), "Leeds");
    EXPECT_EQ(text("cboBirthDate"), "30");
    EXPECT_FALSE(isLocked(editor.control("txtFirst")));
    EXPECT_EQ(scalar("SELECT count(*) FROM People").toInt(), 1);
    EXPECT_EQ(counter(), " 1 of 1 people");

    // A birthday after today (the clock is set to 14 December 2026).
    pick("cboBirthMonth", "December");
    pick("cboBirthDate", "15");
    pick("cboBirthYear", "2026");
    dlg::clear();
    option(0);
    EXPECT_EQ(dlg::texts(), QStringList{"That date has not yet occurred. Please try again."});
    pick("cboBirthDate", "14");
    dlg::clear();
    option(0);
    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_FALSE(editor.isAdding());
}

TEST_F(SavePersonTest, RefusedEditWritesNothing) {
    const qint64 adams = addPerson("Al", "Adams", {{"City", "Leeds"}});
    FrmNew& editor = openEditor();
    option(7);
    type("txtLast", "   ");
    type("txtCity", "York");
    option(5);
    EXPECT_EQ(dlg::texts(), QStringList{"A last name must be entered, or click Cancel"});
    EXPECT_EQ(focused(), "txtLast");
    EXPECT_TRUE(editor.isEditing());
    EXPECT_EQ(text("txtCity"), "York");
    EXPECT_EQ(personRow(adams).value("LastName"), "Adams");
    EXPECT_EQ(personRow(adams).value("City"), "Leeds");
}

// ---------------------------------------------------------------- adding

TEST_F(SavePersonTest, MinimalAddStoresNullInEveryBlankColumnAndStaysAtTheEnd) {
    addPerson("B", "Baker");
    addPerson("C", "Cole");
    addPerson("D", "Dunn");
    FrmNew& editor = openEditor();
    startAdding("  Ann", "Aardvark ", "Female");  // names as typed, blanks and all
    type("txtStreet", "   ");
    typeNotes("  ");
    option(0);

    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_FALSE(editor.isAdding());
    EXPECT_EQ(counter(), " 4 of 4 people");
    EXPECT_EQ(text("txtFirst"), "  Ann");
    EXPECT_TRUE(isLocked(editor.control("txtFirst")));
    EXPECT_EQ(backColor(editor.ctl<QWidget>("txtFirst")), kViewTint);
    EXPECT_TRUE(editor.ctl<QWidget>("fraNav")->isEnabled());
    EXPECT_TRUE(editor.ctl<QWidget>("lblOptions(7)")->isEnabled());
    EXPECT_FALSE(editor.ctl<QWidget>("cmdAddPic")->isEnabled());
    EXPECT_EQ(quickFillItems().first(), "Aardvark ,   Ann");

    const qint64 added = scalar("SELECT max(PeopleID) FROM People").toLongLong();
    const QVariantMap row = personRow(added);
    EXPECT_EQ(row.value("FirstName"), "  Ann");
    EXPECT_EQ(row.value("LastName"), "Aardvark ");
    EXPECT_EQ(row.value("Gender"), "Female");
    for (const QString& column : kOptionalColumns + QStringList{"AnnMonth", "AnnDate", "AnnYear", "SpouseFirst"})
        EXPECT_TRUE(row.value(column).isNull()) << column.toStdString();
    EXPECT_FALSE(QFile::exists(photoFile(added)));

    // The new person is the last of the browse order until the page opens again.
    press("cmdPrevious");
    EXPECT_EQ(shownName(), "Dunn, D");
    option(2);
    openEditor();
    EXPECT_EQ(shownName(), "Aardvark ,   Ann");
}

TEST_F(SavePersonTest, FullAddStoresEveryFieldAndThePhoto) {
    QDir(folder.path()).mkpath("PeoplePics");
    openEditor();
    startAdding("Cy", "Moss", "Male");
    const QStringList boxes = {"txtStreet", "txtSecondAddress", "txtCity", "txtProv", "txtCountry", "txtPostal",
                               "txtPhone",  "txtMobile",        "txtBus",  "txtEmail"};
    for (const QString& box : boxes) type(box, box.mid(3) + " text");
    typeNotes("first line\nsecond line");
    pick("cboBirthMonth", "March");
    pick("cboBirthDate", "5");
    pick("cboBirthYear", "1980");
    dlg::answerFile(picturePath("face.png", "PNG", {30, 60}));
    press("cmdAddPic");
    const QSize shown = photo()->size();
    option(0);

    EXPECT_EQ(counter(), " 1 of 1 people");
    const qint64 added = scalar("SELECT PeopleID FROM People").toLongLong();
    const QVariantMap row = personRow(added);
    EXPECT_EQ(row.value("Street"), "Street text");
    EXPECT_EQ(row.value("Province"), "Prov text");
    EXPECT_EQ(row.value("Business"), "Bus text");
    EXPECT_EQ(row.value("Notes"), "first line\nsecond line");
    EXPECT_EQ(row.value("BirthMonth"), "March");
    EXPECT_EQ(row.value("BirthDate"), "5");
    EXPECT_EQ(row.value("BirthYear"), "1980");
    EXPECT_EQ(row.value("Gender"), "Male");

    QImageReader reader(photoFile(added));
    EXPECT_EQ(reader.format(), "bmp");
    EXPECT_EQ(reader.size(), QSize(qRound(shown.width() * 2.5), qRound(shown.height() * 2.5)));
}

// Without a readable months.txt the page gives the twelve month names of its
// own and works: people shown, genders to pick, a person saved.
class MonthsFileTest : public SavePersonTest {
protected:
    void expectTheEditorWorks() {
        addPerson("A", "Adams");
        openEditor();
        EXPECT_TRUE(dlg::texts().isEmpty());
        EXPECT_EQ(shownName(), "Adams, A");
        QStringList months;
        auto* combo = page().ctl<QComboBox>("cboBirthMonth");
        for (int i = 0; i < combo->count(); ++i) months << combo->itemText(i);
        EXPECT_EQ(months, QStringList({"January", "February", "March", "April", "May", "June", "July", "August",
                                       "September", "October", "November", "December"}));
        startAdding("Cy", "Moss", "Male");
        pick("cboBirthMonth", "March");
        option(0);
        EXPECT_TRUE(dlg::texts().isEmpty());
        EXPECT_EQ(scalar("SELECT BirthMonth FROM People WHERE FirstName = 'Cy'"), "March");
    }
};

TEST_F(MonthsFileTest, Missing) {
    ASSERT_TRUE(QFile::remove(folder.file("months.txt")));
    expectTheEditorWorks();
}

TEST_F(MonthsFileTest, UnreadableBecauseAFolderStandsInItsPlace) {
    ASSERT_TRUE(QFile::remove(folder.file("months.txt")));
    ASSERT_TRUE(QDir(folder.path()).mkdir("months.txt"));
    expectTheEditorWorks();
}

// A photo that cannot be written costs the person nothing, and the user hears of it.
class UnwritablePhotoTest : public SavePersonTest {
protected:
    void addWithPhoto() {
        openEditor();
        startAdding("Cy", "Moss", "Male");
        dlg::answerFile(picturePath("face.png", "PNG"));
        press("cmdAddPic");
        option(0);
        EXPECT_EQ(dlg::texts(), QStringList{"The person has been saved, but the photo could not be saved."});
        EXPECT_EQ(scalar("SELECT FirstName FROM People"), "Cy");
        EXPECT_EQ(counter(), " 1 of 1 people");
        EXPECT_FALSE(QDir(folder.file("PeoplePics")).exists());
    }
};

TEST_F(UnwritablePhotoTest, WithoutThePhotoFolder) { addWithPhoto(); }

// A file where the folder should be: unwritable even for root.
TEST_F(UnwritablePhotoTest, WithAFileInPlaceOfThePhotoFolder) {
    QFile blocker(folder.file("PeoplePics"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    addWithPhoto();
}

// A picture so wide that its fitted height rounds to nothing is still saved,
// a pixel high at the least.
TEST_F(SavePersonTest, AVeryThinPictureIsSavedAtLeastAPixelHigh) {
    QDir(folder.path()).mkpath("PeoplePics");
    openEditor();
    startAdding("Cy", "Moss", "Male");
    dlg::answerFile(picturePath("line.png", "PNG", {4000, 1}));
    press("cmdAddPic");
    EXPECT_GE(photo()->height(), 1);
    option(0);
    EXPECT_TRUE(dlg::texts().isEmpty());
    const qint64 added = scalar("SELECT PeopleID FROM People").toLongLong();
    const QSize saved = QImageReader(photoFile(added)).size();
    EXPECT_GT(saved.width(), 1);
    EXPECT_GE(saved.height(), 1);
}

// ---------------------------------------------------------------- editing

TEST_F(SavePersonTest, RenamingAMarriedPersonCarriesTheNamesIntoTheCouple) {
    const qint64 ann = addPerson("Ann", "Lee", {{"City", "Leeds"}});
    const qint64 bob = addPerson("Bob", "Lee", {{"Gender", "Male"}});
    const qint64 cy = addPerson("Cy", "Moss");
    const qint64 di = addPerson("Di", "Moss", {{"Gender", "Male"}});
    const qint64 lees = marry(ann, bob);
    const qint64 mosses = marry(cy, di);
    FrmNew& editor = openEditor();

    option(7);
    type("txtFirst", "Anne");
    type("txtLast", "Lee-Smith");
    type("txtCity", "");
    pick("cboSex", "Male");  // the side in the couple stays
    option(5);
    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(counter(), " 1 of 4 people");  // the row keeps its place
    EXPECT_EQ(coupleRow(lees), (QVariantList{"Anne", "Lee-Smith", "h", "h", "June"}));
    EXPECT_EQ(coupleRow(mosses), (QVariantList{"w", "w", "h", "h", "June"}));
    EXPECT_TRUE(personRow(ann).value("City").isNull());
    EXPECT_EQ(personRow(ann).value("Gender"), "Male");
    EXPECT_EQ(quickFillItems(), (QStringList{"Lee-Smith, Anne", "Lee, Bob", "Moss, Cy", "Moss, Di"}));

    press("cmdNext");
    option(7);
    type("txtFirst", "Robert");
    option(5);
    EXPECT_EQ(coupleRow(lees), (QVariantList{"Anne", "Lee-Smith", "Robert", "Lee", "June"}));
    EXPECT_EQ(counter(), " 2 of 4 people");
}

// A save is whole or not at all: when the database refuses a part of it,
// nothing is written, the general error is shown, and the page stays as it was.
TEST_F(SavePersonTest, FailedSaveWritesNothingAndKeepsTheEntries) {
    const qint64 ann = addPerson("Ann", "Lee");
    const qint64 bob = addPerson("Bob", "Lee", {{"Gender", "Male"}});
    const qint64 lees = marry(ann, bob);
    folder.open()->exec("CREATE TRIGGER refuseAdd BEFORE INSERT ON People WHEN NEW.FirstName = 'Refused' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    folder.open()->exec("CREATE TRIGGER refuseCouple BEFORE UPDATE ON Ann BEGIN SELECT RAISE(ABORT, 'refused'); END");
    FrmNew& editor = openEditor();

    startAdding("Refused", "Young", "Female");
    option(0);
    EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});
    EXPECT_TRUE(editor.isAdding());
    EXPECT_EQ(text("txtFirst"), "Refused");
    EXPECT_EQ(text("cboSex"), "Female");
    EXPECT_EQ(scalar("SELECT count(*) FROM People").toInt(), 2);
    // Corrected, the same add goes through and counts right.
    type("txtFirst", "Accepted");
    dlg::clear();
    option(0);
    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_EQ(counter(), " 3 of 3 people");
    press("cmdPrevious");
    EXPECT_EQ(shownName(), "Lee, Bob");
    press("cmdFirst");

    // The couple cannot take the new name: the person's row keeps the old one too.
    option(7);
    type("txtFirst", "Anne");
    option(5);
    EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});
    EXPECT_TRUE(editor.isEditing());
    EXPECT_EQ(text("txtFirst"), "Anne");
    EXPECT_EQ(personRow(ann).value("FirstName"), "Ann");
    EXPECT_EQ(coupleRow(lees).value(0), "w");

    folder.open()->exec("DROP TRIGGER refuseCouple");
    dlg::clear();
    option(5);
    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(personRow(ann).value("FirstName"), "Anne");
    EXPECT_EQ(coupleRow(lees).value(0), "Anne");
}

// ---------------------------------------------------------------- the photo of an edit

TEST_F(SavePersonTest, OnlyAChangedPhotoReachesTheFile) {
    const qint64 adams = addPerson("A", "Adams");
    givePhoto(adams, {80, 40});
    const QString stored = photoFile(adams);
    const QByteArray storedBytes = fileBytes(stored);
    FrmNew& editor = openEditor();

    // Untouched: the file is not written again.
    option(7);
    type("txtCity", "Leeds");
    option(5);
    EXPECT_EQ(fileBytes(stored), storedBytes);

    // Deleted, then a choice cancelled: the stored photo is back and stays.
    option(7);
    press("cmdDeletePic");
    dlg::answerFile(std::nullopt);
    press("cmdAddPic");
    option(5);
    EXPECT_EQ(fileBytes(stored), storedBytes);

    // A new picture, then Cancel: nothing changes.
    option(7);
    dlg::answerFile(picturePath("new.png", "PNG", {30, 60}));
    press("cmdAddPic");
    option(4);
    EXPECT_EQ(fileBytes(stored), storedBytes);
    EXPECT_FALSE(editor.blnKeepImageFile);

    // A new picture, finished: it replaces the file.
    option(7);
    dlg::answerFile(picturePath("new.png", "PNG", {30, 60}));
    press("cmdAddPic");
    option(5);
    const QImage written(stored);
    EXPECT_EQ(QImageReader(stored).format(), "bmp");
    EXPECT_EQ(written.pixelColor(written.width() / 2, written.height() / 2), QColor(Qt::darkGreen));
    EXPECT_FALSE(editor.blnKeepImageFile);

    // Deleted and finished: the file goes.
    option(7);
    press("cmdDeletePic");
    option(5);
    EXPECT_FALSE(QFile::exists(stored));
    EXPECT_FALSE(photo()->hasPicture());
    EXPECT_TRUE(dlg::texts().isEmpty());
}

// A new photo whose write fails part-way (the disk full) leaves the stored
// one byte for byte, and the edit is saved all the same.
TEST_F(SavePersonTest, APhotoWriteThatFailsPartWayKeepsTheOldFile) {
    const qint64 adams = addPerson("A", "Adams");
    givePhoto(adams, {8, 4});
    const QString stored = photoFile(adams);
    const QByteArray storedBytes = fileBytes(stored);
    openEditor();
    option(7);
    type("txtCity", "Leeds");
    dlg::answerFile(picturePath("new.png", "PNG", {300, 300}));
    press("cmdAddPic");
    {
        // Room for the database's own writes, not for the new photo's.
        FileSizeLimit limit(QFileInfo(folder.database()).size() + 32 * 1024);
        option(5);
    }
    EXPECT_EQ(dlg::texts(), QStringList{"The person has been saved, but the photo could not be saved."});
    EXPECT_EQ(personRow(adams).value("City"), "Leeds");
    EXPECT_EQ(fileBytes(stored), storedBytes);
    EXPECT_EQ(QDir(folder.file("PeoplePics")).entryList(QDir::Files | QDir::Hidden), QStringList{"1.bmp"});
}

}  // namespace
