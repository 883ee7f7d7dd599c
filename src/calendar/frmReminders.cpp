/*
 * Shows one month as a grid of kCells cells, each a day-number label over a list of that date's
 * events from the events database. It lets the user step or pick months, open the editor for a
 * day, open the print dialog or return to the main page. Every month change runs clearGrid, then
 * show, which writes the shared month globals that the print dialog reads and then runs Calendar,
 * fitPicture and LoadMonthEvents, and last selectShownMonth. eventFilter routes mouse moves and
 * presses from the child viewports to the hover marker, the pop-up and the drop lists.
 */
#include "frmReminders.h"

#include "frmCalEdit.h"
#include "frmPrintCal.h"
#include "modCalVariables.h"
#include "platform/core/clock.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/lists.h"
#include "platform/widgets/textDirection.h"
#include "platform/widgets/twips.h"
#include "shared/globals.h"
#include "shared/modMouseMove.h"
#include "shared/modResize.h"
#include "shared/modThemes.h"
#include "shared/modToolTips.h"
#include "shared/optionLabel.h"
#include "shell/frmIntro.h"

#include <QHash>
#include <QListWidget>
#include <QMouseEvent>
#include <QTextEdit>

using calendar::kCells;
using calendar::MonthGrid;
using platform::arial;
using platform::Label;
using platform::moveTwips;
using platform::passOver;
using platform::pixelsToTwips;
using platform::twipsToPixels;

namespace {

constexpr unsigned kListBack = 0xF1F7FA;
constexpr unsigned kGridLine = 0x418CD1;
constexpr unsigned kDayColour = 0x418CD1;
constexpr unsigned kTodayColour = 0xFF0000;
constexpr unsigned kHighlight = 0xDDEBF3;
constexpr unsigned kTeal = 0x808000;
constexpr unsigned kHeadingBack = 0x4EA8D2;
constexpr unsigned kMarker = 0x0000C0;

// Grid geometry inside picReminders.
constexpr int kColumnPitch = 1440;
constexpr int kRowPitch = 1080;
// Entry k is the top of the line under week row k. Lists start at 600 + 1080 * row and are 690
// tall, so row 0's list ends at 1290, just above 1320. fitPicture and ResizeReminders cut the
// picture at the line of the last row in use.
constexpr int kHLineTops[6] = {1320, 2400, 3480, 4560, 5655, 6780};
constexpr int kPageWidth = 10515;
constexpr int kPageHeight = 7740;

const char* const kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kOptionTips[4] = {"Go forward one month", "Go back one month", "Go back to the main page",
                                    "Print calendar"};

int twips(int pixels) { return pixelsToTwips(pixels); }

// The Base palette role is the background of an item view's entries, so this recolours the list
// area itself.
void setListBack(QAbstractItemView* list, unsigned colour) {
    QPalette p = list->palette();
    p.setColor(QPalette::Base, platform::bgr(colour));
    list->setPalette(p);
}

}  // namespace

FrmReminders::FrmReminders() : Form(FormName, Kind::MdiChild, kPageWidth, kPageHeight) {
    setWindowTitle("Calendar");
    setBackColor(platform::kWhite);
    buildHeader();
    buildGrid();
    buildLists();
    // The form filters its own events so that a mouse release on the bare page reaches eventFilter
    // and closes the drop lists.
    installEventFilter(this);

    platform::on(this, &Form::resized, this, [this] { ResizeReminders(); });
    // Moving the pointer over the bare page undoes every hover effect: option colours, day and
    // list highlights, the marker and the month and year labels.
    platform::on(this, &Form::mouseMoved, this, [this] {
        modMouseMove::OptionsReset(*this);
        modMouseMove::OptionsColorReset(*this);
        modMouseMove::DayReset(*this);
        modMouseMove::RemindersReset(*this);
        picSelect->hide();
        resetMonthYearLabels();
    });
}

