// The event editor: adding, changing and deleting a day's events with their
// checks and messages, the rows they leave in the database and the day's list
// on the calendar page.

#include "calendarTest.h"

#include "platform/widgets/notesBox.h"
#include "userInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

using platform::Label;

namespace {

// These are compared word for word with the texts of the message dialogs, so any change to the
// editor's wording must be made here too.
const QString kTooLong = "For proper display, you cannot enter more than 12 letters and spaces";
const QString kBadTime = "Sorry, but you have not formatted the time properly";

// In these helpers, lblOptions picks a panel of the editor: 0 add, 1 delete, 2 edit, and 3 closes
// the window. lblData is the panel's action: 0 Add, 1 Delete, 2 Apply, and 5 closes the add panel.
class EditorTest : public CalendarTest {
protected:
    static void editorOption(FrmCalEdit& e, int i) { userInput::click(e.ctl<Label>("lblOptions", i)); }
    static void action(FrmCalEdit& e, int i) { userInput::click(e.ctl<Label>("lblData", i)); }
    static void chooseLine(FrmCalEdit& e, const QString& list, int row) {
        auto* box = e.ctl<platform::ListBox>(list);
        userInput::clickRow(box, box->model()->index(row, 0));
    }
    static QStringList entries(FrmCalEdit& e, const QString& list) {
        QStringList out;
        auto* box = e.ctl<platform::ListBox>(list);
        for (int i = 0; i < box->ListCount(); ++i) out << box->List(i);
        return out;
    }
    // Selects all of a box's text and deletes it, then types text key by key.
    static void retype(QWidget* box, const QString& text) {
        // Emptying the box first makes the typed text replace what was there rather than add to
        // it. Typing key by key lets the twelve-character limit act on each key.
        userInput::press(box, Qt::Key_A, Qt::ControlModifier);
        userInput::press(Qt::Key_Delete);
        userInput::type(box, text);
    }
    // Selects all of a box's text and pastes text over it.
    static void pasteOver(QWidget* box, const QString& text) {
        // Pasting over an emptied box gets past the per-key limit, so the length check of Add or
        // Apply is what sees a long name.
        QApplication::clipboard()->setText(text);
        userInput::press(box, Qt::Key_A, Qt::ControlModifier);
        userInput::press(Qt::Key_Delete);
        userInput::press(Qt::Key_V, Qt::ControlModifier);
    }
    // Names of more than twelve characters cannot be typed: they are pasted.
    static void enterName(QWidget* box, const QString& name) {
        // A name of thirteen characters or more could never reach the checks by typing alone.
        if (name.size() > 12)
            pasteOver(box, name);
        else
            retype(box, name);
    }
    static QComboBox* nameBox(FrmCalEdit& e) { return e.ctl<QComboBox>("cboReminders"); }
    // Name, time and notes are always set, even when empty, so nothing left from an earlier add is
    // stored by mistake.
    static void add(FrmCalEdit& e, const QString& name, const QString& time, const QString& notes = {}) {
        enterName(nameBox(e), name);
        retype(e.ctl<QLineEdit>("txtAddTime"), time);
        retype(e.ctl<platform::NotesBox>("txtNotes"), notes);
        action(e, 0);
    }
    static QString title(FrmCalEdit& e) { return e.ctl<Label>("lblDate")->text(); }
};

TEST_F(EditorTest, OpensOnTheClickedDayWithNoPanel) {
    openCalendar();
    inEditor(5, [&](FrmCalEdit& e) {
        EXPECT_EQ(e.windowTitle(), "Add or edit events for calendar");
        EXPECT_EQ(title(e), "December 5, 2026");
        EXPECT_EQ(gSelectedDate, QDate(2026, 12, 5));
        // The cell index is day + gFirstWeekday - 2. For example, if the month's first weekday is
        // 3, day 5 is cell 6.
        EXPECT_EQ(gDayCellIndex, cellOf(5));
        for (const char* panel : {"fraAdd", "fraDelete", "fraEdit"}) EXPECT_TRUE(e.ctl<QWidget>(panel)->isHidden());
        editorOption(e, 0);
        EXPECT_EQ(title(e), "Add an event for December 5, 2026");
        EXPECT_EQ(e.ctl<QComboBox>("cboReminders")->currentText(), "Family visit") << "the 21st preset";
        // Action 5 closes the add panel and brings back the plain date title.
        action(e, 5);
        EXPECT_TRUE(e.ctl<QWidget>("fraAdd")->isHidden());
        EXPECT_EQ(title(e), "December 5, 2026");
    });
}

TEST_F(EditorTest, AddStoresTheRowAndTheDayListFollowsInTimeOrder) {
    addEvent(QDate(2026, 12, 5), "Breakfast", "08:00:00");
    openCalendar();
    inEditor(5, [&](FrmCalEdit& e) {
        // Three ticks use up the timer cycle started when the editor opened, so the enabled check
        // after the add proves the add itself starts the timer again.
        for (int i = 0; i < 3; ++i) e.tmrTimer->fire();  // the first cycle from opening runs out
        EXPECT_FALSE(e.tmrTimer->enabled());
        editorOption(e, 0);
        add(e, "Dentist", "5:15pm", "Bring the card");
        EXPECT_TRUE(e.tmrTimer->enabled());
        EXPECT_TRUE(dlg::texts().isEmpty());
        EXPECT_FALSE(e.ctl<QWidget>("lblDone3")->isHidden());
        EXPECT_TRUE(e.ctl<QComboBox>("cboReminders")->currentText().isEmpty());
        EXPECT_TRUE(e.ctl<QLineEdit>("txtAddTime")->text().isEmpty());
        EXPECT_TRUE(e.ctl<platform::NotesBox>("txtNotes")->text().isEmpty());
        EXPECT_FALSE(e.ctl<QWidget>("fraAdd")->isHidden()) << "the panel stays open for the next event";
        // Adding with an empty time stores the event with no time.
        add(e, "Lunch", "");
        // The mark goes at the second tick after the last action.
        e.tmrTimer->fire();
        EXPECT_FALSE(e.ctl<QWidget>("lblDone3")->isHidden());
        e.tmrTimer->fire();
        EXPECT_TRUE(e.ctl<QWidget>("lblDone3")->isHidden());
        EXPECT_FALSE(e.tmrTimer->enabled());
    });
    // The untimed event comes first, then the others in time order. Each line is a blank, the
    // name, a blank and the compact time.
    EXPECT_EQ(dayLines(5), QStringList({" Lunch ", " Breakfast 8:00am", " Dentist 5:15pm"}));
    const auto stored = rows("Month, Date, Event, Time, Notes");
    ASSERT_EQ(stored.size(), 3);
    // "5:15pm" is stored as the 24-hour "17:15:00". The month is stored by name and the date in
    // ISO form.
    EXPECT_EQ(stored[1], QVariantList({"December", "2026-12-05", "Dentist", "17:15:00", "Bring the card"}));
    EXPECT_EQ(stored[2][3], QVariant()) << "no time is Null";
    EXPECT_EQ(stored[2][4], QVariant()) << "no notes are Null";
}

// Accepted forms include am or pm with or without a blank, in either case, and 24-hour times;
// "12:00am" is midnight. Refused forms include hours or minutes out of range, pm after an hour
// above 12, words, and a bare hour.
TEST_F(EditorTest, TimesAcceptedAndRefused) {
    openCalendar();
    const struct {
        const char* typed;
        const char* stored;  // nullptr: refused
    } cases[] = {{"5:15pm", "17:15:00"}, {"5:15 pm", "17:15:00"}, {"17:15", "17:15:00"},
                 {"12:00am", "00:00:00"}, {"12:30 PM", "12:30:00"}, {"25:99", nullptr},
                 {"13:00pm", nullptr},   {"soon", nullptr},        {"7", nullptr}};
    inEditor(6, [&](FrmCalEdit& e) {
        editorOption(e, 0);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            dlg::clear();
            // The row count is taken before each try, so a refusal can be shown to store nothing.
            const int before = int(rows().size());
            add(e, "Check", c.typed, "kept");
            if (c.stored) {
                EXPECT_TRUE(dlg::texts().isEmpty());
                // Rows come in ID order, so the last row is the one just added.
                EXPECT_EQ(rows("Time").last().first(), QString(c.stored));
            } else {
                EXPECT_EQ(dlg::texts(), QStringList{kBadTime});
                EXPECT_EQ(rows().size(), before) << "nothing stored";
                EXPECT_EQ(e.ctl<QComboBox>("cboReminders")->currentText(), "Check") << "the boxes keep their text";
                EXPECT_EQ(e.ctl<QLineEdit>("txtAddTime")->text(), c.typed);
                EXPECT_EQ(e.ctl<platform::NotesBox>("txtNotes")->text(), "kept");
            }
        }
    });
    // Five of the cases are accepted, so five lines are left on day 6.
    EXPECT_EQ(dayLines(6).size(), 5);
}

