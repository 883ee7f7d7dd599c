/*
 * A dialog page that sets the reminder options: how notices are given (text, audio, at start-up)
 * and, for each of the three kinds, one-day or repeated notice with a day count from 0 to 30. The
 * constructor lays every control out in twips, taking each kind's names and texts from kLayout,
 * and Load fills the combos and shows the stored settings. Each handler writes its change at once
 * through act, which opens the database and, on a failure, puts every control back to what storage
 * holds. On closing, QueryUnload asks about half-finished kinds, and a Listen option plays a
 * kind's clip as a preview that a timer polls until it ends.
 */
#include "frmNotice.h"

#include "modTextNotices.h"
#include "noticeCaptions.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guard.h"
#include "platform/sound/sound.h"
#include "platform/widgets/twips.h"
#include "shared/modHelp.h"
#include "shared/modMouseMove.h"
#include "shared/modThemes.h"
#include "shared/modToolTips.h"
#include "shared/program.h"
#include "shell/dialogPictures.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QRadioButton>

using platform::CheckBox;
using platform::Label;
using platform::moveTwips;
using reminders::Flag;
using Reminder = reminders::Kind;
using reminders::kKinds;

namespace {

// The page's previews use a clip name of their own on the shared channel.
const QString kPreview = QStringLiteral("preview");

// The object names and texts of one kind's frame. kLayout holds one entry per kind in the order of
// Kind, since buildKindFrame indexes it by int(kind).
struct KindLayout {
    const char* frame;
    const char* caption;
    const char* heading;
    const char* headingText;
    const char* modes;
    const char* oneDayText;
    const char* combo;
    const char* daysFromNow;
    const char* days;
    const char* cancel;
    const char* cancelText;
    const char* statusLabel;
    const char* status;
    const char* method;
    unsigned colour;
    const char* cancelTip;
};

const KindLayout kLayout[3] = {
    {"fraBirth", "Birthday options", "Label7", "Notify me of birthdays...", "optOneOrMany", "occurring", "cboDays",
     "Label6", "Label11", "chkCancelBirth", "Cancel birthday notices", "Label3", "lblCurrentBirth", "lblTextAudio",
     0x0000C0, "Cancel all birthday reminders"},
    {"fraAnn", "Anniversary options", "Label8", "Notify me of anniversaries...", "optOneOrManyAnn", "occurring ",
     "cboAnnDays", "Label2", "Label12", "chkCancelAnn", "Cancel anniversary notices", "Label4", "lblCurrentAnn",
     "lblTextAudioAnn", 0x008080, "Cancel all anniversary reminders"},
    {"fraCal", "Calendar options", "Label9", "Notify me of calendar events...", "optOneOrManyCal", "occurring",
     "cboCalDays", "Label10", "Label13", "chkCancelCal", "Cancel calendar notices", "Label15", "lblCurrentCal",
     "lblTextAudioCal", 0x808000, "Cancel all calendar event reminders"},
};

// Indexed first by kind, then by the check number in QueryUnload: a mode that needs choosing, a
// method that needs choosing, and a day count that needs choosing.
const char* const kQuestions[3][3] = {
    {"Please select type of birthday notification (one day only or repeated over several days)",
     "Please select notification method (text/audio)", "Please select duration of birthday notification"},
    {"Please select type of anniversary notification (one day only or repeated over several days)",
     "Please select notification method (text/audio)", "Please select duration of anniversary notification"},
    {"Please select type of calendar notification (one day only or repeated over several days)",
     "Please select notification method (text/audio)", "Please select duration of calendar notification"},
};

constexpr unsigned kCaptionTint = platform::kReadOnlyTint;
constexpr unsigned kBoxFill = 0xF3F3F3;
constexpr unsigned kBoxLine = 0xC0C0C0;

// Used for the widgets that take a QFont directly (check boxes, radio buttons, the combo, its line
// edit and its list) rather than a font spec.
void designFont(QWidget* w, double points, bool bold = false) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(points);
    f.setBold(bold);
    w->setFont(f);
}

}  // namespace

