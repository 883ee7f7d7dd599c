// The person editor page: opening, showing and moving through people, the
// states, quick-fill and the photo buttons, driven as a user drives them.

#include "shared/modConvert.h"
#include "personEditorTest.h"
#include "captions.h"

#include <QDir>
#include <QFileInfo>

namespace {

// ---------------------------------------------------------------- opening

TEST_F(PersonEditorTest, OpensOnTheFirstPersonInItsViewingState) {
    // Drives the person editor page as a user would, pressing its named buttons and choosing
    // numbered options, and checks what the page shows, its widget states, the rows in the
    // database and the photo files on disk. Each test adds people straight into the People table
    // and only then opens the page, so the page reads its data as it opens. As the tests use them,
    // options 6 and 7 start adding and editing, 1 and 4 cancel those, 2 goes back to the main
    // page, 9 opens the anniversary editor and 10 asks for help. Dialog answers are queued with
    // dlg before the press that opens the dialog.
    addPerson("Zoe", "Young");
    // Brown is added second but sorts first, so the page opens on the first by name, not by key.
    addPerson("Al", "Brown", {{"City", "Leeds"}});
    addPerson("Cy", "Moss");
    FrmNew& editor = openEditor();

    EXPECT_TRUE(editor.isShown());
    EXPECT_EQ(editor.windowTitle(), "Add or edit records");
    EXPECT_FALSE(frmIntro().isShown());
    EXPECT_EQ(shownName(), "Brown, Al");
    EXPECT_EQ(text("txtCity"), "Leeds");
    EXPECT_EQ(counter(), " 1 of 3 people");
    EXPECT_TRUE(dlg::texts().isEmpty());

    // Every box and picker starts locked and drawn in the viewing tint until an option unlocks it.
    for (const QString& name : kTextBoxes + kCombos) {
        SCOPED_TRACE(name.toStdString());
        auto* box = editor.ctl<QWidget>(name);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(isLocked(box));
        EXPECT_EQ(backColor(box), kViewTint);
    }
    EXPECT_TRUE(editor.ctl<QWidget>("fraAdd")->isHidden());
    EXPECT_TRUE(editor.ctl<QWidget>("fraEdit")->isHidden());
    EXPECT_FALSE(editor.ctl<QWidget>("cmdAddPic")->isEnabled());
    EXPECT_FALSE(editor.ctl<QWidget>("cmdDeletePic")->isEnabled());
    EXPECT_TRUE(editor.ctl<QWidget>("fraNav")->isEnabled());
    // While the page is open the compact and backup menus are disabled; going back enables them
    // again.
    EXPECT_FALSE(menu("mnuCompact")->isEnabled());
    EXPECT_FALSE(menu("mnuBackup")->isEnabled());

    // The pick lists, and the quick-fill list in name order.
    auto items = [&](const QString& name) {
        QStringList out;
        auto* c = editor.ctl<QComboBox>(name);
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    };
    EXPECT_EQ(items("cboBirthMonth"), (QStringList{"January", "February", "March", "April", "May", "June", "July",
                                                   "August", "September", "October", "November", "December"}));
    EXPECT_EQ(items("cboSex"), (QStringList{"Female", "Male"}));
    // 31 day numbers from 1, and 151 years ending at 2050, so the year list runs from 1900.
    EXPECT_EQ(items("cboBirthDate").size(), 31);
    EXPECT_EQ(items("cboBirthDate").first(), "1");
    EXPECT_EQ(items("cboBirthYear").size(), 151);
    EXPECT_EQ(items("cboBirthYear").last(), "2050");
    // cboStreet is the quick-fill list: every person's name in name order.
    EXPECT_EQ(items("cboStreet"), (QStringList{"Brown, Al", "Moss, Cy", "Young, Zoe"}));
}

TEST_F(PersonEditorTest, OpensOnTheRememberedPerson) {
    addPerson("A", "Adams");
    addPerson("B", "Baker");
    const qint64 cole = addPerson("C", "Cole");
    addPerson("D", "Dunn");
    addPerson("E", "Eves");
    // The program is started first so the global below is set after startup and before the page
    // reads it.
    ASSERT_TRUE(startProgram());
    // The page opens on the person with this key and then sets the global back to 0.
    gCurrentPeopleID = cole;
    openEditor();
    EXPECT_EQ(shownName(), "Cole, C");
    EXPECT_EQ(counter(), " 3 of 5 people");
    EXPECT_EQ(gCurrentPeopleID, 0);
    press("cmdNext");
    EXPECT_EQ(shownName(), "Dunn, D");
    EXPECT_EQ(counter(), " 4 of 5 people");
}

// A remembered key that no row has shows the first person with its own
// counter, and the moves go on from there.
TEST_F(PersonEditorTest, UnknownRememberedPersonShowsTheFirst) {
    addPerson("A", "Adams");
    addPerson("B", "Baker");
    ASSERT_TRUE(startProgram());
    // 9999 matches no row in this two-person table.
    gCurrentPeopleID = 9999;
    openEditor();
    EXPECT_EQ(shownName(), "Adams, A");
    EXPECT_EQ(counter(), " 1 of 2 people");
    EXPECT_EQ(gCurrentPeopleID, 0);
    press("cmdNext");
    EXPECT_EQ(shownName(), "Baker, B");
    EXPECT_EQ(counter(), " 2 of 2 people");
}

TEST_F(PersonEditorTest, EmptyTableShowsNobodyAndTheButtonsDoNothing) {
    FrmNew& editor = openEditor();
    EXPECT_EQ(counter(), " 0 of 0 people");
    for (const QString& name : kTextBoxes + kCombos) EXPECT_EQ(text(name), "") << name.toStdString();
    EXPECT_EQ(text("lblCompleteAnn"), "");
    EXPECT_EQ(editor.ctl<QComboBox>("cboStreet")->count(), 0);
    EXPECT_FALSE(photo()->hasPicture());
    // With no rows each move leaves the counter at 0 of 0 and raises no error.
    for (const char* b : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"}) press(b);
    EXPECT_EQ(counter(), " 0 of 0 people");
    option(7);  // Edit with nobody to edit
    EXPECT_TRUE(editor.ctl<QWidget>("fraEdit")->isHidden());
    EXPECT_TRUE(isLocked(editor.ctl<QWidget>("txtFirst")));

    // Add and Cancel with nobody to go back to: the page is empty again.
    option(6);
    type("txtFirst", "Typed");
    // Cancelling with nobody to return to empties the boxes instead of showing a previous person.
    option(1);
    EXPECT_FALSE(editor.isAdding());
    for (const QString& name : kTextBoxes + kCombos) EXPECT_EQ(text(name), "") << name.toStdString();
    EXPECT_EQ(counter(), " 0 of 0 people");
    EXPECT_TRUE(isLocked(editor.ctl<QWidget>("txtFirst")));
    EXPECT_TRUE(editor.ctl<QWidget>("fraNav")->isEnabled());
    EXPECT_TRUE(dlg::texts().isEmpty());
}

TEST_F(PersonEditorTest, OpeningClosesTheOtherPages) {
    ASSERT_TRUE(startProgram());
    // Showing the person editor unloads the open charts page.
    frmCharts().Show();
    frmNew().Show();
    EXPECT_FALSE(forms::isLoaded("frmCharts"));
    EXPECT_FALSE(menu("mnuCompact")->isEnabled());
}

// ---------------------------------------------------------------- showing and moving

TEST_F(PersonEditorTest, NamesSortByLastNameRunIntoFirstNameWithoutRegardToCase) {
    addPerson("Zoe", "smith");
    addPerson("bob", "SMITHE");
    addPerson("Anna", "Smith");
    addPerson("Zoe", "Ng");
    addPerson("Al", "Nga");
    FrmNew& editor = openEditor();
    QStringList shown{shownName()};
    for (int i = 0; i < 4; ++i) {
        press("cmdNext");
        shown << shownName();
    }
    // The sort key runs the last name into the first with no separator, so ngaal comes before
    // ngzoe, and smithanna before smithebob before smithzoe.
    const QStringList expected{"Nga, Al", "Ng, Zoe", "Smith, Anna", "SMITHE, bob", "smith, Zoe"};
    EXPECT_EQ(shown, expected);
    QStringList quickFill;
    for (int i = 0; i < editor.ctl<QComboBox>("cboStreet")->count(); ++i)
        quickFill << editor.ctl<QComboBox>("cboStreet")->itemText(i);
    // The quick-fill list follows the same order.
    EXPECT_EQ(quickFill, expected);
}

TEST_F(PersonEditorTest, MovesStopAtBothEnds) {
    addPerson("A", "Adams");
    addPerson("B", "Baker");
    addPerson("C", "Cole");
    openEditor();
    // Previous on the first person and Next on the last leave the person and the counter
    // unchanged.
    press("cmdPrevious");
    EXPECT_EQ(shownName(), "Adams, A");
    EXPECT_EQ(counter(), " 1 of 3 people");
    press("cmdLast");
    EXPECT_EQ(shownName(), "Cole, C");
    EXPECT_EQ(counter(), " 3 of 3 people");
    press("cmdNext");
    EXPECT_EQ(shownName(), "Cole, C");
    EXPECT_EQ(counter(), " 3 of 3 people");
    press("cmdPrevious");
    EXPECT_EQ(shownName(), "Baker, B");
    EXPECT_EQ(counter(), " 2 of 3 people");
    press("cmdFirst");
    EXPECT_EQ(shownName(), "Adams, A");
    EXPECT_EQ(counter(), " 1 of 3 people");
}

TEST_F(PersonEditorTest, NullFieldsShowEmptyBoxesNotThePreviousPerson) {
    // Every column is filled for the first person so that the second, with only a name, would show
    // leftovers if a NULL column left a box untouched.
    const QVariantMap full{{"Street", "1 High St"}, {"SecondAddress", "Flat 2"}, {"City", "Leeds"},
                           {"Province", "Yorks"},   {"Country", "UK"},         {"Postal", "LS1"},
                           {"Phone", "111"},        {"Mobile", "222"},         {"Business", "333"},
                           {"Email", "a@b.c"},      {"Notes", "line one\nline two"},
                           {"BirthMonth", "Smarch"}, {"BirthDate", "5"},       {"BirthYear", "1970"},
                           {"AnnMonth", "June"},    {"AnnDate", "12"},         {"AnnYear", "1995"},
                           {"Gender", "Male"}};
    addPerson("Al", "Adams", full);
    // Inserted with only the name columns, so every other column is NULL rather than empty text.
    auto sparse = folder.open();
    sparse->exec("INSERT INTO People (FirstName, LastName) VALUES ('Bo', 'Baker')");
    openEditor();

    EXPECT_EQ(text("txtStreet"), "1 High St");
    EXPECT_EQ(text("txtBus"), "333");
    EXPECT_EQ(text("txtNotes"), "line one\nline two");
    EXPECT_EQ(text("cboBirthMonth"), "Smarch");  // shown as stored, listed or not
    EXPECT_EQ(text("cboBirthDate"), "5");
    EXPECT_EQ(text("cboBirthYear"), "1970");
    EXPECT_EQ(text("cboSex"), "Male");
    EXPECT_EQ(text("lblCompleteAnn"), "June 12 1995");

    press("cmdNext");
    EXPECT_EQ(shownName(), "Baker, Bo");
    // The first two entries of kTextBoxes are left out; every other box and picker must be empty.
    for (const QString& name : kTextBoxes.mid(2) + kCombos) EXPECT_EQ(text(name), "") << name.toStdString();
    // NULL month, date and year still join with their two separating spaces, as "June 12 1995"
    // does with values.
    EXPECT_EQ(text("lblCompleteAnn"), "  ");
}

// ---------------------------------------------------------------- states

TEST_F(PersonEditorTest, AddingOpensEmptyWhiteBoxesAndCancelShowsThePersonAgain) {
    addPerson("A", "Adams", {{"City", "Leeds"}});
    addPerson("B", "Baker");
    FrmNew& editor = openEditor();
    // Baker is shown before adding, so Cancel can be seen to return to him.
    press("cmdNext");

    option(6);
    EXPECT_TRUE(editor.isAdding());
    for (const QString& name : kTextBoxes + kCombos) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(isLocked(editor.control(name)));
        EXPECT_EQ(backColor(editor.ctl<QWidget>(name)), kWhite);
        EXPECT_EQ(text(name), "");
    }
    // Search, Add, Edit and Delete are disabled while adding.
    for (int i : {3, 6, 7, 8}) EXPECT_FALSE(editor.ctl<QWidget>(QStringLiteral("lblOptions(%1)").arg(i))->isEnabled());
    EXPECT_FALSE(editor.ctl<QWidget>("fraNav")->isEnabled());
    EXPECT_TRUE(editor.ctl<QWidget>("cmdAddPic")->isEnabled());
    // lblValues takes the viewing tint while adding and returns to white on Cancel, the reverse of
    // the boxes.
    EXPECT_EQ(editor.ctl<platform::Label>("lblValues")->backColor(), kViewTint);

    // Busy: the way back and the anniversary editor are refused.
    type("txtFirst", "New");
    // Back and the anniversary editor each answer with a message and leave the typed text in
    // place.
    option(2);
    option(9);
    EXPECT_EQ(dlg::texts(),
              (QStringList{"Please finish adding or editing your record before exiting",
                           "Please finish adding or editing your record before editing anniversary information"}));
    EXPECT_TRUE(editor.isAdding());
    EXPECT_EQ(text("txtFirst"), "New");

    option(1);
    EXPECT_FALSE(editor.isAdding());
    EXPECT_EQ(shownName(), "Baker, B");
    EXPECT_EQ(counter(), " 2 of 2 people");
    EXPECT_TRUE(isLocked(editor.control("txtFirst")));
    EXPECT_EQ(backColor(editor.ctl<QWidget>("txtFirst")), kViewTint);
    EXPECT_TRUE(editor.ctl<QWidget>("fraNav")->isEnabled());
    EXPECT_FALSE(editor.ctl<QWidget>("cmdAddPic")->isEnabled());
    EXPECT_EQ(editor.ctl<platform::Label>("lblValues")->backColor(), kWhite);
    // Cancel wrote nothing: still two rows.
    EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM People").toInt(), 2);
}

TEST_F(PersonEditorTest, EditingKeepsTheValuesAndCancelRestoresThem) {
    addPerson("A", "Adams", {{"City", "Leeds"}});
    FrmNew& editor = openEditor();
    option(7);
    EXPECT_TRUE(editor.isEditing());
    EXPECT_EQ(text("txtCity"), "Leeds");
    EXPECT_FALSE(isLocked(editor.control("txtCity")));
    EXPECT_EQ(backColor(editor.ctl<QWidget>("txtCity")), kWhite);
    type("txtCity", "York");
    // Option 4 cancels the edit: the box shows the stored value again and the row was never
    // written.
    option(4);
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(text("txtCity"), "Leeds");
    EXPECT_TRUE(isLocked(editor.control("txtCity")));
    EXPECT_EQ(folder.open()->scalar("SELECT City FROM People").toString(), "Leeds");
}

// An option that cannot be used while adding or editing is drawn greyed.
TEST_F(PersonEditorTest, OptionsHeldBackWhileBusyLookDisabled) {
    addPerson("A", "Adams");
    FrmNew& editor = openEditor();
    // The darkest point of an option as drawn: its text.
    auto darkest = [&editor](int index) {
        // grab renders the option label to an image, and the least lightness over its pixels is
        // its darkest ink.
        const QImage drawn = editor.ctl<QWidget>(QStringLiteral("lblOptions(%1)").arg(index))->grab().toImage();
        int least = 255;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) least = std::min(least, drawn.pixelColor(x, y).lightness());
        return least;
    };
    // Option indices of Search, Edit and Delete.
    const int search = 3, edit = 7, remove = 8;
    for (int start : {6, 7}) {
        SCOPED_TRACE(start == 6 ? "adding" : "editing");
        // Usable options have ink darker than 48 of 255; while busy the same options must be
        // lighter than 96.
        for (int i : {search, edit, remove}) EXPECT_LT(darkest(i), 0x30) << i;
        option(start);
        for (int i : {search, edit, remove}) EXPECT_GT(darkest(i), 0x60) << i;
        option(start == 6 ? 1 : 4);  // Cancel
    }
    for (int i : {search, edit, remove}) EXPECT_LT(darkest(i), 0x30) << i;
}