TEST_F(EditorTest, NameChecksInOrder) {
    openCalendar();
    inEditor(7, [&](FrmCalEdit& e) {
        editorOption(e, 0);
        const struct {
            QString name;
            QString message;
        } refused[] = {{"", "You have not entered an event"},
                       {"   ", "You have not entered an event"},
                       {"             ", "You have not entered an event"},  // 13 blanks: blank first
                       {"Thirteen char", kTooLong}};
        for (const auto& r : refused) {
            dlg::clear();
            add(e, r.name, "25:99");  // the time is not looked at
            EXPECT_EQ(dlg::texts(), QStringList{r.message}) << r.name.toStdString();
            EXPECT_EQ(nameBox(e)->currentText(), r.name) << "the box keeps its text";
            // After a refused name, the keyboard focus goes back to the name box.
            EXPECT_EQ(QApplication::focusWidget(), nameBox(e));
        }
        // Twelve characters with blanks kept.
        dlg::clear();
        // A leading blank counts toward the twelve and is stored as it stands.
        add(e, " Twelve char", "");
        EXPECT_TRUE(dlg::texts().isEmpty());
    });
    // None of the refused names left a row.
    EXPECT_EQ(rows("Event"), QList<QVariantList>{{" Twelve char"}});
}

// The name box is typed into through the combo box, which holds the keyboard
// focus: a typed name is stored as typed, never completed from the presets,
// and a preset can still be picked from the list.
// The add panel comes with a preset chosen: Add takes it as it comes, and
// every other preset the program delivers is taken too.
TEST_F(EditorTest, EveryDeliveredPresetIsAddedAsItComes) {
    openCalendar();
    QStringList presets;
    inEditor(9, [&](FrmCalEdit& e) {
        editorOption(e, 0);
        // The preset is read before Add, because a successful Add empties the name box.
        const QString preselected = nameBox(e)->currentText();
        action(e, 0);
        EXPECT_EQ(dlg::texts(), QStringList());
        EXPECT_EQ(rows("Event"), QList<QVariantList>{{preselected}});
        // Each entry is chosen through the list by index and added, so the loop stores one row per
        // delivered preset.
        for (int i = 0; i < nameBox(e)->count(); ++i) {
            userInput::choose(nameBox(e), i);
            presets << nameBox(e)->currentText();
            action(e, 0);
        }
        EXPECT_EQ(dlg::texts(), QStringList());
    });
    // There are at least 21 entries, since the preselected preset is the 21st.
    EXPECT_GE(presets.size(), 21);
    // The extra row is the one added first, with the preselected name.
    EXPECT_EQ(rows("Event").size(), presets.size() + 1);
}