// The page size is given in twips, 10470 by 8190, like every position below.
FrmNotice::FrmNotice() : Form(FormName, Kind::Dialog, 10470, 8190) {
    setWindowTitle("Set reminders");
    setBackColor(platform::kWhite);

    auto* title = make<Label>("Label1", this);
    title->setText("Set reminders");
    title->setFontSpec("Arial", 14, true);
    title->setForeColor(0x000080);
    title->setAlignment(Qt::AlignCenter);
    moveTwips(title, 3435, 150, 3600, 420);

    auto* icon = make<platform::Image>("imgIcon", this);
    icon->setPicture(shell::threeFiguresIcon());
    moveTwips(icon, 240, 120, 480, 480);

    buildMethodFrame();
    // The option index decides what a click does in onOption: 0 is Done, 1 to 3 are the Listen
    // options built inside the method frame, and 4 is help.
    buildOption(0, "Done", this, 240, 1500, 900);
    buildOption(4, "Why use reminders?", this, 8160, 240, 2055);
    buildKindFrame(Reminder::Birthday, 2640);
    buildKindFrame(Reminder::Anniversary, 4440);
    buildKindFrame(Reminder::Calendar, 6240);

    // Polls the preview's play state every 250 ms. It runs only from the start of a preview until
    // onPreviewTick or endPreview turns it off.
    tmrTimerPreview = new platform::Timer(this);
    addControl(tmrTimerPreview, "tmrTimerPreview");
    tmrTimerPreview->setInterval(250);
    platform::on(tmrTimerPreview, &platform::Timer::tick, this, [this] { onPreviewTick(); });

    platform::on(this, &Form::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });
}

void FrmNotice::buildOption(int index, const QString& caption, QWidget* parent, int left, int top, int width) {
    // Every option shares the name lblOptions and is told apart by its index, which the hover and
    // click handlers keep in their captures.
    auto* option = make<Label>("lblOptions", parent, index);
    option->setText(caption);
    option->setFontSpec("Arial", 9, true);
    option->setAlignment(Qt::AlignCenter);
    option->setFrameStyle(QFrame::Box | QFrame::Plain);
    option->setBackColor(platform::kGold);
    option->setCursor(shell::pointingHandCursor());
    moveTwips(option, left, top, width, 255);
    platform::on(option, &Label::mouseMoved, this, [this, index] { modMouseMove::OptionsMouseOver(*this, index); });
    platform::on(option, &Label::clicked, this, [this, index] { onOption(index); });
}

void FrmNotice::buildMethodFrame() {
    auto* frame = make<platform::Frame>("fraTextAudio", this);
    frame->setBorderStyle(0);
    frame->setCaption("How would you like to be notified?");
    moveTwips(frame, 1320, 720, 8910, 1740);
    auto* outline = make<platform::Shape>("Shape1", frame);
    moveTwips(outline, 0, 0, 8910, 1740);
    platform::on(frame, &platform::Frame::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });

    auto* lead = make<Label>("Label5", frame);
    lead->setText("I would like to be reminded...");
    lead->setFontSpec("Arial", 9, true);
    moveTwips(lead, 120, 120, 3000, 255);

    const char* boxes[2] = {"by text message", "by audio clip"};
    for (int i = 0; i < 2; ++i) {
        // Box 0 is the text message and box 1 the audio clip. onMethodBox maps index 0 to the
        // TextMessage column and 1 to AudioMessage.
        auto* box = make<CheckBox>("chkTextAudio", frame, i);
        box->setText(boxes[i]);
        designFont(box, 9);
        moveTwips(box, 240, 480 + 360 * i, 2700, 255);
        platform::on(box, &QCheckBox::toggled, this, [this, i] { onMethodBox(i); });
        chkTextAudio[size_t(i)] = box;
    }
    chkReminderOnStart = make<CheckBox>("chkReminderOnStart", frame);
    chkReminderOnStart->setText("on Kinfolio start-up ");
    designFont(chkReminderOnStart, 9);
    moveTwips(chkReminderOnStart, 240, 1200, 2700, 255);
    platform::on(chkReminderOnStart, &QCheckBox::toggled, this, [this] { onStartUpBox(); });

    const char* alerts[3][2] = {{"lblBirthAlert", "Birthday reminder"},
                                {"lblAnnAlert", "Anniversary reminder"},
                                {"lblCalAlert", "Calendar reminder"}};
    const unsigned colours[3] = {0x0000C0, 0x008080, 0x808000};
    for (int i = 0; i < 3; ++i) {
        auto* alert = make<Label>(alerts[i][0], frame);
        alert->setText(alerts[i][1]);
        alert->setFontSpec("Arial", 9, true);
        alert->setForeColor(colours[i]);
        alert->setAlignment(Qt::AlignCenter);
        moveTwips(alert, 3240 + 1890 * i, 480, 1860, 255);
        platform::on(alert, &Label::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });
        // Listen option i + 1 sits under kind i's alert label, so onOption gets back the kind with
        // index - 1.
        buildOption(i + 1, "Listen", frame, 3630 + 1890 * i, 900, 1080);
    }
}

