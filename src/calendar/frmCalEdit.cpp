/*
 * A dialog for changing the events of the day the calendar page has selected. The first three
 * option labels each open a panel (add, delete, edit), and openPanel keeps only one shown; the
 * action buttons share the name lblData and their index picks what onAction does. Each action
 * opens a fresh connection through eventTable. The day's row IDs are kept in the shared gEventIDs
 * in the same order as the delete and edit lists, so a list position maps to a row ID. After each
 * write the page's day list is rebuilt and a Done mark shows until the timer hides it.
 */
#include "frmCalEdit.h"

#include "calendarTexts.h"
#include "eventTable.h"
#include "frmReminders.h"
#include "modCalVariables.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/lists.h"
#include "platform/widgets/notesBox.h"
#include "platform/widgets/twips.h"
#include "shared/listFiles.h"
#include "shared/modMouseMove.h"
#include "shared/modThemes.h"
#include "shared/modToolTips.h"
#include "shared/optionLabel.h"
#include "shared/program.h"
#include "shell/pictures.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

using platform::Frame;
using platform::Label;
using platform::moveTwips;
using platform::passOver;
using platform::dialogs::msgBox;

namespace {

// Enforced twice: eventFilter blocks keys at the limit, and addEvent and applyChanges refuse a
// longer name before storing it.
constexpr int kNameLimit = 12;
// Preset preselected when the add panel opens, only when the list holds at least 21 names.
constexpr int kPresetIndex = 20;
constexpr unsigned kHeading = 0x418CD1;
constexpr unsigned kDateColour = 0x800000;

const char* const kTooLong = "For proper display, you cannot enter more than 12 letters and spaces";
const char* const kBadTime = "Sorry, but you have not formatted the time properly";

// A name of only spaces counts as blank.
bool blank(const QString& s) { return s.trimmed().isEmpty(); }

// A key or an input method's text that puts text into a box: a printable
// character, a paste or a composed character. Backspace, the moves and the
// Ctrl shortcuts put none.
bool addsText(const QEvent& event) {
    if (event.type() == QEvent::InputMethod)
        return !static_cast<const QInputMethodEvent&>(event).commitString().isEmpty();
    if (event.type() != QEvent::KeyPress) return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    // Paste is tested before the Ctrl check because Ctrl+V carries the Ctrl modifier and would
    // otherwise pass as adding nothing.
    if (key.matches(QKeySequence::Paste)) return true;
    if (key.modifiers() & Qt::ControlModifier) return false;
    // Backspace, Enter and Tab carry control characters, which isPrint rejects.
    return !key.text().isEmpty() && key.text().at(0).isPrint();
}

std::optional<QString> notesOf(const platform::NotesBox* box) {
    const QString text = box->text();
    // An empty box stores Null rather than empty text; text of only spaces or line breaks is kept.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Null when the calendar page is not loaded; rebuildDayList then does nothing.
FrmReminders* calendarPage() { return platform::forms::ifLoaded<FrmReminders>(); }

// The editor's picture: a page of a wall calendar with a pencil.
QPixmap calendarPicture() {
    shell::Canvas canvas(96, 80);
    QPainter& p = canvas.painter();
    p.setPen(QPen(QColor(0xD1, 0x8C, 0x41), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6, 10, 70, 62), 4, 4);
    p.setBrush(QColor(0xD1, 0x8C, 0x41));
    p.drawRect(QRectF(6, 10, 70, 14));
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) p.drawRect(QRectF(12 + c * 12.5, 30 + r * 10, 8, 6));
    // The pencil is drawn in a frame moved to the page's lower right corner and turned 50 degrees
    // anticlockwise; its body runs along the turned x axis and the tip triangle points back past
    // the origin.
    p.translate(70, 66);
    p.rotate(-50);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF0, 0xC0, 0x30));
    p.drawRect(QRectF(0, -4, 34, 8));
    p.setBrush(QColor(0xF5, 0xDE, 0xB3));
    p.drawPolygon(QPolygonF({QPointF(0, -4), QPointF(-9, 0), QPointF(0, 4)}));
    return canvas.picture();
}

}  // namespace