TEST_F(EditorTest, TypedNamesAreStoredAsTypedAndPresetsCanBePicked) {
    openCalendar();
    inEditor(12, [&](FrmCalEdit& e) {
        editorOption(e, 0);
        // "Car" is the start of the preset "Car service", yet it is stored as typed, with no
        // completion.
        for (const char* typed : {"Car", "Gam", "game", "Dentist"}) {
            retype(nameBox(e), typed);
            EXPECT_EQ(nameBox(e)->currentText(), typed);
            action(e, 0);
        }
        retype(nameBox(e), "gym");  // a preset but for its case
        // Return does not swap the typed text for the preset that differs only in case.
        userInput::press(Qt::Key_Return);
        EXPECT_EQ(nameBox(e)->currentText(), "gym");
        action(e, 0);
        EXPECT_TRUE(dlg::texts().isEmpty());

        // F4 opens the combo box's popup list.
        userInput::press(nameBox(e), Qt::Key_F4);  // opens the list
        QAbstractItemView* list = nameBox(e)->view();
        ASSERT_TRUE(list->isVisible());
        // The row is scrolled into view before the click, so its rectangle lies inside the
        // viewport.
        const QModelIndex carService = list->model()->index(nameBox(e)->findText("Car service"), 0);
        list->scrollTo(carService);
        userInput::click(list->viewport(), list->visualRect(carService).center());
        EXPECT_EQ(nameBox(e)->currentText(), "Car service");
        action(e, 0);
    });
    EXPECT_EQ(rows("Event"),
              (QList<QVariantList>{{"Car"}, {"Gam"}, {"game"}, {"Dentist"}, {"gym"}, {"Car service"}}));
}

TEST_F(EditorTest, TypingStopsAtTwelveCharactersInTheAddPanel) {
    openCalendar();
    inEditor(7, [&](FrmCalEdit& e) {
        editorOption(e, 0);
        retype(nameBox(e), "ABCDEFGHIJKLMN");
        // Of fourteen typed keys, only the first twelve go in.
        EXPECT_EQ(nameBox(e)->currentText(), "ABCDEFGHIJKL");
        QApplication::clipboard()->setText("more");
        userInput::press(Qt::Key_V, Qt::ControlModifier);  // nor does a paste go in at twelve
        EXPECT_EQ(nameBox(e)->currentText(), "ABCDEFGHIJKL");
        userInput::compose(QString::fromUtf8("é"));  // nor a composed character
        EXPECT_EQ(nameBox(e)->currentText(), "ABCDEFGHIJKL");
        // Backspace frees one place, so of "Zy" only the Z goes in.
        userInput::press(Qt::Key_Backspace);
        EXPECT_EQ(nameBox(e)->currentText(), "ABCDEFGHIJK");
        userInput::type(nameBox(e), "Zy");
        EXPECT_EQ(nameBox(e)->currentText(), "ABCDEFGHIJKZ");
        action(e, 0);
        EXPECT_TRUE(dlg::texts().isEmpty());
    });
    EXPECT_EQ(rows("Event"), QList<QVariantList>{{"ABCDEFGHIJKZ"}});
}