// Builds one kind's frame at a vertical offset in twips. Only the frame, the modes, the combo, the
// cancel box and the two captions are kept in the kind's KindControls; the shapes and fixed labels
// are not stored.
void FrmNotice::buildKindFrame(Reminder kind, int top) {
    const KindLayout& l = kLayout[int(kind)];
    KindControls& k = controlsOf(kind);
    k.frame = make<platform::Frame>(l.frame, this);
    k.frame->setBorderStyle(0);
    k.frame->setCaption(l.caption);
    moveTwips(k.frame, 240, top, 9990, 1680);
    platform::on(k.frame, &platform::Frame::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });
    QWidget* f = k.frame;
    auto* outline = make<platform::Shape>(QStringLiteral("Shape%1").arg(2 + int(kind)), f);
    moveTwips(outline, 0, 0, 9990, 1680);

    // Decoration: a filled box behind the option rows, a line between the
    // two rows and a filled box behind the cancel box.
    const int index = int(kind);
    auto* rowsBox = make<platform::Shape>("shpOptionRows", f, index);
    rowsBox->setFill(kBoxFill);
    rowsBox->setBorderStyle(0);
    moveTwips(rowsBox, 120, 405, 4860, 810);
    auto* between = make<platform::Shape>("linOptionRows", f, index);
    between->setFill(kBoxLine);
    between->setBorderStyle(0);
    moveTwips(between, 180, 810, 4740, 15);
    auto* cancelBox = make<platform::Shape>("shpCancelBox", f, index);
    cancelBox->setFill(kBoxFill);
    cancelBox->setBorderStyle(0);
    moveTwips(cancelBox, 120, 1260, 3840, 375);

    auto* heading = make<Label>(l.heading, f);
    heading->setText(l.headingText);
    heading->setFontSpec("Arial", 9, true);
    heading->setForeColor(l.colour);
    moveTwips(heading, 120, 120, 4200, 255);

    const char* modeTexts[2] = {l.oneDayText, "occurring over the next"};
    for (int i = 0; i < 2; ++i) {
        auto* mode = make<QRadioButton>(l.modes, f, i);
        mode->setText(modeTexts[i]);
        designFont(mode, 9);
        moveTwips(mode, 240, 480 + 420 * i, 2280, 255);
        // Sibling radio buttons are exclusive, so picking one also emits toggled(false) from the
        // other. Only the button turning on acts; acting on the other one would write the wrong
        // mode.
        connect(mode, &QRadioButton::toggled, this, [this, kind, i](bool on) {
            if (on) platform::guarded([&] { onModeSelected(kind, i); });
        });
        k.modes[size_t(i)] = mode;
    }

    // The combo is editable only so it can show an empty text with no item current. Its line edit
    // is read-only and has no completer or context menu, and the event filters installed below
    // block the rest of typing and pasting.
    k.days = make<QComboBox>(l.combo, f);
    k.days->setEditable(true);
    k.days->setInsertPolicy(QComboBox::NoInsert);
    k.days->lineEdit()->setReadOnly(true);
    k.days->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    k.days->setCompleter(nullptr);
    designFont(k.days, 9);
    designFont(k.days->lineEdit(), 9);
    designFont(k.days->view(), 9);
    moveTwips(k.days, 2640, 600, 735, 315);
    k.days->installEventFilter(this);
    k.days->lineEdit()->installEventFilter(this);
    // activated fires only for a user's choice, not for setCurrentIndex, so counts shown by
    // setDayCount never trigger a write.
    connect(k.days, &QComboBox::activated, this, [this, kind] { platform::guarded([&] { onDayCountChosen(kind); }); });

    auto* fromNow = make<Label>(l.daysFromNow, f);
    fromNow->setText("days from now.");
    fromNow->setFontSpec("Arial", 9);
    moveTwips(fromNow, 3480, 480, 1380, 255);
    auto* days = make<Label>(l.days, f);
    days->setText("days.");
    days->setFontSpec("Arial", 9);
    moveTwips(days, 3480, 900, 1380, 255);

    k.cancel = make<CheckBox>(l.cancel, f);
    k.cancel->setText(l.cancelText);
    k.cancel->setBackColor(kBoxFill);
    designFont(k.cancel, 9);
    moveTwips(k.cancel, 240, 1320, 3600, 255);
    platform::on(k.cancel, &QCheckBox::toggled, this, [this, kind] { onCancelBox(kind); });

    auto* current = make<Label>(l.statusLabel, f);
    current->setText("Current status:");
    current->setFontSpec("Arial", 9, true);
    current->setForeColor(l.colour);
    moveTwips(current, 5280, 240, 2400, 255);

    k.status = make<Label>(l.status, f);
    k.status->setFontSpec("Arial", 9);
    k.status->setBackColor(kCaptionTint);
    k.status->setBackStyle(1);
    k.status->setWordWrap(true);  // the longest status takes two lines
    moveTwips(k.status, 5280, 540, 4560, 480);

    k.method = make<Label>(l.method, f);
    k.method->setFontSpec("Arial", 9);
    k.method->setBackColor(kCaptionTint);
    k.method->setBackStyle(1);
    moveTwips(k.method, 5280, 1140, 4560, 315);
    // Hidden until a kind is active and at least one method box gives it a text.
    k.method->hide();
}