FrmCalEdit::FrmCalEdit() : Form(FormName, Kind::Dialog, 6240, 7080) {
    setWindowTitle("Add or edit events for calendar");
    setBackColor(platform::kWhite);

    lblDate = make<Label>("lblDate", this);
    lblDate->setFontSpec("Arial", 12, true);
    lblDate->setForeColor(kDateColour);
    lblDate->setAlignment(Qt::AlignCenter);
    moveTwips(lblDate, 120, 120, 6000, 375);

    buildAddPanel();
    buildEditPanel();
    buildDeletePanel();
    buildOptions();

    // Ticks every 500 ms while enabled; onTimer counts the ticks.
    tmrTimer = new platform::Timer(this);
    addControl(tmrTimer, "tmrTimer");
    tmrTimer->setInterval(500);
    platform::on(tmrTimer, &platform::Timer::tick, this, [this] { onTimer(); });

    // Moving over the form's background clears the hover state of the options and the buttons.
    platform::on(this, &Form::mouseMoved, this, [this] {
        modMouseMove::OptionsReset(*this);
        modMouseMove::DataReset(*this);
    });
}

Label* FrmCalEdit::makeText(QWidget* parent, const QString& caption, int left, int top, int width) {
    auto* text = new Label(parent);
    text->setText(caption);
    text->setFontSpec("Arial", 8.25, true);
    moveTwips(text, left, top, width, 255);
    return text;
}

// The index names the control together with "lblData", as setTips looks it up, and picks the
// onAction case: 0 add, 1 delete, 2 apply, 3 to 5 close a panel.
Label* FrmCalEdit::makeButton(int index, const QString& caption, QWidget* parent, int left, int top, int width) {
    auto* button = make<Label>("lblData", parent, index);
    button->setText(caption);
    button->setFontSpec("Arial", 8.25, true);
    button->setBackColor(platform::kGold);
    button->setFrameShape(QFrame::Box);
    button->setAlignment(Qt::AlignCenter);
    button->setCursor(Qt::PointingHandCursor);
    moveTwips(button, left, top, width, 315);
    platform::on(button, &Label::clicked, this, [this, index] { onAction(index); });
    platform::on(button, &Label::mouseMoved, this, [this, index] { modMouseMove::DataMouseOver(*this, index); });
    return button;
}

// Starts hidden; showDone shows it and the timer hides it again.
Label* FrmCalEdit::makeDone(const QString& name, QWidget* parent, int left, int top) {
    auto* done = make<Label>(name, parent);
    done->setText("Done");
    done->setFontSpec("Arial", 8.25, true);
    done->setBackStyle(1);
    done->setBackColor(kHeading);
    done->setForeColor(platform::kWhite);
    done->setAlignment(Qt::AlignCenter);
    moveTwips(done, left, top, 735, 255);
    done->hide();
    return done;
}

// Panels start hidden and are shown through openPanel; moving over one clears the buttons' hover
// state.
Frame* FrmCalEdit::makePanel(const QString& name, int left, int top, int width, int height) {
    auto* panel = make<Frame>(name, this);
    panel->setBackColor(platform::kWhite);
    moveTwips(panel, left, top, width, height);
    panel->hide();
    platform::on(panel, &Frame::mouseMoved, this, [this] { modMouseMove::DataReset(*this); });
    return panel;
}