// The limit counts what a key leaves: typing over a selection replaces it,
// a preset included.
TEST_F(EditorTest, TypingOverASelectionReplacesItUpToTwelveCharacters) {
    addEvent(QDate(2026, 12, 14), "Twelve chars", "09:00:00");
    openCalendar();
    inEditor(14, [&](FrmCalEdit& e) {
        editorOption(e, 0);
        // Select-all followed by typing replaces the preset whole, since the limit counts what is
        // left after the key.
        ASSERT_EQ(nameBox(e)->currentText(), "Family visit");
        userInput::press(nameBox(e), Qt::Key_A, Qt::ControlModifier);
        userInput::type(nameBox(e), "Gym");
        EXPECT_EQ(nameBox(e)->currentText(), "Gym");

        editorOption(e, 2);
        chooseLine(e, "lstChanges", 0);
        auto* name = e.ctl<QLineEdit>("txtEvent");
        ASSERT_EQ(name->text(), "Twelve chars");
        // End then two Shift+Left select "rs", leaving "Twelve cha" (10 characters). X and Y bring
        // it to twelve, and Z is refused, giving "Twelve chaXY".
        userInput::press(name, Qt::Key_End);
        userInput::press(Qt::Key_Left, Qt::ShiftModifier);
        userInput::press(Qt::Key_Left, Qt::ShiftModifier);
        userInput::type(name, "XYZ");
        EXPECT_EQ(name->text(), "Twelve chaXY") << "the selection goes, and typing stops again at twelve";
    });
}

TEST_F(EditorTest, TypingStopsAtTwelveCharactersInTheEditPanelAndApplyTakesTwelve) {
    addEvent(QDate(2026, 12, 14), "Short", "09:00:00");
    openCalendar();
    inEditor(14, [&](FrmCalEdit& e) {
        editorOption(e, 2);
        chooseLine(e, "lstChanges", 0);
        auto* name = e.ctl<QLineEdit>("txtEvent");
        // Only the first twelve of the typed characters reach the edit panel's name box.
        retype(name, "Twelve chars and more");
        EXPECT_EQ(name->text(), "Twelve chars");
        userInput::compose(QString::fromUtf8("é"));
        EXPECT_EQ(name->text(), "Twelve chars");
        // Backspace leaves eleven, so of "S!" only S goes in.
        userInput::press(Qt::Key_Backspace);
        userInput::type(name, "S!");
        EXPECT_EQ(name->text(), "Twelve charS");

        // A thirteen-character paste over an emptied box does go in, so Apply's length check
        // refuses it and puts the focus back on the name.
        pasteOver(name, "Thirteen char");
        action(e, 2);
        EXPECT_EQ(dlg::texts(), QStringList{kTooLong});
        EXPECT_EQ(QApplication::focusWidget(), name);

        dlg::clear();
        // The same twelve characters retyped pass Apply.
        retype(name, "Twelve charS");
        action(e, 2);
        EXPECT_TRUE(dlg::texts().isEmpty());
        EXPECT_FALSE(e.ctl<QWidget>("lblDone")->isHidden());
    });
    EXPECT_EQ(rows("Event, Time"), QList<QVariantList>{QVariantList({"Twelve charS", "09:00:00"})});
    EXPECT_EQ(dayLines(14), QStringList{" Twelve charS 9:00am"});
}