TEST_F(PersonEditorTest, BackToMainRebuildsTheStatisticsAndClosesThePage) {
    addPerson("A", "Adams", {{"BirthMonth", "March"}});
    openEditor();
    // Option 2 unloads the page, shows the intro page and enables the compact and backup menus
    // again.
    option(2);
    EXPECT_FALSE(forms::isLoaded("frmNew"));
    EXPECT_TRUE(frmIntro().isShown());
    EXPECT_TRUE(menu("mnuCompact")->isEnabled());
    EXPECT_TRUE(menu("mnuBackup")->isEnabled());
    modConvert::CountStatistics();  // as the charts count them when they open
    // The one March birthday is counted under the month key Mar.
    EXPECT_EQ(folder.open()->scalar("SELECT Total FROM TotalBirthdays WHERE Month = 'Mar'").toInt(), 1);
}

TEST_F(PersonEditorTest, EditAnniversaryHandsTheCoupleToTheAnniversaryEditor) {
    const qint64 wife = addPerson("Ann", "Lee");
    const qint64 husband = addPerson("Bob", "Lee", {{"Gender", "Male"}});
    // The couple row has no date, so only the pairing is handed over.
    folder.open()->exec("INSERT INTO Ann (Spouse1ID, Spouse2ID) VALUES (?, ?)", {wife, husband});
    openEditor();
    press("cmdNext");  // Lee, Bob
    // Option 9 from Bob closes this page and opens FrmAnn with both partners named; gSpouse1ID and
    // gSpouse2ID are back to 0 afterwards.
    option(9);
    EXPECT_FALSE(forms::isLoaded("frmNew"));
    auto* editor = forms::ifLoaded<FrmAnn>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->ctl<QLabel>("lblPartner1")->text(), "Lee, Ann");
    EXPECT_EQ(editor->ctl<QLabel>("lblPartner2")->text(), "Lee, Bob");
    EXPECT_EQ(gSpouse1ID, 0);
    EXPECT_EQ(gSpouse2ID, 0);
}