void FrmCalEdit::buildAddPanel() {
    fraAdd = makePanel("fraAdd", 240, 600, 5760, 3840);
    makeText(fraAdd, "Step 1. Select an event or type your own (limit 12 characters)", 120, 240, 5520);
    cboReminders = make<QComboBox>("cboReminders", fraAdd);
    cboReminders->setEditable(true);
    // NoInsert keeps a typed name out of the preset list; addEvent reads the name from the current
    // text.
    cboReminders->setInsertPolicy(QComboBox::NoInsert);
    cboReminders->setCompleter(nullptr);  // the name is stored as typed
    moveTwips(cboReminders, 120, 540, 2895, 315);
    // Both the combo box and its line edit get the filter; see eventFilter.
    cboReminders->installEventFilter(this);
    cboReminders->lineEdit()->installEventFilter(this);

    makeText(fraAdd, "Step 2. Add a time (optional)", 120, 1020, 2655);
    txtAddTime = make<QLineEdit>("txtAddTime", fraAdd);
    moveTwips(txtAddTime, 120, 1320, 1455, 285);
    makeText(fraAdd, "Format example: 5:15pm", 1680, 1335, 2415);

    makeText(fraAdd, "Step 3. Add further details for your event (optional)", 120, 1740, 5520);
    txtNotes = make<platform::NotesBox>("txtNotes", fraAdd);
    txtNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    moveTwips(txtNotes, 120, 2040, 5520, 1095);

    makeText(fraAdd, "Step 4.  ", 120, 3360, 735);
    makeButton(0, "Add to calendar", fraAdd, 840, 3300, 1695);
    makeButton(5, "Close", fraAdd, 4560, 3300, 1095);
    lblDone3 = makeDone("lblDone3", fraAdd, 2760, 3330);
}

void FrmCalEdit::buildDeletePanel() {
    fraDelete = makePanel("fraDelete", 720, 840, 4800, 3120);
    makeText(fraDelete, "Select an event to delete", 240, 240, 4320);
    lstDelete = make<platform::ListBox>("lstDelete", fraDelete);
    lstDelete->setCursor(Qt::PointingHandCursor);
    moveTwips(lstDelete, 240, 540, 4320, 1815);
    makeButton(1, "Delete", fraDelete, 240, 2580, 1095);
    makeButton(3, "Close", fraDelete, 3465, 2580, 1095);
    lblDone2 = makeDone("lblDone2", fraDelete, 1560, 2610);
}

void FrmCalEdit::buildEditPanel() {
    fraEdit = makePanel("fraEdit", 240, 600, 5760, 3840);
    makeText(fraEdit, "Step 1. Select an event to edit", 120, 240, 2655);
    lstChanges = make<platform::ListBox>("lstChanges", fraEdit);
    lstChanges->setCursor(Qt::PointingHandCursor);
    moveTwips(lstChanges, 120, 540, 2535, 1335);
    // Only a real selection loads a row; fillDay blocks signals while refilling, so a refill never
    // loads one.
    connect(lstChanges, &platform::ListBox::selectedRowChanged, this, [this](int row) {
        if (row >= 0) platform::guarded([&] { loadEventForEditing(row); });
    });

    makeText(fraEdit, "Step  2. Make your changes...", 2880, 240, 2760);
    makeText(fraEdit, "Event:", 2880, 600, 675);
    txtEvent = make<QLineEdit>("txtEvent", fraEdit);
    moveTwips(txtEvent, 3600, 540, 2040, 285);
    txtEvent->installEventFilter(this);
    makeText(fraEdit, "Time:", 2880, 960, 675);
    txtTime = make<QLineEdit>("txtTime", fraEdit);
    moveTwips(txtTime, 3600, 900, 1215, 285);
    makeText(fraEdit, "Format example: 5:15pm", 3600, 1230, 2040);
    makeText(fraEdit, "Details:", 120, 2040, 1095);
    txtNotesEdit = make<platform::NotesBox>("txtNotesEdit", fraEdit);
    txtNotesEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    moveTwips(txtNotesEdit, 120, 2340, 5520, 855);

    makeText(fraEdit, "Step  3. ", 120, 3360, 735);
    makeButton(2, "Apply", fraEdit, 840, 3300, 1095);
    makeButton(4, "Close", fraEdit, 4560, 3300, 1095);
    lblDone = makeDone("lblDone", fraEdit, 2160, 3330);
}