void FrmReminders::buildHeader() {
    auto* title = make<Label>("lblTitle", this);
    title->setText("Calendar");
    title->setFontSpec("Times New Roman", 27.75);
    title->setForeColor(kTeal);
    moveTwips(title, 120, 0, 2895, 735);
    platform::on(title, &Label::mouseMoved, this, [this] { modMouseMove::OptionsColorReset(*this); });

    auto* second = make<platform::PictureBox>("picSecond", this);
    second->setBackColor(kHeadingBack);
    moveTwips(second, 3000, 240, 240, 240);
    auto* block = make<platform::Shape>("Shape15", this);
    block->setFill(kHighlight);
    block->setBorderStyle(0);
    moveTwips(block, 10080, 120, 240, 240);
    auto* rule = make<platform::Shape>("Shape20", this);
    rule->setFill(kGridLine);
    rule->setBorderStyle(0);
    moveTwips(rule, 120, 780, 10155, 30);

    // The arrays are indexed by option index, in the same order as onOption's switch: 0 is Next, 1
    // is Previous, 2 is Main and 3 is Print.
    const char* captions[4] = {"Next  >>", "<<  Previous ", "<< Main", "Print"};
    const int lefts[4] = {8880, 7320, 7320, 8880};
    const int tops[4] = {120, 120, 480, 480};
    const int widths[4] = {1095, 1335, 975, 735};
    for (int i = 0; i < 4; ++i) {
        Label* option = shared::makeOptionLabel(*this, this, i, captions[i], lefts[i], tops[i], widths[i], 2,
                                                [this](int index) { onOption(index); });
        if (i == 2) {
            option->setBackColor(platform::kGold);
            option->setAlignment(Qt::AlignCenter);
        }
    }

    lblMonth = make<Label>("lblMonth", this);
    lblYear = make<Label>("lblYear", this);
    for (Label* l : {lblMonth, lblYear}) {
        l->setFontSpec("Arial", 12, true);
        l->setBackStyle(1);
        l->setBackColor(kTeal);
        l->setForeColor(platform::kWhite);
        l->setAlignment(Qt::AlignCenter);
        l->setCursor(Qt::PointingHandCursor);
    }
    moveTwips(lblMonth, 3360, 480, 1815, 285);
    moveTwips(lblYear, 5280, 480, 1815, 285);
    // A click on the month or year label toggles its drop list open or shut.
    platform::on(lblMonth, &Label::clicked, this, [this] { lstMonth->setVisible(lstMonth->isHidden()); });
    platform::on(lblYear, &Label::clicked, this, [this] { lstYear->setVisible(lstYear->isHidden()); });
    // Hovering one of the two labels lights it and puts the other back to its normal colours.
    platform::on(lblMonth, &Label::mouseMoved, this, [this] {
        hoverMonthLabel(true);
        modMouseMove::OptionsColorReset(*this);
    });
    platform::on(lblYear, &Label::mouseMoved, this, [this] {
        modMouseMove::OptionsColorReset(*this);
        hoverMonthLabel(false);
    });
}