// ---------------------------------------------------------------- loading

void FrmNotice::Load() {
    // The items are "0" to "30", so setDayCount's findText finds any stored count in that range.
    for (Reminder kind : kKinds)
        for (int n = 0; n <= 30; ++n) controlsOf(kind).days->addItem(QString::number(n));
    // Each combo starts with no count shown, so a mode checked during loading finds an empty
    // count.
    for (Reminder kind : kKinds) setDayCount(controlsOf(kind).days, QString());
    // Without its icon file the page keeps the desktop's own window icon.
    if (const QIcon icon = shared::programIcon(); !icon.isNull()) setWindowIcon(icon);
    // If the settings cannot be read, the page is marked so QueryUnload closes it without its
    // checks, and the tips and theme are not applied.
    try {
        loadSettings();
    } catch (...) {
        m_loadFailed = true;
        platform::showFailure();
        return;
    }
    platform::passOver([this] { modToolTips::ApplyTipsOnLoad(*this); });
    platform::passOver([] { modThemes::ApplyTheme(); });
}

// The stored settings shown in the controls. Checking a box or selecting a
// mode runs its handling at once, as a click does: the boxes write their True
// back, and a row with both modes set ends rewritten as repeated.
void FrmNotice::loadSettings() {
    // Each call opens a fresh connection and reads the whole settings again. loadSettings calls it
    // after each step, so later tests see what the handlers run by setChecked have just written.
    const auto stored = [] {
        platform::Database db(shared::databasePath());
        return reminders::readSettings(db);
    };
    const reminders::ReminderSettings first = stored();
    // setChecked emits toggled, so onMethodBox runs and writes the flag. Only True flags tick a
    // box, so a False or Null flag stays unticked and nothing is written.
    if (reminders::isTrue(first.textMessage)) chkTextAudio[0]->setChecked(true);
    if (reminders::isTrue(first.audioMessage)) chkTextAudio[1]->setChecked(true);
    if (reminders::isTrue(first.reminderOnStart)) chkReminderOnStart->setChecked(true);

    for (Reminder kind : kKinds) {
        KindControls& k = controlsOf(kind);
        // The first mode checked finds the combo still empty, so onModeSelected writes nothing.
        // The stored count is then shown, and setDayCount runs no handler. If the second mode is
        // checked next, it finds that count and writes the kind through writeChoice.
        if (reminders::isTrue(stored().of(kind).once)) {
            k.modes[0]->setChecked(true);
            setDayCount(k.days, reminders::shownDayCount(stored().of(kind)));
        }
        if (reminders::isTrue(stored().of(kind).many)) {
            k.modes[1]->setChecked(true);
            setDayCount(k.days, reminders::shownDayCount(stored().of(kind)));
        }
        // Read again after both possible writes, so the status reflects what those writes left.
        const reminders::KindSettings now = stored().of(kind);
        k.status->setText(reminders::storedStatus(kind, now));
        if (reminders::isTrue(now.active)) setMethodCaption(k.method);
    }
}

