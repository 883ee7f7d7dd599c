// The contacts page: the name list in its two orders, the selection with its
// photo, the result panes, the option panels, the editors, e-mail, letters
// and the clipboard.

#include "anniversaries/frmAnn.h"
#include "contactsTest.h"
#include "userInput.h"
#include "person_editor/frmNew.h"
#include "platform/widgets/controls.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QClipboard>
#include <QFontMetrics>
#include <QFile>
#include <QGuiApplication>

namespace forms = platform::forms;

namespace {

// People whose names test the orders: case, a missing last name, and names
// whose joined keys sort apart from their first names.
class NameOrderTest : public ContactsTest {
protected:
    // Five people: first names that differ only in case or by one letter, one Null last name and
    // one lowercase last name. Only the first Ann Smith's key is kept.
    void SetUp() override {
        ContactsTest::SetUp();
        ann = addPerson("Ann", "Smith");
        addPerson("Anna", "Bell");
        addPerson("bob", QVariant());
        addPerson("Bob", "adams");
        addPerson("ann", "smith");
    }
    // Key of the first Ann Smith, filled in by SetUp.
    qint64 ann = 0;
};

TEST_F(NameOrderTest, ListsByTheJoinedNamesWithoutRegardToCase) {
    openPage();
    // By first name the entry is the first and last name joined with a blank, so a Null last name
    // leaves "bob " with a trailing blank. "Anna Bell" comes ahead of "Ann Smith", so the joined
    // text decides the order, not the first name alone.
    EXPECT_EQ(entries(), QStringList({"Anna Bell", "Ann Smith", "ann smith", "bob ", "Bob adams"}));
    EXPECT_TRUE(pane("lblName").isEmpty());

    arrangeBy(1);
    // By last name the entry reads "last, first". ", bob" sorts among the b's, so its leading
    // comma and blank do not count in the order.
    EXPECT_EQ(entries(), QStringList({"adams, Bob", "Bell, Anna", ", bob", "Smith, Ann", "smith, ann"}));
    pick(", bob");
    EXPECT_EQ(pane("lblName"), "bob ");
    EXPECT_NE(gCurrentPeopleID, 0);
    // The clicked entry's key, read from the list's user role, is the one the page made current.
    EXPECT_EQ(keyAt(2), gCurrentPeopleID);

    // The same order again changes nothing; the other one reads the list afresh.
    arrangeBy(1);
    EXPECT_EQ(pane("lblName"), "bob ");
    EXPECT_NE(gCurrentPeopleID, 0);
    // Changing back to first names reloads the list and clears both the current person and the
    // name label.
    arrangeBy(0);
    EXPECT_EQ(entries(), QStringList({"Anna Bell", "Ann Smith", "ann smith", "bob ", "Bob adams"}));
    EXPECT_EQ(gCurrentPeopleID, 0);
    EXPECT_TRUE(pane("lblName").isEmpty());
}

// Names of every language, in both orders, as the user's locale sorts them:
// accented letters beside their base letters, case never counting, and the
// letters a language keeps apart where it keeps them.
struct LocaleOrder {
    const char* locale;
    QStringList byFirstName;
    QStringList byLastName;
};
// In English, case never decides the order: "émile Adam" comes just before "Émile Zola". Ł and Ø
// sort beside L and O.
const LocaleOrder kEnglishOrder = {
    "en_US",
    {"Anna Lewandowska", "Ben Oakes", "émile Adam", "Émile Zola", "Jan Łukasiewicz", "Jürgen Weiß", "Karl Weiss",
     "Søren Østergaard"},
    {"Adam, émile", "Lewandowska, Anna", "Łukasiewicz, Jan", "Oakes, Ben", "Østergaard, Søren", "Weiß, Jürgen",
     "Weiss, Karl", "Zola, Émile"}};
// Swedish differs only in keeping Ø apart, after Z, in the last-name list. The first-name list is
// the same because Søren sorts under S either way.
const LocaleOrder kSwedishOrder = {
    "sv_SE",
    {"Anna Lewandowska", "Ben Oakes", "émile Adam", "Émile Zola", "Jan Łukasiewicz", "Jürgen Weiß", "Karl Weiss",
     "Søren Østergaard"},
    {"Adam, émile", "Lewandowska, Anna", "Łukasiewicz, Jan", "Oakes, Ben", "Weiß, Jürgen", "Weiss, Karl",
     "Zola, Émile", "Østergaard, Søren"}};

class LocaleOrderTest : public ContactsTest {
protected:
    // Added in an order that none of the lists keeps.
    void SetUp() override {
        ContactsTest::SetUp();
        for (const char* name : {"Émile Zola", "Søren Østergaard", "Karl Weiss", "Jan Łukasiewicz", "émile Adam",
                                 "Jürgen Weiß", "Anna Lewandowska", "Ben Oakes"}) {
            // Each name has exactly one blank, which splits it into first and last name.
            const QStringList parts = QString::fromUtf8(name).split(' ');
            addPerson(parts[0], parts[1]);
        }
    }
    // Opens the page and checks both of its lists.
    void expectListsIn(const LocaleOrder& order) {
        // Failures are tagged with the locale, since one test runs several locales.
        SCOPED_TRACE(order.locale);
        openPage();
        EXPECT_EQ(entries(), order.byFirstName);
        arrangeBy(1);
        EXPECT_EQ(entries(), order.byLastName);
    }
    // One run of the program in a locale, from start to end.
    void runOnceIn(const char* locale) {
        // The locale holds only while the scope lives, so the program is stopped inside it.
        LocaleScope scope(locale);
        ASSERT_TRUE(startProgram());
        kinfolio::stop();
    }
};

TEST_F(LocaleOrderTest, NamesOfEveryLanguageSortAsTheLocaleSortsThem) {
    for (const LocaleOrder& order : {kEnglishOrder, kSwedishOrder}) {
        // The program is stopped at the end of each round, so the next start reads the list in the
        // new locale.
        LocaleScope locale(order.locale);
        expectListsIn(order);
        kinfolio::stop();
    }
}

// The program puts names in order itself: a start in another locale writes
// nothing to the file, and both lists follow the locale of the run.
TEST_F(LocaleOrderTest, AStartInAnotherLocaleWritesNothingAndTheListsFollowIt) {
    // One full English run comes first, so none of the counted starts is the file's first start.
    runOnceIn("en_US");
    // English comes again after Swedish to show that a Swedish start leaves nothing behind that
    // changes the English order.
    for (const LocaleOrder& order : {kEnglishOrder, kSwedishOrder, kEnglishOrder}) {
        LocaleScope locale(order.locale);
        const quint32 writes = folder.databaseWrites();
        ASSERT_TRUE(startProgram());
        // The write count must be unchanged across the start, so a start in another locale
        // rewrites nothing in the database.
        EXPECT_EQ(folder.databaseWrites(), writes);
        expectListsIn(order);
        kinfolio::stop();
    }
}

// The names sort in the collation locale as the C library takes it: LC_ALL,
// then LC_COLLATE, then LANG, a variable set empty counting as not set.
TEST_F(LocaleOrderTest, TheCollationLocaleIsTakenAsTheCLibraryTakesIt) {
    struct Case {
        const char* all;
        const char* collate;
        const char* lang;
        const LocaleOrder& order;
    };
    // LC_ALL wins when it is set. LC_COLLATE wins over LANG. When LC_ALL and LC_COLLATE are both
    // set empty, LANG decides.
    const Case cases[] = {
        {nullptr, "sv_SE.UTF-8", "en_US.UTF-8", kSwedishOrder},
        {"en_US.UTF-8", "sv_SE.UTF-8", "sv_SE.UTF-8", kEnglishOrder},
        {"", "", "sv_SE.UTF-8", kSwedishOrder},
        {nullptr, "en_US.UTF-8", "sv_SE.UTF-8", kEnglishOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("LC_ALL=%1 LC_COLLATE=%2 LANG=%3").arg(c.all, c.collate, c.lang).toStdString());
        const EnvironmentScope environment({{"LC_ALL", c.all}, {"LC_COLLATE", c.collate}, {"LANG", c.lang}});
        expectListsIn(c.order);
        kinfolio::stop();
    }
}

// A file that cannot be written, its names indexed in another locale's
// order, still lists them as the user's locale sorts them.
TEST_F(LocaleOrderTest, AFileThatCannotBeWrittenListsNamesInTheLocalesOrder) {
    runOnceIn("en_US");
    // The file had one English run and is then made read-only, so the Swedish run cannot rewrite
    // it. Its list must still follow Swedish order.
    const ReadOnlyFile readOnly(folder.database());
    if (!readOnly.applied()) GTEST_SKIP() << "the database file cannot be made read-only here";
    LocaleScope swedish("sv_SE");
    expectListsIn(kSwedishOrder);
    kinfolio::stop();
}

TEST_F(NameOrderTest, FirstClickOnFirstNameReadsAgainAndClearsTheSelection) {
    openPage();
    // A ticked item and a chosen person are both reset by clicking the first-name order, even
    // though it is already the order in use. The last-name order clicked twice above kept the
    // selection.
    tick("chkInfo", 0);
    pick("Ann Smith");
    EXPECT_EQ(gCurrentPeopleID, ann);
    EXPECT_TRUE(visible("txtPhoneInfo"));
    arrangeBy(0);
    EXPECT_EQ(gCurrentPeopleID, 0);
    EXPECT_FALSE(box("chkInfo", 0)->isChecked());
    EXPECT_FALSE(visible("txtPhoneInfo"));
    EXPECT_EQ(pane("txtContact"), "Contact");
    EXPECT_EQ(entries().size(), 5);
}

TEST_F(ContactsTest, EmptyTableShowsItsMessageAndTheCommandsSayLittle) {
    openPage();
    EXPECT_TRUE(visible("txtEmpty"));
    EXPECT_EQ(pane("txtEmpty"), "No names available. Open the database to make entries.");
    arrangeBy(1);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_TRUE(visible("txtEmpty"));

    // With an empty table, e-mail and both letters do nothing and open nothing. Print reports the
    // empty table and copy asks for a name, even with nothing ticked.
    option(3);  // e-mail
    option(2);
    option(6);  // letters
    option(7);
    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_TRUE(platform::desktop::test::opened().isEmpty());
    option(1);
    option(10);  // print, with nothing ticked either
    option(4);   // copy
    EXPECT_EQ(dlg::texts(), QStringList({"There are no records in the database", "Please select a name"}));
}

// Each pane with full, partial and Null fields, and the headings.
TEST_F(ContactsTest, PanesShowTheFieldsWithUnavailableAndStars) {
    // Each row names a person, the fields stored for them, the text each listed pane must show,
    // and whether the star note appears.
    struct Case {
        const char* first;
        QVariantMap fields;
        QMap<QString, QString> panes;
        bool explain;
    };
    const Case cases[] = {
        {"Full",
         {{"Phone", "555-1000"}, {"Mobile", "555-2000"}, {"Business", "555-3000"}, {"Email", "full@example.org"},
          {"Street", "1 Main St"}, {"SecondAddress", "Flat 2"}, {"City", "Springfield"}, {"Province", "IL"},
          {"Postal", "62701"}, {"Country", "USA"}, {"BirthMonth", "June"}, {"BirthDate", "5"},
          {"BirthYear", "1970"}, {"AnnMonth", "May"}, {"AnnDate", "1"}, {"AnnYear", "1995"},
          {"Notes", "Likes tea\nCall on Sundays"}},
         {{"txtPhoneInfo", "555-1000"},
          {"txtMobileInfo", "555-2000"},
          {"txtBusInfo", "555-3000"},
          {"txtEmailInfo", "full@example.org"},
          {"txtAddress", "1 Main St\nFlat 2\nSpringfield, IL\nUSA, 62701"},
          {"txtBirthInfo", "June 5, 1970"},
          {"txtAnnInfo", "May 1, 1995"},
          {"txtNotes", "Likes tea\nCall on Sundays"}},
         false},
        {"Part",
         {{"Phone", "555-1000"}, {"City", "Springfield"}, {"BirthMonth", "June"}, {"BirthYear", "1970"},
          {"AnnMonth", "May"}, {"AnnDate", "1"}},
         {{"txtPhoneInfo", "555-1000"},
          {"txtMobileInfo", "unavailable"},
          {"txtAddress", "street address unavailable\nSpringfield\ncountry and postal code not available"},
          {"txtBirthInfo", "June *, 1970"},
          {"txtAnnInfo", "May 1"},
          {"txtNotes", "unavailable"}},
         true},
        {"Null",
         {},
         {{"txtPhoneInfo", "unavailable"},
          {"txtMobileInfo", "unavailable"},
          {"txtBusInfo", "unavailable"},
          {"txtEmailInfo", "unavailable"},
          {"txtAddress", "unavailable"},
          {"txtBirthInfo", "unavailable"},
          {"txtAnnInfo", "unavailable"},
          {"txtNotes", "unavailable"}},
         false},
    };
    // Each person's first name is the row's name and their last name is "Person".
    for (const Case& c : cases) addPerson(c.first, "Person", c.fields);
    openPage();
    // Ticked before anyone is chosen: nothing shows until a name is clicked.
    checkAll();
    // The panes stay hidden while nobody is chosen, even with everything ticked.
    EXPECT_FALSE(visible("txtPhoneInfo"));
    EXPECT_EQ(pane("txtContact"), "Contact");
    for (const Case& c : cases) {
        pick(QStringLiteral("%1 Person").arg(c.first));
        for (auto it = c.panes.begin(); it != c.panes.end(); ++it) {
            EXPECT_EQ(pane(it.key()), it.value()) << c.first << " " << it.key().toStdString();
            EXPECT_TRUE(visible(it.key())) << it.key().toStdString();
        }
        // The star note shows only for the Part row, whose birthday has a star.
        EXPECT_EQ(visible("lblExplain"), c.explain) << c.first;
        EXPECT_EQ(pane("txtContact"), QStringLiteral("Contact records for %1").arg(c.first));
        EXPECT_EQ(pane("txtSpecial"), QStringLiteral("Special occasions for %1").arg(c.first));
        EXPECT_EQ(pane("chkNotes"), QStringLiteral("Notes for %1").arg(c.first));
    }
    // Clearing all hides the panes and their frames and puts back the plain headings.
    clearAll();
    for (const char* name : {"txtPhoneInfo", "shpPhone", "txtAddress", "shpAddress", "txtAnnInfo", "txtNotes"})
        EXPECT_FALSE(visible(name)) << name;
    EXPECT_EQ(pane("txtContact"), "Contact");
    EXPECT_EQ(pane("txtSpecial"), "Special occasions");
    EXPECT_EQ(pane("chkNotes"), "Notes");
    // No dialog comes up at any step.
    EXPECT_TRUE(dlg::texts().isEmpty());
}

TEST_F(ContactsTest, StarNoteStaysWhileAnotherPaneHasAStar) {
    addPerson("Ann", "Smith", {{"BirthMonth", "June"}, {"AnnDate", "3"}, {"AnnYear", "1990"}});
    openPage();
    pick("Ann Smith");
    tick("chkPersonal", 0);
    tick("chkPersonal", 1);
    // The missing month gives a star ahead of the day.
    EXPECT_EQ(pane("txtAnnInfo"), "* 3, 1990");
    // Unticking the birthday leaves the starred anniversary, so the note stays. Unticking the
    // anniversary too removes the last star and the note.
    userInput::clickBox(box("chkPersonal", 0));
    EXPECT_TRUE(visible("lblExplain"));
    userInput::clickBox(box("chkPersonal", 1));
    EXPECT_FALSE(visible("lblExplain"));
}

// A name that looks like markup is shown as typed, on the page's name label
// and on every label of the page.
TEST_F(ContactsTest, StoredTextShowsAsTypedNeverAsMarkup) {
    addPerson("<i>Bo</i><img src=x>", "<b>Lee</b>");
    openPage();
    pick("<i>Bo</i><img src=x> <b>Lee</b>");
    auto* name = page().ctl<QLabel>("lblName");
    EXPECT_EQ(name->text(), "<i>Bo</i><img src=x> <b>Lee</b>");
    // As markup it would show as "Bo" and a broken picture: far narrower.
    EXPECT_GE(name->sizeHint().width(), QFontMetrics(name->font()).horizontalAdvance(name->text()));
    // Every label on the page, not only the name, must be set to plain text.
    for (QLabel* label : page().findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

// The chosen name starts at the left of its label in every script, and
// none of it is drawn past the list's right edge below it.
TEST_F(ContactsTest, TheChosenNameKeepsToItsRoomWhateverTheScript) {
    // Latin, Hebrew and Arabic names are used, so left-to-right and right-to-left scripts are both
    // drawn.
    const QString names[][2] = {{"Anna", "Smith"}, {QString::fromUtf8("רבקה"), QString::fromUtf8("כהן")},
                                {QString::fromUtf8("فاطمة"), QString::fromUtf8("الزهراء")}};
    for (const auto& name : names) addPerson(name[0], name[1]);
    FrmAlmanor& p = openPage();
    auto* label = p.ctl<QLabel>("lblName");
    // The name is drawn in teal. The grabbed image is scanned column by column for the first and
    // last columns with a pixel near that colour.
    const QColor teal(0x00, 0x80, 0x80);
    for (const auto& name : names) {
        SCOPED_TRACE(name[1].toStdString());
        pick(name[0] + " " + name[1]);
        ASSERT_EQ(label->text(), name[0] + " " + name[1]);
        const QImage image = label->grab().toImage();
        int left = -1, right = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // A summed colour difference above 90 counts as background. Anti-aliased edges
                // close to teal still count as drawn text.
                if (std::abs(c.red() - teal.red()) + std::abs(c.green() - teal.green()) + std::abs(c.blue() - teal.blue()) > 90)
                    continue;
                if (left < 0) left = x;
                right = x;
                // One matching pixel is enough for a column, so the scan moves on to the next.
                break;
            }
        ASSERT_GE(left, 0) << "the name is drawn";
        // Right-to-left names must still begin within three pixels of the label's left edge.
        EXPECT_LE(left, 3) << "at the left of the label";
        // The label's x plus its last drawn column must not go past the list's right edge.
        EXPECT_LE(label->x() + right, list()->geometry().right()) << "within the list's width";
    }
}

TEST_F(ContactsTest, NullFirstNameLeavesTheHeadingEndingInABlank) {
    addPerson(QVariant(), "Smith");
    openPage();
    // A Null first name gives an entry and a name label that start with a blank, and the notes
    // heading keeps its trailing blank.
    pick(" Smith");
    tick("chkNotes");
    EXPECT_EQ(pane("chkNotes"), "Notes for ");
    EXPECT_EQ(pane("lblName"), " Smith");
}

TEST_F(ContactsTest, NotesPaneCannotBeTypedInto) {
    addPerson("Ann", "Smith", {{"Notes", "Likes tea"}});
    openPage();
    pick("Ann Smith");
    tick("chkNotes");
    auto* notes = page().ctl<QTextEdit>("txtNotes");
    // The keys are sent as real typing, and the stored note must come out unchanged.
    userInput::type(notes, "xyz");
    EXPECT_EQ(notes->toPlainText(), "Likes tea");
}

TEST_F(ContactsTest, PhotoReplacesTheThemePictureAndGoesAgainForAPersonWithout) {
    const qint64 ann = addPerson("Ann", "Smith");
    addPerson("Bob", "Jones");
    givePhoto(ann);
    openPage();
    auto* frame = page().ctl<platform::PictureBox>("picPerson");
    auto* photo = page().ctl<platform::Image>("imgPerson");
    // The laid-out frame size is kept to check that it comes back for a person without a photo.
    const QSize laidOut = frame->size();
    pick("Ann Smith");
    EXPECT_TRUE(visible("picPerson"));
    EXPECT_FALSE(visible("picThemes"));
    EXPECT_TRUE(photo->hasPicture());
    // The frame shrinks to the size of the scaled photo.
    EXPECT_EQ(frame->size(), photo->size());
    EXPECT_EQ(photo->height(), laidOut.height());  // a tall picture fills the frame's height
    // The 40 by 80 photo keeps its shape when scaled to the frame's height, so its width comes out
    // below the frame's.
    EXPECT_LT(photo->width(), laidOut.width());

    pick("Bob Jones");
    EXPECT_FALSE(visible("picPerson"));
    EXPECT_TRUE(visible("picThemes"));
    EXPECT_EQ(frame->size(), laidOut);
}

TEST_F(ContactsTest, ResizingRefitsThePhotoExceptWhileMinimised) {
    givePhoto(addPerson("Ann", "Smith"), {80, 40});
    openPage();
    pick("Ann Smith");
    auto* frame = page().ctl<platform::PictureBox>("picPerson");
    const QSize before = frame->size();
    // Growing the main window makes the page refit the wide photo, and the frame still matches the
    // image.
    mdiAlmanor().resize(mdiAlmanor().width() + 300, mdiAlmanor().height() + 300);
    settle();
    EXPECT_GT(frame->width(), before.width());
    EXPECT_EQ(frame->size(), page().ctl<platform::Image>("imgPerson")->size());
    EXPECT_TRUE(visible("picPerson"));

    const QSize fitted = frame->size();
    mdiAlmanor().setWindowStateVb(MdiAlmanor::Minimized);
    // While the main window is minimised, resizing the page leaves the fitted frame as it was.
    page().resize(page().width() - 200, page().height() - 200);
    EXPECT_EQ(frame->size(), fitted);
}

TEST_F(ContactsTest, OptionsLightUpUnderTheMouse) {
    openPage();
    auto* email = page().ctl<platform::Label>("lblOptions", 3);
    moveMouseOver(email);
    // The option takes colour 0x418CD1 under the mouse.
    EXPECT_EQ(email->foreColor(), 0x418CD1u);
    moveMouseOver(page().ctl<QWidget>("fraResults"));
    EXPECT_EQ(email->foreColor(), 0x418CD1u);  // the results frame darkens only Check all and Clear all
    userInput::moveOverBackground(&page());
    // Moving over the page background puts it back to black.
    EXPECT_EQ(email->foreColor(), 0x000000u);
    // "<< Main" lights up by its background, not by its text colour.
    auto* back = page().ctl<platform::Label>("lblOptions", 0);
    const unsigned backText = back->foreColor();
    moveMouseOver(back);
    // backStyle 1 shows the label's background; moving over the title sets it back to 0.
    EXPECT_EQ(back->backStyle(), 1);
    EXPECT_EQ(back->foreColor(), backText);
    moveMouseOver(page().ctl<QWidget>("lblTitle"));
    EXPECT_EQ(back->backStyle(), 0);
    auto* lastName = page().ctl<platform::Label>("lblNames", 1);
    moveMouseOver(lastName);
    EXPECT_EQ(lastName->backStyle(), 1);
    // Moving from the last-name label to the list also clears its highlight.
    userInput::moveOver(list());
    EXPECT_EQ(lastName->backStyle(), 0);
}

TEST_F(ContactsTest, PanelsOpenOverEachOtherAndTheirExitsClearTheirChoices) {
    openPage();
    EXPECT_FALSE(visible("fraPrint"));
    // Option 2 opens the letter panel over the print panel, and both stay visible.
    choosePrintMode(1);
    tick("chkDate");
    option(2);
    EXPECT_TRUE(visible("fraPrint"));
    EXPECT_TRUE(visible("fraLetter"));
    tick("chkAddress");
    // Option 9 closes only the letter panel and unticks its address box, while the print mode
    // chosen stays.
    option(9);
    EXPECT_FALSE(visible("fraLetter"));
    EXPECT_FALSE(box("chkAddress")->isChecked());
    EXPECT_TRUE(page().ctl<QRadioButton>("optPrint", 1)->isChecked());
    // Option 5 closes the print panel and clears both print modes and the date tick. Options 11
    // and 12 then open and close the database panel.
    option(5);
    EXPECT_FALSE(visible("fraPrint"));
    EXPECT_FALSE(page().ctl<QRadioButton>("optPrint", 0)->isChecked());
    EXPECT_FALSE(page().ctl<QRadioButton>("optPrint", 1)->isChecked());
    EXPECT_FALSE(box("chkDate")->isChecked());
    option(11);
    EXPECT_TRUE(visible("fraDatabase"));
    option(12);
    EXPECT_FALSE(visible("fraDatabase"));
}

TEST_F(ContactsTest, BackToMainForgetsTheSelection) {
    addPerson("Ann", "Smith");
    openPage();
    pick("Ann Smith");
    // The backup menu is off while the page is open and comes back with the main page.
    EXPECT_FALSE(menu("mnuBackup")->isEnabled());
    option(0);
    settle();
    EXPECT_FALSE(forms::isLoaded("frmAlmanor"));
    EXPECT_EQ(gCurrentPeopleID, 0);
    EXPECT_TRUE(frmIntro().isShown());
    EXPECT_TRUE(menu("mnuBackup")->isEnabled());
    EXPECT_FALSE(gContactsPageLoaded);
    openPage();
    // A reopened page starts with no entry selected and an empty name label.
    EXPECT_TRUE(list()->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_TRUE(pane("lblName").isEmpty());
}

TEST_F(ContactsTest, DatabasePanelOpensThePersonEditorOnTheSelectedPerson) {
    addPerson("Ann", "Smith");
    addPerson("Bob", "Jones");
    openPage();
    pick("Bob Jones");
    // Opening the editor unloads the page, and the editor shows the selected person's first name.
    openEditor(0);
    EXPECT_FALSE(forms::isLoaded("frmAlmanor"));
    auto* editor = forms::ifLoaded<FrmNew>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isShown());
    EXPECT_EQ(editor->ctl<QLineEdit>("txtFirst")->text(), "Bob");
}

TEST_F(ContactsTest, DatabasePanelHandsTheCoupleToTheAnniversaryEditor) {
    const qint64 ann = addPerson("Ann", "Smith");
    const qint64 bob = addPerson("Bob", "Smith", {{"Gender", "Male"}});
    addPerson("Cy", "Single", {{"Gender", "Male"}});
    // The couple row goes straight into the Ann table, with Ann as Spouse1 and Bob as Spouse2.
    folder.open()->exec("INSERT INTO Ann (Spouse1ID, Spouse2ID) VALUES (?, ?)", {ann, bob});
    openPage();
    pick("Bob Smith");
    openEditor(1);
    EXPECT_FALSE(forms::isLoaded("frmAlmanor"));
    auto* editor = forms::ifLoaded<FrmAnn>();
    ASSERT_NE(editor, nullptr);
    // Picking Bob still hands the couple over in the table's order, Ann first, each named "last,
    // first".
    EXPECT_EQ(editor->ctl<QLabel>("lblPartner1")->text(), "Smith, Ann");
    EXPECT_EQ(editor->ctl<QLabel>("lblPartner2")->text(), "Smith, Bob");
    // The spouse globals read 0 after the hand-over.
    EXPECT_EQ(gSpouse1ID, 0);
    EXPECT_EQ(gSpouse2ID, 0);

    // A person in no couple hands nothing over.
    menu("mnuLists(0)")->trigger();
    pick("Cy Single");
    openEditor(1);
    EXPECT_EQ(forms::ifLoaded<FrmAnn>()->ctl<QLabel>("lblPartner1")->text(), "");
    EXPECT_EQ(forms::ifLoaded<FrmAnn>()->ctl<QLabel>("lblPartner2")->text(), "");
}

TEST_F(ContactsTest, CommandsAskForANameAndForTickedItems) {
    addPerson("Ann", "Smith");
    openPage();
    option(4);
    option(3);
    option(2);
    option(6);
    option(7);
    choosePrintMode(0);
    tick("chkInfo", 0);
    option(10);
    // Without a name, copy, e-mail, both letters and print each give one message. Opening the
    // letter panel gives none, which is why there are five texts for six commands.
    EXPECT_EQ(dlg::texts(), QStringList({"Please select a name", "You must first select a name",
                                         "You must first select a person", "You must first select a person",
                                         "Please select a name"}));
    dlg::clear();
    // The info box is unticked before a name is picked, so the next copy and print find nothing
    // ticked.
    userInput::clickBox(box("chkInfo", 0));
    pick("Ann Smith");
    option(4);
    option(10);
    option(5);  // no print mode chosen
    option(1);
    tick("chkNotes");
    option(10);
    // Copy and print ask for ticked items. After option 5 clears the print mode and option 1
    // reopens the panel, print asks for a mode even with notes ticked.
    EXPECT_EQ(dlg::texts(), QStringList({"Please select items to copy",
                                         "Please select items to print, such as address, birthday and so on.",
                                         "You must select a printing option"}));
    // None of these refusals printed anything.
    EXPECT_TRUE(printed->documents().isEmpty());
}

TEST_F(ContactsTest, EmailGoesToTheEncodedAddressOrSaysThereIsNone) {
    addPerson("Ann", "Smith", {{"Email", "ann+news@example.org?cc=boss@example.org&subject=Hi"}});
    addPerson("Bob", "Jones", {{"Email", ""}});
    addPerson("Cy", "Brown");
    openPage();
    for (const char* name : {"Bob Jones", "Cy Brown"}) {
        pick(name);
        option(3);
    }
    // An empty address and a Null address give the same message, and nothing is opened.
    EXPECT_EQ(dlg::texts(), QStringList(2, "Sorry, there is no email address for this person in the database"));
    EXPECT_TRUE(platform::desktop::test::opened().isEmpty());

    pick("Ann Smith");
    option(3);
    ASSERT_EQ(platform::desktop::test::opened().size(), 1);
    const QUrl url = platform::desktop::test::opened().first();
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), "ann+news@example.org?cc=boss@example.org&subject=Hi");
    EXPECT_FALSE(url.hasQuery());  // no header of the stored text's own
    // The whole stored text, question mark included, is the mailto path. Its "?" is encoded as
    // %3F, so it cannot start headers of its own.
    EXPECT_EQ(url.toEncoded(), "mailto:ann+news@example.org%3Fcc=boss@example.org&subject=Hi");
}