void FrmReminders::buildGrid() {
    picReminders = make<platform::PictureBox>("picReminders", this);
    picReminders->setBackColor(platform::kWhite);
    moveTwips(picReminders, 120, 840, 10155, 6780);
    // A click on the grid first retries a month whose events failed to load, then closes the drop
    // lists and the notes pop-up.
    platform::on(picReminders, &platform::PictureBox::clicked, this, [this] {
        readMonthIfUnread();
        lstMonth->hide();
        lstYear->hide();
        txtNotesDisplay->hide();
    });
    platform::on(picReminders, &platform::PictureBox::mouseMoved, this, [this] {
        modMouseMove::OptionsColorReset(*this);
        modMouseMove::OptionsReset(*this);
        modMouseMove::DayReset(*this);
        modMouseMove::RemindersReset(*this);
        picSelect->hide();
        resetMonthYearLabels();
    });

    for (int c = 0; c < 7; ++c) {
        auto* heading = make<Label>("Label2", picReminders, c);
        heading->setText(kWeekdays[c]);
        heading->setFontSpec("Arial", 12, true);
        heading->setBackStyle(1);
        heading->setBackColor(kHeadingBack);
        heading->setForeColor(platform::kWhite);
        heading->setAlignment(Qt::AlignCenter);
        // Headings are 1455 wide on a 1440 pitch, so each one reaches 15 twips into the next
        // column. That is the width of the vertical lines placed just below.
        moveTwips(heading, kColumnPitch * c, 0, 1455, 255);
        platform::on(heading, &Label::mouseMoved, this, [this] {
            modMouseMove::OptionsColorReset(*this);
            modMouseMove::OptionsReset(*this);
            modMouseMove::DayReset(*this);
            resetMonthYearLabels();
        });
    }
    for (int k = 0; k < 6; ++k) {
        auto* line = make<platform::Shape>("shpHLine", picReminders, k);
        line->setFill(kGridLine);
        line->setBorderStyle(0);
        moveTwips(line, 0, kHLineTops[k], k < 2 ? kPageWidth : 10095, 15);
    }
    for (int k = 0; k < 6; ++k) {
        auto* line = make<platform::Shape>("shpVline", picReminders, k);
        line->setFill(kGridLine);
        line->setBorderStyle(0);
        // Vertical line k sits in the last 15 twips of column k; for example, k = 0 spans 1425 to
        // 1440. Each line runs from the heading's bottom at 255 down to the top of the last
        // horizontal line.
        moveTwips(line, kColumnPitch * (k + 1) - 15, 255, 15, kHLineTops[5] - 255);
    }

    const QFont listFont = arial(8.25, true);
    // Cells fill row by row, seven per row. For example, cell 36 is row 5, column 1.
    for (int i = 0; i < kCells; ++i) {
        const int row = i / 7;
        const int column = i % 7;
        auto* list = make<platform::ListBox>("lstReminders", picReminders, i);
        list->setFont(listFont);
        list->setCursor(Qt::PointingHandCursor);
        list->setFrameShape(QFrame::NoFrame);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        moveTwips(list, kColumnPitch * column, 600 + kRowPitch * row, 1455, 690);
        list->viewport()->setMouseTracking(true);
        // Presses and moves on a list's viewport go through eventFilter. Presses reset
        // m_pressChoseLine, and moves place the marker.
        list->viewport()->installEventFilter(this);
        // A day list stays hidden until fillDayList gives it at least one line.
        list->hide();
        lstReminders[i] = list;
        // A line chosen by a click or by the arrow keys shows its pop-up; a
        // click on the line already chosen shows it again.
        platform::on(list, &platform::ListBox::selectedRowChanged, this, [this, i] {
            // A change to no line, such as after the rows are replaced, shows nothing.
            if (lstReminders[i]->ListIndex() < 0) return;
            // Qt sends the viewport's press to eventFilter, which sets this flag false, before the
            // list handles the press. The selection change then sets it true, so the rowClicked
            // from the same click is skipped and the pop-up is built only once. On a click on the
            // already chosen line, no selection change happens, so rowClicked shows it.
            m_pressChoseLine = true;
            onEventClicked(i);
        });
        platform::on(list, &platform::ListBox::rowClicked, this, [this, i] {
            if (!m_pressChoseLine) onEventClicked(i);
        });

        auto* day = make<Label>("lblDay", picReminders, i);
        day->setFontSpec("Arial", 14.25);
        day->setForeColor(kDayColour);
        day->setBackColor(kHighlight);
        day->setAlignment(Qt::AlignCenter);
        day->setCursor(Qt::PointingHandCursor);
        // Day labels sit at the top right of their cell, 1080 into the column. Cell 36 alone is
        // placed at 5655, where the row formula gives 5640.
        moveTwips(day, 1080 + kColumnPitch * column, i == 36 ? 5655 : 240 + kRowPitch * row, 375, 375);
        lblDay[i] = day;
        platform::on(day, &Label::clicked, this, [this, i] { onDayClicked(i); });
        platform::on(day, &Label::mouseMoved, this, [this, i] {
            modMouseMove::DayMouseOver(*this, i);
            modMouseMove::RemindersReset(*this);
            picSelect->hide();
        });
    }

    // The marker is a child of the grid picture, so onListMouseMove places it in the picture's
    // coordinates next to a list.
    picSelect = make<platform::PictureBox>("picSelect", picReminders);
    picSelect->setBackColor(kMarker);
    moveTwips(picSelect, 0, 0, 55, 150);
    picSelect->hide();
}