// Neither a Ctrl+click on the chosen event nor a press below the events
// unchooses it: the boxes go on showing it, and Apply changes it. The
// day's lists on the calendar keep their chosen line the same way.
TEST_F(EditorTest, TheChosenEventStaysChosenAndApplyChangesIt) {
    addEvent(QDate(2026, 12, 15), "Dentist", "09:00:00");
    addEvent(QDate(2026, 12, 15), "Lunch", "12:30:00");
    openCalendar();
    inEditor(15, [&](FrmCalEdit& e) {
        editorOption(e, 2);
        auto* list = e.ctl<platform::ListBox>("lstChanges");
        chooseLine(e, "lstChanges", 1);
        ASSERT_EQ(e.ctl<QLineEdit>("txtEvent")->text(), "Lunch");
        const QPoint chosen = userInput::rowPoint(list, list->model()->index(1, 0));
        // The Ctrl+click is sent to the window at the row's point mapped into window coordinates.
        userInput::clickAt(e.window(), list->viewport()->mapTo(e.window(), chosen), Qt::ControlModifier);
        // This point lies 10 pixels below the second row, and the assertion makes sure it hits no
        // row.
        const QPoint below(chosen.x(), list->visualRect(list->model()->index(1, 0)).bottom() + 10);
        ASSERT_FALSE(list->indexAt(below).isValid());
        userInput::click(list->viewport(), below);
        EXPECT_EQ(list->ListIndex(), 1);
        retype(e.ctl<QLineEdit>("txtTime"), "1:15pm");
        action(e, 2);
        EXPECT_TRUE(dlg::texts().isEmpty());
        EXPECT_FALSE(e.ctl<QWidget>("lblDone")->isHidden());
    });
    // The new time 1:15pm keeps Lunch after Dentist at 9:00am.
    EXPECT_EQ(dayLines(15), QStringList({" Dentist 9:00am", " Lunch 1:15pm"}));

    clickLine(15, 0);
    platform::ListBox* day = page().dayList(cellOf(15));
    // On the calendar page, the same check is made 5 pixels below the last of the day's two lines.
    const QPoint below(5, day->visualRect(day->model()->index(1, 0)).bottom() + 5);
    ASSERT_LT(below.y(), day->viewport()->height()) << "a strip below the day's two lines";
    userInput::click(day->viewport(), below);
    EXPECT_EQ(day->ListIndex(), 0);
}

// The two "Same" rows share a name and a time and differ only in their notes, so the notes show
// which row a list line stands for.
TEST_F(EditorTest, EditLoadsTheChosenEventAndApplyResorts) {
    const QDate day(2026, 12, 8);
    const qint64 first = addEvent(day, "Same", "10:00:00", "first");
    const qint64 second = addEvent(day, "Same", "10:00:00", "second");
    addEvent(day, "Early", "08:00:00");
    openCalendar();
    inEditor(8, [&](FrmCalEdit& e) {
        editorOption(e, 2);
        EXPECT_EQ(title(e), "Edit an event for December 8, 2026");
        // The edit list shows names only, in time order: Early at 8:00 comes before both 10:00
        // rows.
        EXPECT_EQ(entries(e, "lstChanges"), QStringList({"Early", "Same", "Same"}));
        EXPECT_TRUE((e.ctl<platform::ListBox>("lstChanges")->ListIndex() < 0));

        // Apply with nothing chosen does nothing.
        retype(e.ctl<QLineEdit>("txtEvent"), "Nothing");
        action(e, 2);
        EXPECT_TRUE(dlg::texts().isEmpty());

        chooseLine(e, "lstChanges", 2);
        EXPECT_EQ(e.ctl<QLineEdit>("txtEvent")->text(), "Same");
        // The time box is filled with the spaced form of the stored time.
        EXPECT_EQ(e.ctl<QLineEdit>("txtTime")->text(), "10:00 am");
        EXPECT_EQ(e.ctl<platform::NotesBox>("txtNotesEdit")->text(), "second");

        retype(e.ctl<QLineEdit>("txtEvent"), "Moved");
        retype(e.ctl<QLineEdit>("txtTime"), "7:00 am");
        retype(e.ctl<platform::NotesBox>("txtNotesEdit"), "");
        action(e, 2);
        EXPECT_TRUE(dlg::texts().isEmpty());
        EXPECT_FALSE(e.ctl<QWidget>("lblDone")->isHidden());
        // At 7:00, Moved sorts first. After Apply, the choice is cleared and the name box emptied.
        EXPECT_EQ(entries(e, "lstChanges"), QStringList({"Moved", "Early", "Same"}));
        EXPECT_TRUE((e.ctl<platform::ListBox>("lstChanges")->ListIndex() < 0));
        EXPECT_TRUE(e.ctl<QLineEdit>("txtEvent")->text().isEmpty());

        // The checks of Apply, in order.
        chooseLine(e, "lstChanges", 2);
        // The blank check comes before the length check. The thirteen-character name is pasted
        // through enterName.
        for (const auto& [name, message] : {std::pair<QString, QString>{"  ", "The event field cannot be blank"},
                                            {"Way too long!", kTooLong}}) {
            dlg::clear();
            enterName(e.ctl<QLineEdit>("txtEvent"), name);
            action(e, 2);
            EXPECT_EQ(dlg::texts(), QStringList{message});
        }
        dlg::clear();
        retype(e.ctl<QLineEdit>("txtEvent"), "Same");
        // With the name now valid, the time is checked and refused.
        retype(e.ctl<QLineEdit>("txtTime"), "25:99");
        action(e, 2);
        EXPECT_EQ(dlg::texts(), QStringList{kBadTime});
    });
    EXPECT_EQ(dayLines(8), QStringList({" Moved 7:00am", " Early 8:00am", " Same 10:00am"}));
    const auto stored = folder.open()->rows("SELECT ID, Event, Time, Notes, Date, Month FROM Reminders ORDER BY ID");
    // The first row is unchanged even though it shares name and time with the edited one, so Apply
    // changes only the row chosen.
    EXPECT_EQ(stored[0], QVariantList({first, "Same", "10:00:00", "first", "2026-12-08", "December"}));
    // The emptied notes box is stored as Null.
    EXPECT_EQ(stored[1], QVariantList({second, "Moved", "07:00:00", QVariant(), "2026-12-08", "December"}));
}