TEST_F(PersonEditorTest, HelpOpensTopicTwoInEveryState) {
    addPerson("A", "Adams");
    FrmNew& editor = openEditor();
    option(10);
    option(7);
    option(10);
    // Help asks for topic 2 both when viewing and when editing, and does not end the edit.
    EXPECT_EQ(modHelp::requests(), (QStringList{"topic 2", "topic 2"}));
    EXPECT_TRUE(editor.isEditing());
}

TEST_F(PersonEditorTest, TipsFollowTheTipsSetting) {
    FrmNew& editor = openEditor();
    // With default settings the options, buttons, boxes and labels carry tips.
    EXPECT_EQ(editor.ctl<QWidget>("lblOptions(9)")->toolTip(), "Click to add or edit an anniversary for this person");
    EXPECT_EQ(editor.ctl<QWidget>("cmdFirst")->toolTip(), "Click to go to the first record");
    EXPECT_EQ(editor.ctl<QWidget>("cboStreet")->toolTip(),
              "Fills in boxes with information already entered for another person.");
    EXPECT_EQ(editor.ctl<QWidget>("txtStreet")->toolTip(), "First line of street address");
    EXPECT_EQ(editor.ctl<QWidget>("lblArray(11)")->toolTip(),
              "Go to the anniversaries page to enter this information");
    option(2);

    // With ToolTips set to true and the program restarted, every widget on the page has an empty
    // tip.
    setOption("ToolTips", true);
    kinfolio::stop();
    ASSERT_TRUE(startProgram());
    FrmNew& quiet = openEditor();
    for (QObject* c : quiet.controls()) {
        if (auto* w = qobject_cast<QWidget*>(c)) {
            EXPECT_EQ(w->toolTip(), "") << c->objectName().toStdString();
        }
    }
}

