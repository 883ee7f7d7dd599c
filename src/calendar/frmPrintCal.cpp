/*
 * Prints the month the calendar page shows. onOption checks that a format is chosen and calls
 * Portrait or Landscape, and both end in print. print takes the day cells' lines from the loaded
 * FrmReminders page through shownMonth and, when the check box is on, the month's events from the
 * database through listedEvents, then hands both to calendar::printMonth inside
 * platform::printJob. Both helpers read the shared month globals the calendar page writes, so the
 * page must have shown a month first.
 */
#include "frmPrintCal.h"

#include "eventTable.h"
#include "frmReminders.h"
#include "modCalVariables.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/lists.h"
#include "platform/print/printer.h"
#include "platform/widgets/twips.h"
#include "shared/modMouseMove.h"
#include "shared/modThemes.h"
#include "shared/modToolTips.h"
#include "shared/optionLabel.h"
#include "shell/pictures.h"

#include "platform/widgets/lists.h"

#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QTextEdit>

using platform::Label;
using platform::moveTwips;
using platform::passOver;
using platform::dialogs::msgBox;

namespace {

// The dialog's picture: a printer with a calendar sheet coming out of it.
QPixmap printerPicture() {
    shell::Canvas canvas(72, 64);
    QPainter& p = canvas.painter();
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(20, 4, 32, 30));
    p.setBrush(QColor(0xD1, 0x8C, 0x41));
    p.drawRect(QRectF(20, 4, 32, 7));
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    // A grid of three rows by four small boxes on the sheet, each box 7 units across and 6 units
    // down from the last.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) p.drawRect(QRectF(24 + c * 7, 14 + r * 6, 4, 3));
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 2));
    p.setBrush(QColor(0xC8, 0xC8, 0xC8));
    p.drawRoundedRect(QRectF(6, 30, 60, 24), 4, 4);
    p.setBrush(QColor(0x40, 0xB0, 0x40));
    p.drawEllipse(QRectF(54, 36, 6, 6));
    return canvas.picture();
}

// The calendar page's day lists as the page shows them, by day of the month.
calendar::PrintedMonth shownMonth(const FrmReminders& page) {
    // The entries list starts empty and gets exactly one item per day below, so entries[d - 1]
    // belongs to day d.
    calendar::PrintedMonth month{gMonthName, gYear, gFirstWeekday, gDaysInMonth, {}};
    for (int d = 1; d <= gDaysInMonth; ++d) {
        QStringList items;
        // Day d lives in cell d + gFirstWeekday - 2. For example, with gFirstWeekday 3, day 1 is
        // cell 2 and day 10 is cell 11.
        const platform::ListBox* list = page.dayList(d + gFirstWeekday - 2);
        // A hidden list, which is a day with no events, still adds an empty item, so the entries
        // stay aligned with day numbers.
        if (!list->isHidden())
            for (int k = 0; k < list->ListCount(); ++k) items << list->List(k);
        month.entries << items;
    }
    return month;
}

// The shown month's events in date order: only the dates of its day cells.
QList<calendar::ListedEvent> listedEvents() {
    const auto db = calendar::openEvents();
    QList<calendar::ListedEvent> out;
    for (const calendar::EventRow& r : calendar::eventsByDate(*db)) {
        // A row is kept only if both its month name and its date agree with the shown month and
        // year; a row with an invalid date is dropped even when its name matches.
        if (r.month != gMonthName || !r.date.isValid() || r.date.year() != gYear || r.date.month() != gMonth)
            continue;
        out << calendar::ListedEvent{r.date.day(), r.event, r.time, r.notes};
    }
    return out;
}

}  // namespace