TEST_F(EditorTest, DeleteRemovesTheChosenRowAmongEqualTimes) {
    const QDate day(2026, 12, 9);
    const qint64 a = addEvent(day, "Twin", "10:00:00", "a");
    addEvent(day, "Twin", "10:00:00", "b");
    const qint64 other = addEvent(day.addDays(1), "Other");
    openCalendar();
    inEditor(9, [&](FrmCalEdit& e) {
        editorOption(e, 1);
        EXPECT_EQ(title(e), "Delete an event for December 9, 2026");
        // Delete with no line chosen leaves all three rows.
        action(e, 1);  // nothing chosen
        EXPECT_EQ(rows().size(), 3);
        chooseLine(e, "lstDelete", 1);
        action(e, 1);
        EXPECT_TRUE(dlg::texts().isEmpty()) << "no confirmation";
        EXPECT_EQ(entries(e, "lstDelete"), QStringList{"Twin"});
        EXPECT_FALSE(e.ctl<QWidget>("lblDone2")->isHidden());
        // The calendar page's day list is updated while the editor is still open.
        EXPECT_EQ(dayLines(9), QStringList{" Twin 10:00am"});
        chooseLine(e, "lstDelete", 0);
        action(e, 1);
        EXPECT_TRUE(entries(e, "lstDelete").isEmpty());
    });
    // Once a day has no events, its list is hidden.
    EXPECT_TRUE(page().dayList(cellOf(9))->isHidden());
    EXPECT_EQ(rows("ID"), QList<QVariantList>{{other}});
    Q_UNUSED(a);
}

// Keys beyond 16 bits name their rows like any other.
TEST_F(EditorTest, WideKeysAreEditedShownAndDeleted) {
    // The key 5,000,000,000 is above 2^32 as well as 2^16, so any narrowing of the ID would name a
    // different row or none.
    folder.open()->exec("INSERT INTO Reminders (ID, Month, Date, Event, Time) VALUES (?, ?, ?, ?, ?)",
                        {qint64(5000000000), "December", "2026-12-11", "Wide", "08:00:00"});
    addEvent(QDate(2026, 12, 11), "Narrow", "09:00:00");
    openCalendar();
    // Clicking the event line on the page fills the notes box. Null notes read "No further
    // information available."
    clickLine(11, 0);
    EXPECT_EQ(page().notesBox()->toPlainText(), "Wide - 8:00 am. No further information available.");
    // The page keeps the chosen event's key at its full width.
    EXPECT_EQ(gEventIDs.first(), qint64(5000000000));
    inEditor(11, [&](FrmCalEdit& e) {
        editorOption(e, 2);
        chooseLine(e, "lstChanges", 0);
        retype(e.ctl<QLineEdit>("txtEvent"), "Wider");
        action(e, 2);
        editorOption(e, 1);
        chooseLine(e, "lstDelete", 1);
        action(e, 1);
    });
    // The wide key survives both the rename and the deletion of its neighbour.
    EXPECT_EQ(rows("ID, Event"), QList<QVariantList>{QVariantList({qint64(5000000000), "Wider"})});
    EXPECT_EQ(dayLines(11), QStringList{" Wider 8:00am"});
}