TEST_F(PersonEditorTest, ResizingKeepsProportionsAndPickersAsWideAsTheirFrames) {
    const qint64 adams = addPerson("A", "Adams");
    // A square 40 by 40 picture.
    givePhoto(adams, {40, 40});
    FrmNew& editor = openEditor();
    // At 1000 pixels wide the photo frame is 1000 * 2760 / 11160 = 247.3, rounded to 247 pixels.
    editor.resize(1000, 700);
    auto* frame = editor.ctl<QWidget>("picPerson");
    EXPECT_EQ(frame->width(), qRound(1000 * 2760 / 11160.0));
    // gPhotoWidth and gPhotoHeight follow the frame's size, in twips.
    EXPECT_EQ(gPhotoWidth, platform::pixelsToTwips(frame->width()));
    EXPECT_EQ(gPhotoHeight, platform::pixelsToTwips(frame->height()));
    EXPECT_EQ(editor.ctl<QWidget>("cboBirthYear")->width(), editor.ctl<QWidget>("fraBirthday")->width());
    EXPECT_EQ(editor.ctl<QWidget>("cboSex")->width(), editor.ctl<QWidget>("fraGender")->width());
    EXPECT_EQ(editor.ctl<QWidget>("cboStreet")->width(), editor.ctl<QWidget>("fraCombo")->width());
    EXPECT_EQ(photo()->height(), frame->height());  // a square photo in a tall frame
}