void FrmReminders::buildLists() {
    lstMonth = make<platform::ChoiceList>("lstMonth", this);
    lstYear = make<platform::ChoiceList>("lstYear", this);
    moveTwips(lstMonth, 3360, 840, 1815, 1710);
    moveTwips(lstYear, 5280, 840, 1815, 1710);
    for (QListWidget* list : {lstMonth, lstYear}) {
        setListBack(list, kListBack);
        list->setFont(arial(8.25, false));
        list->hide();
        list->viewport()->setMouseTracking(true);
        list->viewport()->installEventFilter(this);
    }
    // A pick from code runs the handler at once; a click on the entry that is
    // already chosen picks it again (the handler closes the list).
    connect(lstMonth, &QListWidget::currentRowChanged, this,
            [this](int row) { platform::guarded([&] { onMonthPicked(row); }); });
    connect(lstYear, &QListWidget::currentRowChanged, this,
            [this](int row) { platform::guarded([&] { onYearPicked(row); }); });
    connect(lstMonth, &QListWidget::itemClicked, this, [this] {
        // A click that reaches a list while it is hidden is ignored; only a visible list re-picks
        // its current entry.
        if (lstMonth->isVisible()) platform::guarded([&] { onMonthPicked(lstMonth->currentRow()); });
    });
    connect(lstYear, &QListWidget::itemClicked, this, [this] {
        if (lstYear->isVisible()) platform::guarded([&] { onYearPicked(lstYear->currentRow()); });
    });

    // The event pop-up shows plain, read-only text. A left or right press on it closes it through
    // eventFilter.
    txtNotesDisplay = make<QTextEdit>("txtNotesDisplay", this);
    txtNotesDisplay->setReadOnly(true);
    txtNotesDisplay->setAcceptRichText(false);
    platform::showComposedLines(txtNotesDisplay);
    txtNotesDisplay->setFont(arial(8.25, false));
    txtNotesDisplay->viewport()->setCursor(Qt::PointingHandCursor);
    txtNotesDisplay->viewport()->installEventFilter(this);
    moveTwips(txtNotesDisplay, 3600, 3000, 3135, 855);
    txtNotesDisplay->hide();
}

void FrmReminders::setTips() {
    for (int i = 0; i < kCells; ++i) {
        lblDay[i]->setToolTip("Click to add or edit events for this date");
        lstReminders[i]->setToolTip("Click on an event for more details");
    }
    txtNotesDisplay->setToolTip("Click to close");
    lblMonth->setToolTip("Click to select another month");
    lblYear->setToolTip("Click to select another year");
    lstMonth->setToolTip("Select a month");
    lstYear->setToolTip("Select a year");
    for (int i = 0; i < 4; ++i) ctl<Label>("lblOptions", i)->setToolTip(kOptionTips[i]);
}

// ---------------------------------------------------------------- load and unload