FrmPrintCal::FrmPrintCal() : Form(FormName, Kind::Dialog, 6960, 2880) {
    setWindowTitle("Print calendar");
    setBackColor(platform::kWhite);

    auto* heading = make<Label>("Label1", this);
    heading->setText("Format:");
    heading->setFontSpec("Arial", 9.75, true);
    moveTwips(heading, 240, 120, 1215, 255);

    auto* frame = make<platform::Frame>("Frame1", this);
    frame->setTitle("Format");
    frame->setBackColor(platform::kWhite);
    moveTwips(frame, 240, 420, 2655, 1035);
    const char* captions[2] = {"Portait ", "Landscape"};
    for (int i = 0; i < 2; ++i) {
        // The two radio buttons share the name optFormat and differ by index. Neither is checked
        // here, so onOption has to handle the case where no format is chosen.
        optFormat[i] = make<QRadioButton>("optFormat", frame, i);
        optFormat[i]->setText(captions[i]);
        moveTwips(optFormat[i], 240, 300 + 360 * i, 2175, 255);
    }

    chkList = make<platform::CheckBox>("chkList", this);
    chkList->setText("Include list of dates, events, times and details printed below calendar");
    chkList->setBackColor(platform::kWhite);
    moveTwips(chkList, 240, 1620, 6555, 255);

    const char* actions[2] = {"Print", "Cancel"};
    for (int i = 0; i < 2; ++i) {
        // The index i is what onOption receives: 0 prints and 1 closes the dialog.
        Label* action = shared::makeOptionLabel(*this, this, i, actions[i], 3240 + 1320 * i, 2160, 1095, i,
                                                [this](int index) { onOption(index); });
        shared::boxInGold(action);
    }

    auto* picture = make<platform::Image>("Image1", this);
    picture->setStretch(true);
    picture->setPicture(printerPicture());
    moveTwips(picture, 3480, 240, 1080, 960);

    // Moving the pointer over the bare dialog clears the hover state of the option labels.
    platform::on(this, &Form::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });
}

void FrmPrintCal::setTips() {
    optFormat[0]->setToolTip("Prints in portait orientation with events (but not dates) on the calendar");
    optFormat[1]->setToolTip("Prints in landscape orientation with events and dates on the calendar");
    ctl<Label>("lblOptions", 0)->setToolTip("Print calendar");
    ctl<Label>("lblOptions", 1)->setToolTip("Close");
}

void FrmPrintCal::Load() {
    passOver([this] { modToolTips::ApplyTipsOnLoad(*this); });
    passOver([] { modThemes::ApplyTheme(); });
}

void FrmPrintCal::onOption(int index) {
    if (index == 1) {
        platform::forms::unload(this);
        return;
    }
    if (index != 0) return;
    // This message is the only feedback when no format is chosen; nothing is printed.
    if (!optFormat[0]->isChecked() && !optFormat[1]->isChecked()) {
        msgBox("Please select a format");
        return;
    }
    // The calendar page's notes pop-up is hidden before printing if the page is loaded.
    if (FrmReminders* page = platform::forms::ifLoaded<FrmReminders>()) page->notesBox()->hide();
    if (optFormat[0]->isChecked())
        Portrait();
    else
        Landscape();
}

void FrmPrintCal::Portrait() { print(calendar::Format::Portrait); }
void FrmPrintCal::Landscape() { print(calendar::Format::Landscape); }

// Cancelling the printer dialog prints nothing and says nothing; any other
// failure abandons the whole document and says so.
void FrmPrintCal::print(calendar::Format format) {
    FrmReminders* page = platform::forms::ifLoaded<FrmReminders>();
    // Without a loaded calendar page there are no day lists to read, so nothing is printed and no
    // message is shown.
    if (!page) return;
    const platform::PrintResult result = platform::printJob([&] {
        std::optional<QList<calendar::ListedEvent>> list;
        // The list stays empty (no value) when the box is unchecked, which printMonth can tell
        // apart from a checked box whose month simply has no events.
        if (chkList->isChecked()) list = listedEvents();
        calendar::printMonth(shownMonth(*page), format, list);
    });
    // Only a finished print is reported; a cancel or a failure falls through here silently, as the
    // comment above print describes.
    if (result == platform::PrintResult::Printed) msgBox("Printing completed");
}