void FrmCalEdit::buildOptions() {
    fraOptions = make<Frame>("fraOptions", this);
    fraOptions->setBackColor(platform::kWhite);
    moveTwips(fraOptions, 240, 4680, 3495, 1335);
    platform::on(fraOptions, &Frame::mouseMoved, this, [this] { modMouseMove::OptionsColorReset(*this); });
    auto* heading = makeText(fraOptions, " Options", 0, 0, 3495);
    heading->setBackStyle(1);
    heading->setBackColor(kHeading);
    heading->setForeColor(platform::kWhite);
    const char* captions[3] = {"  Add a new event", "  Delete an existing event", "  Edit an existing event"};
    for (int i = 0; i < 3; ++i)
        shared::makeOptionLabel(*this, fraOptions, i, captions[i], 120, 360 + 300 * i, 3255, 3,
                                [this](int index) { onOption(index); });

    // Close window is option 3, placed on the form itself below the options frame and routed
    // through onOption like the others.
    Label* close = shared::makeOptionLabel(*this, this, 3, "Close window", 240, 6240, 1575, 3,
                                           [this](int index) { onOption(index); });
    shared::boxInGold(close);

    auto* picture = make<platform::Image>("Image1", this);
    picture->setStretch(true);
    picture->setPicture(calendarPicture());
    moveTwips(picture, 4200, 4680, 1440, 1200);
}

void FrmCalEdit::setTips() {
    const char* optionTips[4] = {"Add a new event to the calendar", "Delete an event on the calendar",
                                 "Edit an event on the calendar", "Close"};
    // Looks controls up by name and index, so lblOptions 0 to 3 and lblData 0 to 5 must all exist
    // when it runs.
    for (int i = 0; i < 4; ++i) ctl<Label>("lblOptions", i)->setToolTip(optionTips[i]);
    lstDelete->setToolTip("Click to select");
    lstChanges->setToolTip("Click to select");
    txtEvent->setToolTip("Edit event");
    txtTime->setToolTip("Edit time");
    txtNotesEdit->setToolTip("Edit details");
    txtAddTime->setToolTip("Add time");
    cboReminders->setToolTip("Click to select an event");
    txtNotes->setToolTip("Add details");
    const char* dataTips[6] = {"Add event to calendar", "Delete event from calendar", "Apply changes to calendar",
                               "Close panel",           "Close panel",                "Close panel"};
    for (int i = 0; i < 6; ++i) ctl<Label>("lblData", i)->setToolTip(dataTips[i]);
}

// ---------------------------------------------------------------- load

void FrmCalEdit::Load() {
    lblDate->setText(gDateText);
    // Without the file there are no presets; names can still be typed.
    passOver([this] { cboReminders->addItems(shared::readListFile(shared::programFile("reminders.txt"))); });
    // With no selection and empty text the name stays blank until the user picks or types one.
    cboReminders->setCurrentIndex(-1);
    cboReminders->setEditText(QString());
    passOver([this] { modToolTips::ApplyTipsOnLoad(*this); });
    passOver([] { modThemes::ApplyTheme(); });
    // Starting from 0, the first run needs three ticks and leaves m_ticks at 1, the count every
    // later showDone starts from.
    m_ticks = 0;
    tmrTimer->setEnabled(true);
}

// Typing stops at 12 characters, counted in what the key leaves: a key typed
// over a selection replaces it. Backspace still works. A longer name that
// arrives otherwise (pasted into a shorter one) is refused when it is stored.
// The keyboard's keys reach the name combo box itself, which hands them to its
// line edit directly; the line edit is watched too for keys sent to it.
bool FrmCalEdit::eventFilter(QObject* watched, QEvent* event) {
    if (addsText(*event) &&
        (watched == cboReminders || watched == cboReminders->lineEdit() || watched == txtEvent)) {
        const QLineEdit* box = watched == txtEvent ? txtEvent : cboReminders->lineEdit();
        // Counts what stays after the key replaces the selection: 12 characters with 3 selected
        // leave 9, so the key passes; 12 with nothing selected are blocked by returning true.
        if (box->text().size() - box->selectedText().size() >= kNameLimit) return true;
    }
    return Form::eventFilter(watched, event);
}