void FrmReminders::Load() {
    clearGrid();
    // Day lists get the light background here, not when they are built.
    for (platform::ListBox* list : lstReminders) setListBack(list, kListBack);
    const QDate today = platform::clock::today();
    gYear = today.year();
    // The month globals are set before the guarded show, so even if reading the month fails, they
    // hold today's month for selectShownMonth and for later reads.
    gMonth = today.month();
    // A month that cannot be read is said so; the page is still laid out
    // whole, and reads the month at its next use.
    platform::guarded([this] { show(MonthGrid::of(gYear, gMonth)); });
    passOver([this] { modToolTips::ApplyTipsOnLoad(*this); });
    passOver([this] {
        // Month row r stands for month r + 1, and year row r for year 1900 + r; for example, 2024
        // is row 124. selectShownMonth, onMonthPicked and onYearPicked all rely on this layout.
        for (int m = 1; m <= 12; ++m) lstMonth->addItem(calendar::monthName(m));
        for (int y = 1900; y <= 2050; ++y) lstYear->addItem(QString::number(y));
    });
    passOver([this] { ObjectsToResize(); });
    passOver([] { modThemes::ApplyTheme(); });
    // This runs after the lists are filled, since selecting a row in an empty list would choose
    // nothing.
    passOver([this] { selectShownMonth(); });
}

// ---------------------------------------------------------------- the month

void FrmReminders::ConvertMonth() {
    const QString name = calendar::monthName(gMonth);
    // An empty name leaves gMonthName as it was.
    if (!name.isEmpty()) gMonthName = name;
}

// Hides what a month may leave behind: the day numbers of the first and the
// last two week rows, and every day list.
void FrmReminders::clearGrid() {
    // Calendar only shows labels and never hides them, so any label not hidden here keeps whatever
    // state the previous month left it in.
    for (int i = 0; i < 7; ++i) lblDay[i]->hide();
    for (platform::ListBox* list : lstReminders) list->hide();
    for (int i = 28; i < kCells; ++i) lblDay[i]->hide();
}

// Shows a month: the shared state, the captions, the cells and its events.
void FrmReminders::show(const MonthGrid& month) {
    // These globals are read elsewhere, for example by the print dialog, so they must be written
    // before anything that prints or edits the month.
    gYear = month.year;
    gMonth = month.month;
    gFirstWeekday = month.firstWeekday;
    gDaysInMonth = month.days;
    ConvertMonth();
    lblMonth->setText(gMonthName);
    lblYear->setText(QString::number(gYear));
    Calendar(gDaysInMonth, gFirstWeekday);
}

void FrmReminders::Calendar(int days, int first) {
    const MonthGrid month{gYear, gMonth, first, days};
    const QDate today = platform::clock::today();
    // gCellDates holds one entry per cell, in cell order, including cells without a day of this
    // month. refreshDayList and LoadMonthEvents look dates up by cell index.
    gCellDates.clear();
    for (int i = 0; i < kCells; ++i) {
        gCellDates << month.cellDate(i);
        const int d = month.dayInCell(i);
        // Cells before day 1 and after the last day keep the hidden label that clearGrid left.
        if (d < 1 || d > days) continue;
        lblDay[i]->setText(QString::number(d));
        lblDay[i]->setForeColor(gCellDates[i] == today ? kTodayColour : kDayColour);
        lblDay[i]->show();
    }
    // fitPicture reads whether labels 28 and 35 are hidden, so it must come after the labels are
    // shown. Events are loaded after the grid is sized.
    fitPicture();
    LoadMonthEvents();
}

// The picture ends at the right edge of the Saturday heading and at the line
// under the month's last week row.
void FrmReminders::fitPicture() {
    QWidget* saturday = ctl<QWidget>("Label2", 6);
    // The number of week rows in use: if label 28 is hidden, the month fits in four rows; if label
    // 35 is hidden, five; otherwise six. For example, a 31-day month whose day 1 is in cell 5 ends
    // in cell 35 and needs six rows.
    const int rows = lblDay[28]->isHidden() ? 4 : lblDay[35]->isHidden() ? 5 : 6;
    // The line's pixel position is turned into twips so that six-row months can be trimmed by 20
    // twips, then turned back into pixels for the resize.
    const int bottom = twips(ctl<QWidget>("shpHLine", rows - 1)->y()) - (rows == 6 ? 20 : 0);
    picReminders->resize(saturday->x() + saturday->width(), twipsToPixels(bottom));
}