TEST_F(EditorTest, DeletingTheOnlyRowOfTheTableHidesTheList) {
    addEvent(QDate(2026, 12, 1), "Only");
    openCalendar();
    inEditor(1, [&](FrmCalEdit& e) {
        editorOption(e, 1);
        chooseLine(e, "lstDelete", 0);
        action(e, 1);
        EXPECT_TRUE(entries(e, "lstDelete").isEmpty());
    });
    // With the table empty, the day's list on the page is hidden.
    EXPECT_TRUE(page().dayList(cellOf(1))->isHidden());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(EditorTest, ReopeningTheAddPanelPresetsAgainAndEmptiesTheDetails) {
    openCalendar();
    inEditor(3, [&](FrmCalEdit& e) {
        editorOption(e, 0);
        retype(nameBox(e), "Mine");
        retype(e.ctl<QLineEdit>("txtAddTime"), "9am");
        retype(e.ctl<platform::NotesBox>("txtNotes"), "details");
        // After going to the edit panel and back, the preset is chosen again and the notes are
        // emptied, while the time box keeps "9am".
        editorOption(e, 2);
        editorOption(e, 0);
        EXPECT_EQ(e.ctl<QComboBox>("cboReminders")->currentText(), "Family visit");
        EXPECT_EQ(e.ctl<QLineEdit>("txtAddTime")->text(), "9am");
        EXPECT_TRUE(e.ctl<platform::NotesBox>("txtNotes")->text().isEmpty());
    });
}

TEST_F(EditorTest, PresetFileMissingOrShort) {
    // With no preset file, the name box is empty, but a typed name is still added.
    ASSERT_TRUE(QFile::remove(folder.file("reminders.txt")));
    openCalendar();
    inEditor(3, [&](FrmCalEdit& e) {
        EXPECT_EQ(e.ctl<QComboBox>("cboReminders")->count(), 0);
        editorOption(e, 0);
        add(e, "Typed", "");
        EXPECT_TRUE(dlg::texts().isEmpty());
    });
    // The file is rewritten while the page stays open. The next editor reads the three entries,
    // split at both the comma and the line breaks.
    QFile shortList(folder.file("reminders.txt"));
    ASSERT_TRUE(shortList.open(QIODevice::WriteOnly));
    shortList.write("One,Two\nThree\n");
    shortList.close();
    inEditor(3, [&](FrmCalEdit& e) {
        editorOption(e, 0);
        EXPECT_EQ(e.ctl<QComboBox>("cboReminders")->count(), 3);
        // With only three entries, nothing is chosen in advance.
        EXPECT_TRUE(e.ctl<QComboBox>("cboReminders")->currentText().isEmpty()) << "no preselection";
    });
    // Only "Typed" was stored; the second editor run adds nothing.
    EXPECT_EQ(dayLines(3), QStringList{" Typed "});
}

TEST_F(EditorTest, FailureThatIsNotTheTimeGivesTheGeneralMessage) {
    openCalendar();
    inEditor(4, [&](FrmCalEdit& e) {
        editorOption(e, 0);
        // Dropping the table makes the insert fail for a reason other than the time, so the
        // general message is shown, the done mark stays hidden and the name box keeps "Lost".
        folder.open()->exec("DROP TABLE Reminders");
        add(e, "Lost", "5:15pm");
        EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});
        EXPECT_TRUE(e.ctl<QWidget>("lblDone3")->isHidden());
        EXPECT_EQ(e.ctl<QComboBox>("cboReminders")->currentText(), "Lost");
    });
}

// A folder takes the database file's place while the editor is open: Add,
// Apply and Delete each say the file is not a database and that the change
// was not saved.
TEST_F(EditorTest, EachSaveOnAFileGoneSaysTheChangeWasNotSaved) {
    const QDate day(2026, 12, 6);
    addEvent(day, "Kept", "09:00:00");
    openCalendar();
    // The rows are taken before any save, so the final check proves that none of the three saves
    // changed the table.
    const QList<QVariantList> before = rows();
    const struct {
        const char* name;
        std::function<void(FrmCalEdit&)> open;
        std::function<void(FrmCalEdit&)> save;
    } saves[] = {
        {"Add", [](FrmCalEdit& e) { editorOption(e, 0); }, [](FrmCalEdit& e) { add(e, "Lost", "5:15pm"); }},
        {"Apply",
         [](FrmCalEdit& e) {
             editorOption(e, 2);
             chooseLine(e, "lstChanges", 0);
             retype(e.ctl<QLineEdit>("txtEvent"), "Moved");
         },
         [](FrmCalEdit& e) { action(e, 2); }},
        {"Delete",
         [](FrmCalEdit& e) {
             editorOption(e, 1);
             chooseLine(e, "lstDelete", 0);
         },
         [](FrmCalEdit& e) { action(e, 1); }},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.name);
        inEditor(6, [&](FrmCalEdit& e) {
            s.open(e);
            // The folder is put in place only after the panel has loaded its lines, so only the
            // save meets it.
            const FolderInPlaceOfDatabase folderInstead(folder.database());
            ASSERT_TRUE(folderInstead.applied());
            dlg::clear();
            s.save(e);
            EXPECT_EQ(dlg::texts(), QStringList{takenByAFolderMessage(folder.database())});
        });
    }
    EXPECT_EQ(rows(), before);
}