// The anniversary's date shows whole, the longest month's included, from the
// smallest main window to a wide one, at 96 and 120 dpi.
TEST_F(PersonEditorTest, TheAnniversaryShowsItsWholeDateAtEveryWidth) {
    addPerson("Sue", "Smith", {{"AnnMonth", "September"}, {"AnnDate", "30"}, {"AnnYear", "1999"}});
    FrmNew& editor = openEditor();
    ASSERT_EQ(text("lblCompleteAnn"), "September 30 1999");
    auto* main = forms::ifLoaded<MdiAlmanor>();
    // The main window is set to its normal state so its size can be set below.
    main->setWindowStateVb(MdiAlmanor::Normal);
    for (const QSize size : {QSize(100, 100), QSize(900, 700), QSize(1600, 1000)}) {
        main->resize(size);
        // settle lets the layouts follow the resize before the caption is measured.
        settle();
        // captionProblems returns an empty list when the label shows its text whole at that dpi.
        for (int dpi : {96, 120})
            EXPECT_EQ(captionProblems(editor.ctl<QWidget>("lblCompleteAnn"), dpi), QStringList())
                << editor.width() << " wide at " << dpi << " dpi";
    }
}

// The frames whose width the pickers follow draw nothing of their own: under
// each picker lies the plain background, at the designed size and larger.
TEST_F(PersonEditorTest, NothingIsDrawnUnderThePickers) {
    FrmNew& editor = openEditor();
    const auto expectBareUnderThePickers = [&](const char* when) {
        for (const QString& name : kCombos) {
            auto* picker = editor.ctl<QWidget>(name);
            QWidget* holder = picker->parentWidget();
            const QImage drawn = holder->grab().toImage();
            // The holder's own background colour, to which every pixel under a picker is compared.
            const QRgb back = holder->palette().color(holder->backgroundRole()).rgb();
            // The strip checked starts just below the picker and ends at the next visible sibling
            // below it, or at the holder's bottom.
            const int top = picker->geometry().bottom() + 1;
            int bottom = holder->height();
            for (auto* other : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (other->isVisible() && other->y() >= top) bottom = std::min(bottom, other->y());
            // With no room under a picker the pixel check would pass trivially, so the test fails
            // instead.
            ASSERT_LT(top, bottom) << when << ": " << name.toStdString() << " has room under it";
            int marked = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = picker->x(); x <= picker->geometry().right(); ++x)
                    if (drawn.pixel(x, y) != back) ++marked;
            EXPECT_EQ(marked, 0) << when << ": pixels drawn under " << name.toStdString();
        }
    };
    expectBareUnderThePickers("at the designed size");
    // Doubling the page size checks the frames again after they have grown.
    editor.resize(editor.width() * 2, editor.height() * 2);
    expectBareUnderThePickers("at twice the size");
}