void FrmNotice::setTips() {
    ctl<Label>("lblOptions", 0)->setToolTip("Go back to main page");
    for (Reminder kind : kKinds) {
        KindControls& k = controlsOf(kind);
        k.modes[0]->setToolTip("Reminder is given only on the day chosen");
        k.modes[1]->setToolTip("Reminder starts on the day chosen and continues until the event arrives");
        k.days->setToolTip("Select the number of days in advance for a reminder");
        k.cancel->setToolTip(kLayout[int(kind)].cancelTip);
    }
}

// ---------------------------------------------------------------- helpers

void FrmNotice::act(const std::function<void(platform::Database&)>& change) {
    // Every change made by a handler runs here. ChangeUnderWay is held for the length of the
    // change, and the connection is dropped when change returns. Any exception is shown, and
    // showStoredSettings is handed to passOver so no control keeps showing a state that was not
    // saved.
    try {
        const platform::ChangeUnderWay underWay;
        platform::Database db(shared::databasePath());
        change(db);
    } catch (...) {
        platform::showFailure();
        platform::passOver([this] { showStoredSettings(); });
    }
}

// After a change that was not saved every control shows what the row holds,
// as loading shows it; nothing here runs a handler or writes.
void FrmNotice::showStoredSettings() {
    platform::Database db(shared::databasePath());
    const reminders::ReminderSettings s = reminders::readSettings(db);
    const std::pair<CheckBox*, Flag> boxes[3] = {
        {chkTextAudio[0], s.textMessage}, {chkTextAudio[1], s.audioMessage}, {chkReminderOnStart, s.reminderOnStart}};
    for (const auto& [box, flag] : boxes) {
        // Blocked so that ticking the box does not run onMethodBox and write the flag back.
        const QSignalBlocker quiet(box);
        box->setChecked(reminders::isTrue(flag));
    }
    for (Reminder kind : kKinds) showStoredKind(kind, s.of(kind));
}

void FrmNotice::showStoredKind(Reminder kind, const reminders::KindSettings& stored) {
    KindControls& k = controlsOf(kind);
    {
        // Blocked so that resetting the cancel box and the modes runs no handler. The day count is
        // set after these blockers end, since setDayCount blocks the combo itself.
        const QSignalBlocker quietCancel(k.cancel), quietOne(k.modes[0]), quietMany(k.modes[1]);
        k.cancel->setChecked(false);
        unselectModes(kind);
        // shownMode names the radio to set, or gives nothing and leaves both clear.
        if (const auto mode = reminders::shownMode(stored)) k.modes[size_t(*mode)]->setChecked(true);
    }
    setDayCount(k.days, reminders::shownDayCount(stored));
    k.status->setText(reminders::storedStatus(kind, stored));
    if (reminders::isTrue(stored.active))
        setMethodCaption(k.method);
    else
        k.method->hide();
}