void FrmReminders::fillDayList(int cell, const QList<calendar::EventRow>& rows) {
    platform::ListBox* list = lstReminders[cell];
    platform::ListRows lines;
    // Each line is stored with its event id, in the order the rows arrive.
    for (const calendar::EventRow& r : rows) lines.append(r.id, calendar::eventLine(r.event, r.time));
    list->rows()->setRows(std::move(lines));
    // A day whose rows produce no lines is hidden again.
    list->setVisible(list->ListCount() > 0);
}

void FrmReminders::refreshDayList(int cell) {
    const auto db = calendar::openEvents();
    // QList::value gives an invalid QDate for a cell index outside gCellDates instead of failing.
    fillDayList(cell, calendar::dayEvents(*db, gMonthName, gCellDates.value(cell)));
}

// Only the cells with a day number of the shown month can list events.
void FrmReminders::LoadMonthEvents() {
    // Every list is emptied first, so a month without events leaves nothing from the month before.
    for (platform::ListBox* list : lstReminders) {
        list->rows()->setRows({});
        list->hide();
    }
    // The flag is raised before the read and lowered only after it succeeds. If opening or reading
    // throws, it stays true, and readMonthIfUnread tries again on the next grid or day click.
    m_monthUnread = true;
    const auto db = calendar::openEvents();
    const QList<calendar::EventRow> group = calendar::monthGroup(*db, gMonthName);
    m_monthUnread = false;
    if (group.isEmpty()) return;
    QHash<QDate, int> cellOf;
    for (int day = 1; day <= gDaysInMonth; ++day) {
        // Same mapping as the print dialog: for example, with gFirstWeekday 4, day 1 is cell 3.
        const int cell = day + gFirstWeekday - 2;
        cellOf.insert(gCellDates.value(cell), cell);
    }
    QList<calendar::EventRow> byCell[kCells];
    for (const calendar::EventRow& r : group) {
        // A row of the month group whose date matches no day cell of the shown month is dropped.
        const auto it = cellOf.constFind(r.date);
        if (it != cellOf.cend()) byCell[*it] << r;
    }
    for (int i = 0; i < kCells; ++i)
        if (!byCell[i].isEmpty()) fillDayList(i, byCell[i]);
}

void FrmReminders::readMonthIfUnread() {
    if (m_monthUnread) LoadMonthEvents();
}

// ---------------------------------------------------------------- navigation

// The drop lists follow the shown month. A list whose entry changes closes,
// as a pick from it does; a year outside the list leaves no entry chosen.
void FrmReminders::selectShownMonth() {
    const int monthRow = gMonth - 1;
    // Years 1900 to 2050 map to rows 0 to 150; any other year gets -1.
    const int yearRow = gYear >= 1900 && gYear <= 2050 ? gYear - 1900 : -1;
    if (lstMonth->currentRow() != monthRow) {
        // Blocking signals stops this programmatic selection from calling onMonthPicked, which
        // would redraw the month again.
        const QSignalBlocker quiet(lstMonth);
        lstMonth->setCurrentRow(monthRow);
        lstMonth->hide();
        txtNotesDisplay->hide();
    }
    if (lstYear->currentRow() != yearRow) {
        const QSignalBlocker quiet(lstYear);
        lstYear->setCurrentRow(yearRow);
        // setCurrentRow(-1) clears the current row but can leave an old entry highlighted, so the
        // selection is cleared as well.
        if (yearRow < 0) lstYear->clearSelection();
        lstYear->hide();
        txtNotesDisplay->hide();
    }
}

void FrmReminders::Forward() {
    clearGrid();
    show(MonthGrid::of(gYear, gMonth).next());
    selectShownMonth();
}

void FrmReminders::Backward() {
    clearGrid();
    show(MonthGrid::of(gYear, gMonth).previous());
    selectShownMonth();
}