class LetterTest : public ContactsTest {
protected:
    // Each test starts on Ann Smith with the letter panel open. Her address has a street, city and
    // province but no postal code or country.
    void SetUp() override {
        ContactsTest::SetUp();
        addPerson("Ann", "Smith", {{"Street", "1 Main St"}, {"City", "Springfield"}, {"Province", "IL"}});
        openPage();
        pick("Ann Smith");
        option(2);
    }
    QString letterFile(const QString& name) {
        QFile f(documents.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return QString::fromUtf8(f.readAll());
    }
    QList<QUrl> opened() { return platform::desktop::test::opened(); }
};

TEST_F(LetterTest, TextEditorLetterIsWrittenToAFileAndOpened) {
    option(6);
    // Without the address tick, the text letter holds only the date and the greeting.
    EXPECT_EQ(letterFile("Letter 2026-12-14.txt"), "\nDecember 14, 2026\n\nDear Ann:\n");
    tick("chkAddress");
    option(6);
    // With it, the full name comes before the address lines, and the city is joined to the
    // province.
    EXPECT_EQ(letterFile("Letter 2026-12-14 (2).txt"),
              "\nDecember 14, 2026\n\nAnn Smith\n1 Main St\nSpringfield, IL\n\nDear Ann:\n");
    // Each written file is opened through the desktop, in the order written.
    EXPECT_EQ(opened(), QList<QUrl>({QUrl::fromLocalFile(documents.filePath("Letter 2026-12-14.txt")),
                                     QUrl::fromLocalFile(documents.filePath("Letter 2026-12-14 (2).txt"))}));
    EXPECT_TRUE(dlg::texts().isEmpty());
}

TEST_F(LetterTest, WordProcessorLetterIsAnOpenDocumentText) {
    option(7);
    tick("chkAddress");
    option(7);
    const QStringList names = {"Letter 2026-12-14.odt", "Letter 2026-12-14 (2).odt"};
    for (const QString& name : names) {
        QFile f(documents.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Each file must carry the OpenDocument text media type somewhere in its bytes.
        EXPECT_TRUE(f.readAll().contains("application/vnd.oasis.opendocument.text")) << name.toStdString();
    }
    EXPECT_EQ(opened(), QList<QUrl>({QUrl::fromLocalFile(documents.filePath(names[0])),
                                     QUrl::fromLocalFile(documents.filePath(names[1]))}));
    EXPECT_TRUE(dlg::texts().isEmpty());
}

TEST_F(LetterTest, LetterThatCannotBeWrittenOrOpenedSaysSo) {
    // The Documents folder is set beneath a plain file, so it cannot be made and both letters fail
    // to be written.
    platform::desktop::test::setDocumentsFolder(documents.filePath("Letter 2026-12-14.txt/Documents"));
    QFile blocker(documents.filePath("Letter 2026-12-14.txt"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    option(6);
    option(7);
    platform::desktop::test::setDocumentsFolder(documents.path());
    // With the folder back, refuse makes the desktop decline to open files, so the letters are
    // saved but not shown.
    platform::desktop::test::refuse();
    option(6);
    option(7);
    const QString editor = "Sorry, the text editor is either not on your system or cannot be opened.";
    const QString processor = "Sorry, the word processor is either not on your system or cannot be opened.";
    const QString savedAs = "\n\nThe letter was saved as " + documents.filePath("Letter 2026-12-14");
    EXPECT_EQ(dlg::texts(),
              QStringList({editor, processor, editor + savedAs + " (2).txt", processor + savedAs + ".odt"}));
    // Every message comes up under the program's title.
    for (const auto& shown : dlg::shown()) EXPECT_EQ(shown.title, "Kinfolio");
}

TEST_F(ContactsTest, ClipboardHoldsTheEntryAndTheTickedPanesInTheirOwnOrder) {
    addPerson("Ann", "Smith",
              {{"Phone", "555-1000"}, {"Business", "555-3000"}, {"Street", "1 Main St"}, {"City", "Springfield"},
               {"BirthMonth", "June"}, {"BirthDate", "5"}, {"Notes", "Likes tea\nCall on Sundays"}});
    struct Case {
        QList<std::pair<const char*, int>> ticks;  // in the order they are ticked
        QString text;
    };
    // Panes are copied in the page's own order, whatever the order of the ticks: phone before
    // birthday, address before notes. Ticking e-mail with none stored copies "unavailable".
    const Case cases[] = {
        {{{"chkInfo", 4}}, "Ann Smith\r\n\r\n555-3000"},
        {{{"chkPersonal", 0}, {"chkInfo", 0}}, "Ann Smith\r\n\r\n555-1000\r\n\r\nJune 5"},
        {{{"chkInfo", 3}}, "Ann Smith\r\n\r\nunavailable"},
        {{{"chkNotes", -1}, {"chkInfo", 2}},
         "Ann Smith\r\n\r\n1 Main St\r\nSpringfield\r\ncountry and postal code not available\r\n\r\n"
         "Likes tea\r\nCall on Sundays"},
    };
    openPage();
    pick("Ann Smith");
    for (const Case& c : cases) {
        clearAll();
        for (const auto& [name, index] : c.ticks) tick(name, index);
        option(4);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text);
    }
    arrangeBy(1);
    pick("Smith, Ann");
    tick("chkInfo", 0);
    option(4);
    // By last name, the copied entry is the list's own text, "Smith, Ann".
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Smith, Ann\r\n\r\n555-1000");
    EXPECT_TRUE(dlg::texts().isEmpty());
}

TEST_F(ContactsTest, DoneShowsForTwoTicksAfterACopy) {
    addPerson("Ann", "Smith");
    openPage();
    int ticks = 0;
    while (page().tmrTimer->enabled() && ticks < 5) {  // the timer runs from the load until its second tick
        page().tmrTimer->fire();
        ++ticks;
    }
    // The run that starts at load ends within two ticks.
    EXPECT_LE(ticks, 2);
    EXPECT_FALSE(page().tmrTimer->enabled());
    QGuiApplication::clipboard()->setText("kept");
    option(4);  // refused: the clipboard keeps its text
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    pick("Ann Smith");
    tick("chkInfo", 0);
    option(4);
    // After a copy, Done stays through the first tick and goes at the second, which also stops the
    // timer.
    EXPECT_TRUE(visible("lblDone"));
    EXPECT_TRUE(page().tmrTimer->enabled());
    page().tmrTimer->fire();
    EXPECT_TRUE(visible("lblDone"));
    page().tmrTimer->fire();
    EXPECT_FALSE(visible("lblDone"));
    EXPECT_FALSE(page().tmrTimer->enabled());
}

TEST_F(ContactsTest, TipsFollowTheSwitch) {
    openPage();
    EXPECT_EQ(page().ctl<platform::Label>("lblOptions", 6)->toolTip(), "Open the text editor");
    EXPECT_EQ(list()->toolTip(), "Click on a name");
    menu("mnuToolTips(0)")->trigger();
    // Turning the tips off clears them on the list and the tick boxes.
    EXPECT_TRUE(list()->toolTip().isEmpty());
    EXPECT_TRUE(box("chkInfo", 4)->toolTip().isEmpty());
    menu("mnuToolTips(1)")->trigger();
    // Turning them back on restores the tips of the radio buttons and tick boxes.
    EXPECT_EQ(page().ctl<QRadioButton>("optData", 1)->toolTip(), "Edit wedding annivarsary records");
    EXPECT_EQ(box("chkInfo", 0)->toolTip(), "Select items to retrieve");
    EXPECT_TRUE(list()->toolTip().isEmpty());  // stored with the page only
}

}  // namespace