// The characters a text box lays out again for the changes made while this
// watches: Qt lays out again, whole, every block a change touches.
class LaidOutAgain {
public:
    // Watching through m_watch as the context object ends the connection when this watcher is
    // destroyed.
    explicit LaidOutAgain(QTextDocument* document) {
        QObject::connect(document, &QTextDocument::contentsChange, &m_watch, [this, document](int at, int, int added) {
            // Every block from the one holding the change's start through the one at start plus
            // added is counted whole. length() includes the block's separator.
            for (QTextBlock b = document->findBlock(at); b.isValid() && b.position() <= at + added; b = b.next())
                m_count += b.length();
        });
    }
    // Returns the count so far and starts again from zero.
    qint64 take() { return std::exchange(m_count, 0); }

private:
    QObject m_watch;
    qint64 m_count = 0;
};

// Keys typed at the end of a note with a long line, in either notes box of
// the editor, go at its end, each laying out a short stretch of the note
// again; the event saved keeps the note exactly as typed.
TEST_F(EditorTest, KeysAtTheEndOfALongNoteGoThereAndTheNoteIsSavedAsTyped) {
    const QDate day(2026, 12, 12);
    const QString note = "Gate code:\n" + QString("0123456789abcdefABCDEFxy").repeated(4'200);  // 100,811 characters
    const QString typed = " and more";
    addEvent(day, "Gate", "09:00:00", "old");
    openCalendar();
    const struct {
        const char* box;
        const char* event;
        std::function<void(FrmCalEdit&)> open;
        std::function<void(FrmCalEdit&)> save;
    } panels[] = {
        {"txtNotes", "Visit",
         [&](FrmCalEdit& e) {
             editorOption(e, 0);
             retype(nameBox(e), "Visit");
             // The long note is pasted in one step into the add panel's notes box.
             pasteOver(e.ctl<QWidget>("txtNotes"), note);
         },
         [](FrmCalEdit& e) { action(e, 0); }},
        {"txtNotesEdit", "Gate",
         [&](FrmCalEdit& e) {
             // For the edit panel, the note is written straight into the row before the panel
             // loads it.
             folder.open()->exec("UPDATE Reminders SET Notes = ? WHERE Event = 'Gate'", {note});
             editorOption(e, 2);
             chooseLine(e, "lstChanges", int(entries(e, "lstChanges").indexOf("Gate")));
         },
         [](FrmCalEdit& e) { action(e, 2); }},
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.box);
        inEditor(12, [&](FrmCalEdit& e) {
            p.open(e);
            // Pending events are handled before watching, so the laying out of the pasted or
            // loaded note is not counted against the keys.
            QApplication::processEvents();
            auto* box = e.ctl<QWidget>(p.box);
            LaidOutAgain laidOut(box->findChild<QTextDocument*>());
            // Ctrl+End puts the caret at the end of the note.
            userInput::press(box, Qt::Key_End, Qt::ControlModifier);
            qint64 most = 0;
            for (const QChar c : typed) {
                // Anything counted between keys is discarded, so each measure belongs to one key
                // only.
                laidOut.take();
                QTest::keyClicks(userInput::keyTarget(), QString(c));
                QApplication::processEvents();
                most = std::max(most, laidOut.take());
            }
            // It is the worst single key that is bounded, not the total over all nine keys.
            EXPECT_LE(most, 3 * platform::NotesBox::kLongestBlock) << "characters laid out again for a key";
            p.save(e);
            EXPECT_TRUE(dlg::texts().isEmpty());
        });
        const QVariant saved = folder.open()->scalar("SELECT Notes FROM Reminders WHERE Event = ?", {p.event});
        // The size is compared first and the strings only through ==, so a failure does not print
        // the hundred-thousand-character note.
        EXPECT_EQ(saved.toString().size(), note.size() + typed.size());
        EXPECT_TRUE(saved.toString() == note + typed) << "the note saved as typed";
    }
    // The two rows are the edited "Gate" and the added "Visit".
    EXPECT_EQ(rows("Event").size(), 2);
}

TEST_F(EditorTest, CloseWindowReleasesTheEditor) {
    openCalendar();
    bool closed = false;
    // The timer fires once the editor is open. It closes the window through option 3 and records
    // whether the form is gone; if the form is still there, it unloads it so that the click below
    // returns.
    QTimer::singleShot(0, [&] {
        userInput::click(platform::forms::ifLoaded<FrmCalEdit>()->ctl<Label>("lblOptions", 3));
        closed = !platform::forms::exists("frmCalEdit");
        if (!closed) platform::forms::unloadByName("frmCalEdit");
    });
    // This click opens the editor and returns only after the timer's steps have closed it.
    userInput::click(page().dayLabel(cellOf(2)));
    EXPECT_TRUE(closed);
}

}  // namespace