TEST_F(PersonEditorTest, OptionsLightUpUnderTheMouse) {
    FrmNew& editor = openEditor();
    auto* back = editor.ctl<platform::Label>("lblOptions", 2);
    auto* search = editor.ctl<platform::Label>("lblOptions", 3);
    auto* help = editor.ctl<platform::Label>("lblOptions", 10);
    moveMouseOver(back);
    // Over "<< Main" its background style becomes 1.
    EXPECT_EQ(back->backStyle(), 1);
    moveMouseOver(search);
    // Hovering colours an option's text; moving to another option sets it back to 0 while the new
    // one lights up.
    EXPECT_EQ(search->foreColor(), 0x418CD1u);
    moveMouseOver(help);
    EXPECT_EQ(help->foreColor(), 0xFFFFFFu);
    EXPECT_EQ(search->foreColor(), 0u);
    moveMouseOver(search);
    // Over fraOther the search option keeps its reset colour and Main stays lit.
    moveMouseOver(editor.ctl<QWidget>("fraOther"));
    EXPECT_EQ(search->foreColor(), 0u);
    EXPECT_EQ(back->backStyle(), 1);  // only the page's background darkens "<< Main"
    moveMouseOver(&editor);
    EXPECT_EQ(back->backStyle(), 0);
}

// ---------------------------------------------------------------- quick-fill

TEST_F(PersonEditorTest, QuickFillCopiesTheAddressOfThePickedPerson) {
    // Two people of one name: each entry belongs to its own person.
    addPerson("Jo", "Kay", {{"Street", "1 First St"}, {"City", "Ayr"}, {"Phone", "101"}});
    addPerson("Jo", "Kay",
              {{"Street", "2 Second St"}, {"City", "Bude"}, {"Province", "Kernow"}, {"Postal", "EX23"},
               {"Country", "UK"}, {"Phone", "202"}, {"Mobile", "999"}});
    FrmNew& editor = openEditor();

    pickQuickFill(1);  // viewing: the list is locked
    EXPECT_EQ(text("txtStreet"), "1 First St");

    option(6);
    type("txtFirst", "Max");
    type("txtSecondAddress", "typed");
    type("txtMobile", "555");
    // While adding, picking the second Jo Kay copies that person's address and phone fields into
    // the boxes.
    pickQuickFill(1);
    EXPECT_EQ(text("txtStreet"), "2 Second St");
    EXPECT_EQ(text("txtSecondAddress"), "");  // Null empties what was typed
    EXPECT_EQ(text("txtCity"), "Bude");
    EXPECT_EQ(text("txtProv"), "Kernow");
    EXPECT_EQ(text("txtPostal"), "EX23");
    EXPECT_EQ(text("txtCountry"), "UK");
    EXPECT_EQ(text("txtPhone"), "202");
    // Mobile is not copied, so 555 stays though the picked person has 999; the name boxes also
    // stay as typed.
    EXPECT_EQ(text("txtMobile"), "555");
    EXPECT_EQ(text("txtFirst"), "Max");
    EXPECT_EQ(text("cboStreet"), "Kay, Jo");

    pickQuickFill(0);
    EXPECT_EQ(text("txtStreet"), "1 First St");
    // Picking the first entry replaces every copied field again, emptying those the first person
    // has no value for.
    EXPECT_EQ(text("txtProv"), "");
    EXPECT_EQ(text("txtPhone"), "101");
    EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM People").toInt(), 2);

    // Cancel clears the quick-fill text and locks the list again.
    option(1);
    EXPECT_EQ(text("cboStreet"), "");
    EXPECT_TRUE(editor.ctl<LockableComboBox>("cboStreet")->locked());
}