// The method rule: the caption from the two method boxes as they stand;
// with neither ticked it is hidden and keeps its text.
void FrmNotice::setMethodCaption(Label* caption) {
    if (const auto text = reminders::methodText(chkTextAudio[0]->isChecked(), chkTextAudio[1]->isChecked())) {
        caption->setText(*text);
        caption->show();
    } else {
        caption->hide();
    }
}

// Shows a count (or nothing) in a combo; that is no choice of a count.
void FrmNotice::setDayCount(QComboBox* combo, const QString& text) {
    // Blocking keeps the change from looking like a user's pick. An empty text clears the
    // selection with index -1. A text not in the list also gets -1 from findText, and setEditText
    // still shows it.
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(text.isEmpty() ? -1 : combo->findText(text));
    combo->setEditText(text);
}

void FrmNotice::unselectModes(Reminder kind) {
    platform::unselectOptions({controlsOf(kind).modes[0], controlsOf(kind).modes[1]});
}

// Stores the kind as active, with exactly one of once or many set from the mode (0 one day, 1
// repeated), and with the count as an integer, so "7" stores 7. The method caption changes only
// when a method flag is True in storage and a method box gives a text; otherwise it keeps its text
// and visibility.
void FrmNotice::writeChoice(platform::Database& db, Reminder kind, int mode, const QString& count) {
    KindControls& k = controlsOf(kind);
    const int n = count.toInt();
    reminders::writeKind(db, kind, {true, mode == 0, mode == 1, n});
    k.status->setText(reminders::statusText(kind, reminders::Mode(mode), n));
    const reminders::ReminderSettings s = reminders::readSettings(db);
    if (reminders::isTrue(s.textMessage) || reminders::isTrue(s.audioMessage)) {
        if (const auto text = reminders::methodText(chkTextAudio[0]->isChecked(), chkTextAudio[1]->isChecked())) {
            k.method->setText(*text);
            k.method->show();
        }
    }
}

// ---------------------------------------------------------------- day counts and modes

void FrmNotice::onDayCountChosen(Reminder kind) {
    act([&](platform::Database& db) {
        KindControls& k = controlsOf(kind);
        // Unticking the cancel box runs onCancelBox, which returns at once for an unticked box.
        k.cancel->setChecked(false);
        const QString count = k.days->currentText();
        if (count.isEmpty()) return;
        // With no mode selected nothing is written, and the chosen count simply stays shown until
        // a mode is picked.
        if (k.modes[0]->isChecked())
            writeChoice(db, kind, 0, count);
        else if (k.modes[1]->isChecked())
            writeChoice(db, kind, 1, count);
    });
}

void FrmNotice::onModeSelected(Reminder kind, int index) {
    KindControls& k = controlsOf(kind);
    act([&](platform::Database& db) {
        k.cancel->setChecked(false);
        const QString count = k.days->currentText();
        // Selecting a mode before any count is shown writes nothing, so the kind stays as stored
        // until a count is chosen.
        if (!count.isEmpty()) writeChoice(db, kind, index, count);
    });
}

// Delete keeps a Null activity flag Null; Backspace stores False whatever it held.
void FrmNotice::takeDayCountAway(Reminder kind, bool always) {
    act([&](platform::Database& db) {
        KindControls& k = controlsOf(kind);
        // The count is cleared on screen and in storage and the status shows the kind as off; the
        // mode radios are left as they are.
        setDayCount(k.days, QString());
        reminders::removeDayCount(db, kind, always);
        k.status->setText(reminders::offText(kind));
    });
}