// ---------------------------------------------------------------- panels

void FrmCalEdit::openPanel(Frame* panel, const QString& title) {
    // Hiding the other two before showing keeps one panel at a time; the title gets the panel's
    // prefix before the date.
    for (Frame* f : {fraAdd, fraDelete, fraEdit})
        if (f != panel) f->hide();
    lblDate->setText(title + gDateText);
    panel->show();
    panel->raise();
}

void FrmCalEdit::onOption(int index) {
    switch (index) {
    case 0:
        // Only the notes are cleared here; the name and time boxes keep whatever they held.
        txtNotes->clear();
        openPanel(fraAdd, "Add an event for ");
        if (cboReminders->count() > kPresetIndex) cboReminders->setCurrentIndex(kPresetIndex);
        break;
    case 1:
        openPanel(fraDelete, "Delete an event for ");
        fillDay(lstDelete);
        break;
    case 2:
        openEditPanel();
        break;
    case 3:
        platform::forms::unload(this);
        break;
    default:
        break;
    }
}

void FrmCalEdit::openEditPanel() {
    openPanel(fraEdit, "Edit an event for ");
    txtEvent->clear();
    txtTime->clear();
    txtNotesEdit->clear();
    // fillDay also refreshes gEventIDs, so a row selected afterwards maps to the IDs just read.
    fillDay(lstChanges);
}

// The day's events in list order; gEventIDs follows them (and keeps what it
// held when the day has none).
QList<calendar::EventRow> FrmCalEdit::collectDayEventIDs() {
    // A fresh connection on each call, so rows just written are seen.
    const auto db = calendar::openEvents();
    const QList<calendar::EventRow> rows = calendar::dayEvents(*db, gMonthName, gSelectedDate);
    if (rows.isEmpty()) return rows;
    // The IDs are replaced only when the day has rows; deleteEvent clears them itself once the
    // list empties.
    gEventIDs.clear();
    for (const calendar::EventRow& r : rows) gEventIDs << r.id;
    return rows;
}

void FrmCalEdit::fillDay(platform::ListBox* list) {
    const QSignalBlocker quiet(list);
    platform::ListRows rows;
    // Rows carry the ID and the name in dayEvents order, the same order gEventIDs gets.
    for (const calendar::EventRow& r : collectDayEventIDs()) rows.append(r.id, r.event);
    list->rows()->setRows(std::move(rows));
}

void FrmCalEdit::loadEventForEditing(int row) {
    if (row < 0 || row >= gEventIDs.size()) return;
    // The ID is taken before the day is read again, and the boxes are filled only from the row
    // with that ID, so a row deleted meanwhile leaves them empty.
    const qint64 wanted = gEventIDs[row];
    const QList<calendar::EventRow> rows = collectDayEventIDs();
    txtTime->clear();
    txtNotesEdit->clear();
    txtEvent->clear();
    for (const calendar::EventRow& r : rows) {
        if (r.id != wanted) continue;
        txtEvent->setText(r.event);
        if (r.notes) txtNotesEdit->setPlainText(*r.notes);
        // The spaced form is one parseTime accepts, so an unchanged time survives Apply.
        if (r.time) txtTime->setText(calendar::spacedTime(*r.time));
    }
}

// ---------------------------------------------------------------- actions

void FrmCalEdit::onAction(int index) {
    switch (index) {
    case 0:
        addEvent();
        break;
    case 1:
        deleteEvent();
        break;
    case 2:
        applyChanges();
        break;
    case 3:
    case 4:
    case 5:
        (index == 3 ? fraDelete : index == 4 ? fraEdit : fraAdd)->hide();
        lblDate->setText(gDateText);
        break;
    default:
        break;
    }
}

void FrmCalEdit::rebuildDayList() {
    // Passes gDayCellIndex, the shared index of the selected day's cell, to the page's refresh.
    if (FrmReminders* page = calendarPage()) page->refreshDayList(gDayCellIndex);
}

