// The person editor's keys, typing limits, layout and hover, and what closing
// it leaves in the statistics tables.

#include "shared/modConvert.h"
#include "personEditorTest.h"
#include "userInput.h"

#include <QApplication>
#include <QClipboard>

namespace {

// Adds one helper to the person editor fixture; every test here opens the editor itself and drives
// it with key presses through userInput rather than by setting values.
class KeysTest : public PersonEditorTest {
protected:
    // Focuses a control and presses a key; returns the control that has the
    // focus afterwards.
    QString pressIn(const QString& name, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        userInput::press(page().ctl<QWidget>(name), key, modifiers);
        // Read after the press, so the result names where the key left the focus, or the same
        // control when the key had nowhere to go.
        return focused();
    }
};

TEST_F(KeysTest, EnterWalksTheRecordAndUpWalksTheTextBoxesBack) {
    addPerson("A", "Adams");
    openEditor();  // viewing: the boxes are locked, the keys move all the same
    userInput::focus(page().ctl<QWidget>("txtFirst"));
    QStringList walk;
    // Each press starts from wherever the last one landed, so the sixteen Returns visit the
    // sixteen boxes after txtFirst in order; one skipped or repeated box shifts every later entry.
    for (int i = 0; i < 16; ++i) walk << pressIn(focused(), Qt::Key_Return);
    EXPECT_EQ(walk, (QStringList{"txtLast", "txtStreet", "txtSecondAddress", "txtCity", "txtProv", "txtCountry",
                                 "txtPostal", "cboBirthMonth", "cboBirthDate", "cboBirthYear", "cboSex", "txtPhone",
                                 "txtMobile", "txtBus", "txtEmail", "txtNotes"}));

    // Up and Down do not mirror each other: Up from txtPhone skips the pickers and the gender back
    // to txtPostal, while Down from txtPostal enters cboBirthMonth.
    EXPECT_EQ(pressIn("txtPhone", Qt::Key_Up), "txtPostal");  // not back to the gender
    EXPECT_EQ(pressIn("txtPostal", Qt::Key_Up), "txtCountry");
    EXPECT_EQ(pressIn("txtPostal", Qt::Key_Down), "cboBirthMonth");
    EXPECT_EQ(pressIn("txtCity", Qt::Key_Down), "txtProv");
    EXPECT_EQ(pressIn("txtLast", Qt::Key_Up), "txtFirst");
    EXPECT_EQ(pressIn("txtFirst", Qt::Key_Up), "txtFirst");  // nowhere before the first
    // Shift, Control and the keypad flag do not change the move: Shift+Return still goes forward,
    // and Ctrl+Down and keypad Enter act as plain Down and Return.
    EXPECT_EQ(pressIn("txtFirst", Qt::Key_Return, Qt::ShiftModifier), "txtLast");
    EXPECT_EQ(pressIn("txtMobile", Qt::Key_Down, Qt::ControlModifier), "txtBus");
    EXPECT_EQ(pressIn("txtBus", Qt::Key_Enter, Qt::KeypadModifier), "txtEmail");
}

TEST_F(KeysTest, NotesTakeEnterAndTabLeavesThem) {
    openEditor();
    option(6);
    auto* notes = page().ctl<QPlainTextEdit>("txtNotes");
    userInput::type(notes, "one");
    // With no control named, the key goes to the focused one, here the notes, so Return becomes a
    // line break and the focus stays.
    userInput::press(Qt::Key_Return);
    userInput::type(notes, "two");
    EXPECT_EQ(notes->toPlainText(), "one\ntwo");
    EXPECT_EQ(focused(), "txtNotes");
    EXPECT_EQ(pressIn("txtNotes", Qt::Key_Tab), "cboSex");
}

TEST_F(KeysTest, TabFollowsTheTabPositions) {
    openEditor();
    option(6);  // the photo buttons take the focus only while adding or editing
    userInput::focus(page().ctl<QWidget>("txtEmail"));
    QStringList walk;
    // After txtEmail the tab order leaves the on-screen order and ends on cmdAddPic, which takes
    // the focus because option 6 has started an add.
    for (int i = 0; i < 7; ++i) walk << pressIn(focused(), Qt::Key_Tab);
    EXPECT_EQ(walk, (QStringList{"txtNotes", "cboSex", "cboBirthMonth", "cboBirthYear", "cboBirthDate", "cboStreet",
                                 "cmdAddPic"}));  // the disabled moves are skipped
    // Once the add is given up, Tab from cboStreet reaches the navigation buttons instead of the
    // photo button.
    option(1);
    userInput::focus(page().ctl<QWidget>("cboStreet"));
    walk.clear();
    for (int i = 0; i < 4; ++i) walk << pressIn(focused(), Qt::Key_Tab);
    EXPECT_EQ(walk, (QStringList{"cmdPrevious", "cmdFirst", "cmdNext", "cmdLast"}));
}

TEST_F(KeysTest, NameAndAddressBoxesStopAtThirtyCharacters) {
    openEditor();
    option(6);
    // Forty characters exceed the thirty-character limit, so the first eight boxes keep 30 while
    // the other five keep all 40.
    const QString forty = QString(40, 'x');
    for (const char* name :
         {"txtFirst", "txtLast", "txtStreet", "txtSecondAddress", "txtCity", "txtProv", "txtCountry", "txtPostal"}) {
        userInput::type(page().ctl<QWidget>(name), forty);
        EXPECT_EQ(text(name).size(), 30) << name;
    }
    for (const char* name : {"txtPhone", "txtMobile", "txtBus", "txtEmail", "txtNotes"}) {
        userInput::type(page().ctl<QWidget>(name), forty);
        EXPECT_EQ(text(name).size(), 40) << name;
    }

    // At 30: Backspace and Delete shorten, letters and Ctrl+V are refused.
    auto* city = page().ctl<QLineEdit>("txtCity");
    // The clipboard is filled before the paste; with the box already at 30 the paste is refused
    // whole, not cut down.
    QApplication::clipboard()->setText("pasted");
    userInput::press(city, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(city->text(), QString(30, 'x'));
    userInput::press(Qt::Key_Backspace);
    EXPECT_EQ(city->text().size(), 29);
    // At 29 only the "y" goes in: "z" is refused once the box holds 30 again.
    userInput::type(city, "yz");
    EXPECT_EQ(city->text(), QString(29, 'x') + "y");
    userInput::press(Qt::Key_Home);
    // Home then Delete removes the first x, leaving 28 x and the y.
    userInput::press(Qt::Key_Delete);
    EXPECT_EQ(city->text(), QString(28, 'x') + "y");
    // Below 30 a paste goes in whole: the check at Finish refuses the length.
    userInput::press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(city->text().size(), 35);
}

TEST_F(KeysTest, BirthdayPickersAreOnlyPickedFromOrShortened) {
    addPerson("A", "Adams", {{"BirthMonth", "March"}, {"BirthYear", "1980"}});
    openEditor();
    auto* month = page().ctl<QWidget>("cboBirthMonth");
    // While viewing, neither typing nor Backspace changes the picker.
    userInput::type(month, "May");
    userInput::press(Qt::Key_Backspace);
    EXPECT_EQ(text("cboBirthMonth"), "March");  // locked while viewing

    // Editing still refuses typed text, but End then Backspace shortens March to Marc, and 1980 to
    // 198 with the typed 5 refused.
    option(7);
    userInput::type(month, "May");
    EXPECT_EQ(text("cboBirthMonth"), "March");
    userInput::press(month, Qt::Key_End);
    userInput::press(Qt::Key_Backspace);
    EXPECT_EQ(text("cboBirthMonth"), "Marc");
    auto* year = page().ctl<QWidget>("cboBirthYear");
    userInput::press(year, Qt::Key_End);
    userInput::press(Qt::Key_Backspace);
    userInput::type(year, "5");
    EXPECT_EQ(text("cboBirthYear"), "198");
    // Return moves on to cboSex and leaves the shortened year as it is.
    EXPECT_EQ(pressIn("cboBirthYear", Qt::Key_Return), "cboSex");
    EXPECT_EQ(text("cboBirthYear"), "198");
}

// ---------------------------------------------------------------- layout and hover

TEST_F(KeysTest, ResizingKeepsTheComboBoxesHeight) {
    openEditor();
    const int height = page().ctl<QWidget>("cboSex")->height();
    // Doubling the page leaves the gender picker's height unchanged while the text boxes grow past
    // it; the picker's width follows fraGender.
    page().resize(page().width() * 2, page().height() * 2);
    EXPECT_EQ(page().ctl<QWidget>("cboSex")->height(), height);
    EXPECT_EQ(page().ctl<QWidget>("cboSex")->width(), page().ctl<QWidget>("fraGender")->width());
    EXPECT_GT(page().ctl<QWidget>("txtCity")->height(), height);
}

TEST_F(KeysTest, DisabledOptionsDoNotLightUp) {
    openEditor();
    option(6);
    // Option 3 is disabled during the add started above, so hovering leaves its colour at 0, while
    // option 0 lights up.
    auto* search = page().ctl<platform::Label>("lblOptions", 3);
    moveMouseOver(search);
    EXPECT_EQ(search->foreColor(), 0u);
    auto* finish = page().ctl<platform::Label>("lblOptions", 0);
    moveMouseOver(finish);
    EXPECT_EQ(finish->foreColor(), 0x418CD1u);
}

// ---------------------------------------------------------------- closing

TEST_F(KeysTest, ClosingRebuildsTheStatisticsFromWhatWasSaved) {
    const qint64 ann = addPerson("Ann", "Lee", {{"BirthMonth", "May"}, {"BirthYear", "1950"}});
    const qint64 bob = addPerson("Bob", "Lee", {{"Gender", "Male"}});
    folder.open()->exec("INSERT INTO Ann (Spouse1ID, Spouse2ID, AnnMonth) VALUES (?, ?, 'June')", {ann, bob});
    openEditor();

    option(6);
    type("txtFirst", "Cy");
    type("txtLast", "Moss");
    pick("cboSex", "Male");
    pick("cboBirthMonth", "March");
    pick("cboBirthYear", "1980");
    // Option 0 finishes the add; the two queued answers then serve the delete's question and the
    // message after it, which is why two texts are expected.
    option(0);
    press("cmdFirst");
    dlg::answer(platform::dialogs::Answer::Yes);
    dlg::answer(platform::dialogs::Answer::OK);
    option(8);
    EXPECT_EQ(dlg::texts().size(), 2);
    // Option 2 closes the page; the totals below show only what was saved: Cy's March and 1980
    // count, while Ann's May, her 1950 age group and the couple's June count nothing after the
    // delete.
    option(2);
    modConvert::CountStatistics();  // as the charts count them when they open

    const auto total = [this](const char* table, const char* key, const char* value) {
        return scalar(QStringLiteral("SELECT Total FROM %1 WHERE %2 = ?").arg(table, key), {value}).toInt();
    };
    EXPECT_EQ(total("TotalBirthdays", "Month", "Mar"), 1);
    EXPECT_EQ(total("TotalBirthdays", "Month", "May"), 0);
    // 2026 minus 1980 is 46, which falls in the 40-49 group.
    EXPECT_EQ(total("TotalAge", "Age", "40-49"), 1);  // born 1980, the clock in 2026
    EXPECT_EQ(total("TotalAge", "Age", "70-79"), 0);
    EXPECT_EQ(total("TotalAnn", "Month", "Jun"), 0);
    EXPECT_EQ(scalar("SELECT sum(Total) FROM TotalAge").toInt(), 1);
}

}  // namespace