namespace {

// Backspace, or Ctrl+H, the control character a terminal knows as backspace
// (some keyboards deliver it as the character 8, others as Ctrl with H).
bool isBackspace(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Backspace || key.text() == QLatin1String("\b")) return true;
    // The keypad flag is masked off, so only Ctrl alone with H counts; Ctrl+Shift+H does not.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    return key.key() == Qt::Key_H && mods == Qt::ControlModifier;
}

}  // namespace

// Matches both the combo and its line edit, since the filter is installed on each. found tells the
// caller whether the returned kind is real, because Birthday is also the fallback.
Reminder FrmNotice::kindOfCombo(QObject* watched, bool* found) const {
    for (Reminder kind : kKinds) {
        const QComboBox* combo = m_kinds[size_t(kind)].days;
        if (watched == combo || watched == combo->lineEdit()) {
            *found = true;
            return kind;
        }
    }
    *found = false;
    return Reminder::Birthday;
}

// Nothing can be typed or pasted into a day-count combo: Delete and
// Backspace take the count away, the arrow keys pick, Tab and Esc do what
// they do anywhere on the page, other keys are swallowed.
bool FrmNotice::eventFilter(QObject* watched, QEvent* event) {
    bool found = false;
    const Reminder kind = kindOfCombo(watched, &found);
    // Events for other watched objects go to the form's own filter untouched.
    if (!found) return Form::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            platform::guarded([&] { takeDayCountAway(kind, false); });
            return true;
        }
        if (isBackspace(*key)) {
            platform::guarded([&] { takeDayCountAway(kind, true); });
            return true;
        }
        // Returning false lets these keys through, so Tab moves focus and Esc reaches the page.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape) return false;
        // Any key that would type text is swallowed, digits included. Arrow keys carry no text and
        // fall through to the combo.
        if (!key->text().isEmpty()) return true;
        // The cut and paste shortcuts are swallowed whatever text they carry.
        if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut)) return true;
    }
    // Input-method text and dropped data would otherwise reach the read-only line edit's text.
    if (event->type() == QEvent::InputMethod || event->type() == QEvent::Drop) return true;
    return Form::eventFilter(watched, event);
}

// ---------------------------------------------------------------- boxes

void FrmNotice::onCancelBox(Reminder kind) {
    act([&](platform::Database& db) {
        KindControls& k = controlsOf(kind);
        // Unticking the box writes nothing; only ticking it clears the kind.
        if (!k.cancel->isChecked()) return;
        setDayCount(k.days, QString());
        unselectModes(kind);
        reminders::writeKind(db, kind, reminders::KindSettings::cleared());
        k.status->setText(reminders::offText(kind));
        k.method->setText(QString());
        k.method->hide();
    });
}

// Writes the flag for the box that changed, then works out again the method caption of each kind
// that is active in storage. The captions of inactive kinds are left alone.
void FrmNotice::onMethodBox(int index) {
    act([&](platform::Database& db) {
        reminders::writeFlag(db, index == 0 ? QStringLiteral("TextMessage") : QStringLiteral("AudioMessage"),
                             chkTextAudio[size_t(index)]->isChecked());
        const reminders::ReminderSettings s = reminders::readSettings(db);
        for (Reminder kind : kKinds)
            if (reminders::isTrue(s.of(kind).active)) setMethodCaption(controlsOf(kind).method);
    });
}

void FrmNotice::onStartUpBox() {
    act([&](platform::Database& db) {
        reminders::writeFlag(db, QStringLiteral("ReminderOnStart"), chkReminderOnStart->isChecked());
    });
}

// ---------------------------------------------------------------- closing, previews, help