TEST_F(PersonEditorTest, PickOnlyListsDiscardTypedCharacters) {
    addPerson("A", "Adams", {{"Gender", "Male"}});
    FrmNew& editor = openEditor();
    option(7);
    // The sex picker only takes items from its list, so typing and Backspace leave Male in place.
    userInput::type(editor.ctl<QWidget>("cboSex"), "Fe");
    userInput::press(Qt::Key_Backspace);
    EXPECT_EQ(text("cboSex"), "Male");
    // Typing into the quick-fill list selects nobody.
    userInput::type(editor.ctl<QWidget>("cboStreet"), "Ad");
    EXPECT_EQ(text("cboStreet"), "");
}

// ---------------------------------------------------------------- photos

TEST_F(PersonEditorTest, ShowsTheStoredPhotoAndNoTraceOfItOnTheNextPerson) {
    const qint64 adams = addPerson("A", "Adams");
    addPerson("B", "Baker");
    // An 80 by 40 picture, wider than tall.
    givePhoto(adams, {80, 40});
    FrmNew& editor = openEditor();
    auto* frame = editor.ctl<QWidget>("picPerson");
    EXPECT_TRUE(photo()->hasPicture());
    EXPECT_TRUE(photo()->isVisibleTo(&editor));
    EXPECT_TRUE(photo()->stretch());
    EXPECT_EQ(photo()->width(), frame->width());  // a wide picture fills the frame's width
    EXPECT_LT(photo()->height(), frame->height());

    press("cmdNext");
    // Baker has no photo: the photo widget is hidden but its frame stays visible.
    EXPECT_FALSE(photo()->hasPicture());
    EXPECT_FALSE(photo()->isVisibleTo(&editor));
    EXPECT_TRUE(frame->isVisibleTo(&editor));
}