void FrmCalEdit::showDone(Label* mark) {
    mark->show();
    // Re-enabling the timer leaves m_ticks as it is; see onTimer.
    tmrTimer->setEnabled(true);
}

// The time is read before anything is written; a row once stored is always
// followed by the day's list, so a retry never stores it twice.
void FrmCalEdit::addEvent() {
    const platform::ChangeUnderWay change;
    const QString name = cboReminders->currentText();
    if (blank(name)) {
        msgBox("You have not entered an event");
        cboReminders->setFocus();
        return;
    }
    if (name.size() > kNameLimit) {
        msgBox(kTooLong);
        cboReminders->setFocus();
        return;
    }
    std::optional<QTime> time;
    // An empty time box stores an untimed event; a non-empty one must parse, or nothing is
    // written.
    if (!txtAddTime->text().isEmpty()) {
        time = calendar::parseTime(txtAddTime->text());
        if (!time) {
            msgBox(kBadTime);
            return;
        }
    }
    {
        // The connection is held only in this block, so it is released before the day is read
        // again.
        const auto db = calendar::openEvents();
        calendar::addEvent(*db, gMonthName, gSelectedDate, name, notesOf(txtNotes), time);
    }
    cboReminders->setEditText(QString());
    txtAddTime->clear();
    txtNotes->clear();
    // Refreshes gEventIDs so the delete and edit lists that follow see the new row's ID.
    collectDayEventIDs();
    rebuildDayList();
    showDone(lblDone3);
}

void FrmCalEdit::deleteEvent() {
    const platform::ChangeUnderWay change;
    // The IDs are read again before the list index is used, so the index maps to the table as it
    // is now.
    collectDayEventIDs();
    const int row = lstDelete->ListIndex();
    if (row < 0 || row >= gEventIDs.size()) return;
    {
        const auto db = calendar::openEvents();
        calendar::deleteEvent(*db, gEventIDs[row]);
    }
    fillDay(lstDelete);
    rebuildDayList();
    // collectDayEventIDs keeps old IDs when the day is empty, so they are cleared here once the
    // last row is gone.
    if (lstDelete->ListCount() == 0) gEventIDs.clear();
    showDone(lblDone2);
}

void FrmCalEdit::applyChanges() {
    const platform::ChangeUnderWay change;
    const QString name = txtEvent->text();
    if (blank(name)) {
        msgBox("The event field cannot be blank");
        txtEvent->setFocus();
        return;
    }
    if (name.size() > kNameLimit) {
        msgBox(kTooLong);
        txtEvent->setFocus();
        return;
    }
    // The name checks come first, so a bad name is reported even with no row selected; with no row
    // selected nothing is written and no message shows.
    collectDayEventIDs();
    const int row = lstChanges->ListIndex();
    if (row < 0 || row >= gEventIDs.size()) return;
    std::optional<QTime> time;
    if (!txtTime->text().isEmpty()) {
        time = calendar::parseTime(txtTime->text());
        if (!time) {
            msgBox(kBadTime);
            return;
        }
    }
    {
        const auto db = calendar::openEvents();
        calendar::editEvent(*db, gEventIDs[row], name, notesOf(txtNotesEdit), time);
    }
    collectDayEventIDs();
    rebuildDayList();
    // Reopening clears the boxes and refills the list with signals blocked, so the edited row must
    // be selected again for further changes.
    openEditPanel();
    showDone(lblDone);
}

// Hides the marks at the second tick after one was shown.
void FrmCalEdit::onTimer() {
    // m_ticks is left at 1 after hiding, so after showDone the next tick raises it to 2 and the
    // one after hides the marks, about 1000 ms at the 500 ms interval.
    if (m_ticks > 1) {
        lblDone->hide();
        lblDone2->hide();
        lblDone3->hide();
        tmrTimer->setEnabled(false);
        m_ticks = 0;
    }
    ++m_ticks;
}