bool FrmNotice::QueryUnload() {
    // Closing stops whatever plays: a preview, and a reminder clip alike.
    endPreview();
    platform::closeClip(QStringLiteral("mp3"));
    // After a failed load the page closes with no checks.
    if (m_loadFailed) return true;
    try {
        for (Reminder kind : kKinds) {
            // Each kind reads the settings afresh, through its own connection.
            platform::Database db(shared::databasePath());
            const reminders::ReminderSettings s = reminders::readSettings(db);
            const KindControls& k = controlsOf(kind);
            const reminders::Flag& active = s.of(kind).active;
            const bool modeChosen = k.modes[0]->isChecked() || k.modes[1]->isChecked();
            // The checks are: a count shown while the kind is stored as inactive, the kind active
            // with neither method stored True, and a mode chosen while the kind is inactive. Only
            // the first check met is asked about.
            const bool checks[3] = {
                !k.days->currentText().isEmpty() && reminders::isFalse(active),
                reminders::isTrue(active) && reminders::isFalse(s.textMessage) && reminders::isFalse(s.audioMessage),
                reminders::isFalse(active) && modeChosen,
            };
            for (int c = 0; c < 3; ++c) {
                if (!checks[c]) continue;
                const auto answer = platform::dialogs::msgBox(kQuestions[int(kind)][c],
                                                              platform::dialogs::Buttons::OKCancel);
                // OK keeps the page open so the choice can be finished. Any other answer clears
                // every kind through CloseWarnings and lets the page close.
                if (answer == platform::dialogs::Answer::OK) return false;
                CloseWarnings(2);
                return true;  // every kind is off now: no later check can be met
            }
        }
    } catch (...) {
        // The settings cannot be read: the page closes all the same.
        platform::showFailure();
    }
    return true;
}

// However the page goes, a preview goes with it.
void FrmNotice::Unload() { endPreview(); }

void FrmNotice::endPreview() {
    platform::closeClip(kPreview);
    tmrTimerPreview->setEnabled(false);
}

void FrmNotice::CloseWarnings(int answer) {
    // Only the value 2 acts; QueryUnload passes exactly that.
    if (answer != 2) return;
    for (Reminder kind : kKinds) {
        KindControls& k = controlsOf(kind);
        setDayCount(k.days, QString());
        unselectModes(kind);
        {
            // Each kind is cleared through its own connection, which is closed at the end of the
            // block before the controls change.
            platform::Database db(shared::databasePath());
            reminders::writeKind(db, kind, reminders::KindSettings::cleared());
        }
        k.status->setText(reminders::offText(kind));
        // Unticking runs onCancelBox, which returns at once for an unticked box.
        k.cancel->setChecked(false);
        k.method->setText(QString());
        k.method->hide();
    }
}

void FrmNotice::onOption(int index) {
    switch (index) {
    case 0:
        platform::forms::unload(this);
        break;
    case 1:
    case 2:
    case 3: {
        // A clip still open keeps the channel: a preview never cuts the
        // queue's clip short, and a second Listen lets the first play on.
        if (modTextNotices::reminderClipOpen() || !previewStatus().isEmpty()) return;
        // Listen options 1 to 3 map to the kinds in order through index - 1.
        const QString clip = modTextNotices::clipPath(Reminder(index - 1));
        // A kind with no clip path plays nothing and starts no polling.
        if (clip.isEmpty()) return;
        // The clip is opened under the preview alias, so previewStatus and closeClip can reach it
        // apart from the reminder clip.
        platform::soundChannel().send(QStringLiteral("open \"%1\" alias %2").arg(clip, kPreview));
        tmrTimerPreview->setEnabled(true);
        platform::soundChannel().send("play " + kPreview);
        break;
    }
    case 4:
        modHelp::ShowTopic(8);
        break;
    }
}

// "playing" or "stopped"; empty when no preview clip is open.
QString FrmNotice::previewStatus() const {
    return platform::soundChannel().send(QStringLiteral("status %1 mode").arg(kPreview));
}

// A preview that has played out, or whose clip has gone, ends the polling.
void FrmNotice::onPreviewTick() {
    const QString reply = previewStatus();
    // A non-empty reply that does not start with "stop" means the clip still plays, so polling
    // goes on. A stopped clip is closed to free the alias. An empty reply means the clip has
    // already gone, so only the timer is stopped.
    if (!reply.isEmpty() && !reply.startsWith(QLatin1String("stop"))) return;
    if (!reply.isEmpty()) platform::closeClip(kPreview);
    tmrTimerPreview->setEnabled(false);
}