TEST_F(PersonEditorTest, AddOrChangeImageWhileEditing) {
    const qint64 adams = addPerson("A", "Adams");
    givePhoto(adams);
    const QString stored = folder.file(QStringLiteral("PeoplePics/%1.bmp").arg(adams));
    // The file's bytes before the edit, to prove at the end that nothing was written to it.
    const QByteArray storedBytes = [&] {
        QFile f(stored);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    FrmNew& editor = openEditor();
    option(7);
    // The first pixel's colour tells which picture is shown.
    const QColor storedColour = photo()->picture().toImage().pixelColor(0, 0);

    // A JPEG picture is shown. The picker opens in the user's Pictures folder
    // and offers images first, then every file.
    const TemporaryPicturesFolder pictures;
    dlg::answerFile(picturePath("holiday.jpg", "JPEG"));
    press("cmdAddPic");
    ASSERT_FALSE(dlg::shown().isEmpty());
    const dlg::Shown picker = dlg::shown().last();
    EXPECT_EQ(picker.kind, "open");
    EXPECT_EQ(picker.directory, pictures.path());
    EXPECT_EQ(picker.filter, "Images (*.bmp *.jpg *.jpeg *.png *.gif);;All files (*)");
    ASSERT_TRUE(photo()->hasPicture());
    EXPECT_NE(photo()->picture().toImage().pixelColor(0, 0), storedColour);
    // Choosing a picture sets blnKeepImageFile.
    EXPECT_TRUE(editor.blnKeepImageFile);
    EXPECT_TRUE(dlg::texts().isEmpty());

    // A file that is no picture: one message, and the stored photo is back.
    QFile notes(folder.file("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("just text");
    notes.close();
    dlg::answerFile(notes.fileName());
    press("cmdAddPic");
    EXPECT_EQ(dlg::texts(), QStringList{"Sorry, that is not a valid image format"});
    ASSERT_TRUE(photo()->hasPicture());
    EXPECT_EQ(photo()->picture().toImage().pixelColor(0, 0), storedColour);

    // A GIF picture under a bitmap's name is read by its content; then Cancel
    // brings the stored photo back again.
    QFile gif(folder.file("other.bmp"));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(QByteArray::fromHex("4749463839610100010080000000" "00ff000000"
                                  "21f90400000000002c00000000010001000002024401003b"));
    gif.close();
    dlg::answerFile(gif.fileName());
    press("cmdAddPic");
    ASSERT_TRUE(photo()->hasPicture());
    EXPECT_EQ(photo()->picture().toImage().pixelColor(0, 0), QColor(Qt::blue));
    dlg::answerFile(std::nullopt);
    press("cmdAddPic");
    ASSERT_TRUE(photo()->hasPicture());
    EXPECT_EQ(photo()->picture().toImage().pixelColor(0, 0), storedColour);

    // Nothing reaches the stored file until the edit is finished.
    QFile after(stored);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), storedBytes);
}

TEST_F(PersonEditorTest, CancelledChoiceWhileAddingLeavesThePhotoEmpty) {
    const qint64 adams = addPerson("A", "Adams");
    givePhoto(adams);
    openEditor();
    option(6);
    EXPECT_FALSE(photo()->hasPicture());
    // A chosen picture is shown at once while adding.
    dlg::answerFile(picturePath("face.png", "PNG"));
    press("cmdAddPic");
    EXPECT_TRUE(photo()->hasPicture());
    dlg::answerFile(std::nullopt);
    press("cmdAddPic");
    EXPECT_FALSE(photo()->hasPicture());  // not the photo of the person shown before adding
    EXPECT_TRUE(dlg::texts().isEmpty());
}

TEST_F(PersonEditorTest, DeleteImageEmptiesThePhotoButKeepsTheFileUntilCancel) {
    const qint64 adams = addPerson("A", "Adams");
    givePhoto(adams);
    const QString stored = folder.file(QStringLiteral("PeoplePics/%1.bmp").arg(adams));
    FrmNew& editor = openEditor();
    option(7);
    // cmdDeletePic empties the photo only; the file stays and blnKeepImageFile is set while
    // editing.
    press("cmdDeletePic");
    EXPECT_FALSE(photo()->hasPicture());
    EXPECT_TRUE(QFile::exists(stored));
    EXPECT_TRUE(editor.blnKeepImageFile);

    // Cancel shows the stored photo again and clears blnKeepImageFile.
    option(4);
    EXPECT_TRUE(photo()->hasPicture());
    EXPECT_TRUE(QFile::exists(stored));
    EXPECT_FALSE(editor.blnKeepImageFile);
}

TEST_F(PersonEditorTest, SavedPhotoIsABitmapAtTwoAndAHalfTimesTheShownSize) {
    const qint64 adams = addPerson("A", "Adams");
    givePhoto(adams, {80, 40});
    const QString stored = folder.file(QStringLiteral("PeoplePics/%1.bmp").arg(adams));
    FrmNew& editor = openEditor();
    option(7);
    // A 30 by 60 PNG replaces the wide stored picture.
    dlg::answerFile(picturePath("new.png", "PNG", {30, 60}));
    press("cmdAddPic");
    const QSize shown = photo()->size();

    // SavePersonPhoto writes the shown photo to PeoplePics as a bitmap named by the person's key,
    // and strPicFile takes that name, so key 1 gives 1.bmp.
    ASSERT_TRUE(editor.SavePersonPhoto());
    EXPECT_EQ(editor.strPicFile, QStringLiteral("%1.bmp").arg(adams));
    QImageReader reader(stored);
    EXPECT_EQ(reader.format(), "bmp");
    // Saved at 2.5 times the shown size, rounded, so a photo shown 100 by 200 is saved as 250 by
    // 500.
    EXPECT_EQ(reader.size(), QSize(qRound(shown.width() * 2.5), qRound(shown.height() * 2.5)));
    // Only one file is in PeoplePics: the new picture was written under the same name as the old
    // one.
    EXPECT_EQ(QDir(folder.file("PeoplePics")).entryList(QDir::Files), QStringList{QStringLiteral("%1.bmp").arg(adams)});

    // Without a picture nothing is written, and the stored file stays.
    press("cmdDeletePic");
    // With no picture it returns false and writes nothing.
    EXPECT_FALSE(editor.SavePersonPhoto());
    EXPECT_TRUE(QFile::exists(stored));

    // FileDelete removes the file once the page no longer keeps it.
    editor.blnKeepImageFile = false;
    editor.FileDelete();
    EXPECT_FALSE(QFile::exists(stored));
}

}  // namespace