void FrmReminders::onMonthPicked(int row) {
    // Rows outside 0 to 11, such as -1 when the current row is cleared, are ignored.
    if (row < 0 || row > 11) return;
    clearGrid();
    show(MonthGrid::of(gYear, row + 1));
    lstMonth->hide();
    txtNotesDisplay->hide();
}

void FrmReminders::onYearPicked(int row) {
    if (row < 0) return;
    clearGrid();
    // The year comes from the entry's text, not from row + 1900, so the month shown matches the
    // label the user clicked.
    show(MonthGrid::of(lstYear->item(row)->text().toInt(), gMonth));
    lstYear->hide();
    txtNotesDisplay->hide();
}

void FrmReminders::onOption(int index) {
    switch (index) {
    case 0:
        txtNotesDisplay->hide();
        Forward();
        break;
    case 1:
        txtNotesDisplay->hide();
        Backward();
        break;
    case 2:
        // The page is unloaded before the main page is shown.
        platform::forms::unload(this);
        frmIntro().Show();
        break;
    case 3:
        gCalendarThemed = true;
        frmPrintCal().ShowModal();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- day cells

void FrmReminders::onDayClicked(int cell) {
    // A month whose events failed to load is read again before the editor opens on it.
    readMonthIfUnread();
    const QString day = lblDay[cell]->text();
    // The date is built from the year label and the day label's text. gDateText reads, for
    // example, "March 5, 2024" when lblMonth is "March", the day is 5 and the year is 2024.
    gSelectedDate = QDate(lblYear->text().toInt(), gMonth, day.toInt());
    gDateText = lblMonth->text() + " " + day + ", " + lblYear->text();
    gDayCellIndex = cell;
    txtNotesDisplay->hide();
    picSelect->hide();
    frmCalEdit().ShowModal();
}

void FrmReminders::onEventClicked(int cell) {
    platform::ListBox* list = lstReminders[cell];
    const double x0 = twips(list->x()) + twips(picReminders->x());
    const double y0 = twips(list->y()) + twips(picReminders->y());
    const double w = twips(txtNotesDisplay->width());
    const double h = twips(txtNotesDisplay->height());
    // Positions are in twips on the page. If the pop-up would run past the right edge, it goes
    // left of the list; otherwise it starts at the list's middle. For example, with x0 = 7320, a
    // list 1455 wide and a pop-up 3135 wide, 11910 is past 10515, so left = 7320 − 1567.5 − 1000 =
    // 4752.5.
    const double left = w + x0 + twips(list->width()) > twips(width()) ? x0 - w / 2 - 1000 : x0 + twips(list->width()) / 2;
    // The pop-up goes below the list with a 100-twip gap, or above it with a 150-twip gap if it
    // would run past the bottom.
    const double top = h + y0 + twips(list->height()) > twips(height()) ? y0 - h - 150 : y0 + twips(list->height()) + 100;
    txtNotesDisplay->move(twipsToPixels(left), twipsToPixels(top));

    gSelectedDate = QDate(lblYear->text().toInt(), gMonth, lblDay[cell]->text().toInt());
    const auto db = calendar::openEvents();
    const QList<calendar::EventRow> rows = calendar::dayEvents(*db, gMonthName, gSelectedDate);
    // A day with no rows leaves the pop-up hidden and keeps the previous gEventIDs.
    if (rows.isEmpty()) return;
    gEventIDs.clear();
    // gEventIDs follows the order of the day's rows, so list line k matches gEventIDs[k].
    for (const calendar::EventRow& r : rows) gEventIDs << r.id;
    const int line = list->ListIndex();
    // The line index is checked against the rows just read, since the list on screen may hold a
    // different number of lines.
    if (line < 0 || line >= rows.size()) return;
    const calendar::EventRow& chosen = rows[line];
    txtNotesDisplay->show();
    txtNotesDisplay->raise();
    txtNotesDisplay->setPlainText(calendar::popupText(chosen.event, chosen.time, chosen.notes));
}

// The marker beside the event line under the pointer.
void FrmReminders::onListMouseMove(int cell, double y) {
    modMouseMove::DayReset(*this);
    // The marker is set back to its normal size, except while the window is minimised.
    if (!window()->isMinimized()) picSelect->resize(twipsToPixels(55), twipsToPixels(150));
    platform::ListBox* list = lstReminders[cell];
    // markerPlace works from the line count and the pointer's y in twips. A result that is neither
    // Beside nor Hide leaves the marker where it is.
    const calendar::MarkerPlace place = calendar::markerPlace(list->ListCount(), y);
    if (place.kind == calendar::MarkerPlace::Beside) {
        // The marker sits 20 twips in from the list's left edge, at the line's top offset within
        // the list.
        picSelect->move(twipsToPixels(twips(list->x()) + 20), twipsToPixels(twips(list->y()) + place.top));
        picSelect->show();
        picSelect->raise();
    } else if (place.kind == calendar::MarkerPlace::Hide) {
        picSelect->hide();
    }
}

// ---------------------------------------------------------------- hover

void FrmReminders::resetMonthYearLabels() {
    // Nothing is repainted when both labels already have their normal colours.
    if (lblMonth->backColor() == kTeal && lblYear->backColor() == kTeal) return;
    lblYear->setBackColor(kTeal);
    lblYear->setForeColor(platform::kWhite);
    lblMonth->setBackColor(kTeal);
    lblMonth->setForeColor(platform::kWhite);
}

void FrmReminders::hoverMonthLabel(bool month) {
    Label* lit = month ? lblMonth : lblYear;
    Label* other = month ? lblYear : lblMonth;
    lit->setBackColor(kHighlight);
    lit->setForeColor(0x000000);
    other->setBackColor(kTeal);
    other->setForeColor(platform::kWhite);
}

bool FrmReminders::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // A release counts only when no child control is under the pointer.
    if (watched == this && type == QEvent::MouseButtonRelease &&
        !childAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        lstMonth->hide();  // a click on the page outside its controls
        lstYear->hide();
    } else if (watched == txtNotesDisplay->viewport() && type == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton) txtNotesDisplay->hide();
        // The press is consumed, so the pop-up's text never gets it; every press, from any button,
        // is swallowed.
        return true;
    } else if (type == QEvent::MouseButtonPress) {
        // Any other press on a filtered object resets the flag before that object handles the
        // press, which the day lists' selection logic relies on.
        m_pressChoseLine = false;
    } else if (type == QEvent::MouseMove) {
        if (watched == lstMonth->viewport() || watched == lstYear->viewport()) {
            resetMonthYearLabels();
        } else {
            for (int i = 0; i < kCells; ++i)
                if (watched == lstReminders[i]->viewport()) {
                    // The pointer's y is converted to twips, the unit markerPlace expects.
                    const double y = static_cast<QMouseEvent*>(event)->position().y() * platform::kTwipsPerPixel;
                    platform::guarded([&] { onListMouseMove(i, y); });
                    break;
                }
        }
    }
    // Every event not consumed above also goes on to the base form's filter.
    return Form::eventFilter(watched, event);
}

// ---------------------------------------------------------------- layout

void FrmReminders::ObjectsToResize() { modResize::InitControlsToResize(*this); }

void FrmReminders::ResizeReminders() {
    txtNotesDisplay->hide();
    modResize::ResizeControls(*this);
    QWidget* saturday = ctl<QWidget>("Label2", 6);
    const int rows = lblDay[28]->isHidden() ? 4 : lblDay[35]->isHidden() ? 5 : 6;
    // This repeats fitPicture's row count after the controls are rescaled, but it uses the line's
    // pixel y directly, without the 20-twip trim for six rows.
    picReminders->resize(saturday->x() + saturday->width(), ctl<QWidget>("shpHLine", rows - 1)->y());
}
