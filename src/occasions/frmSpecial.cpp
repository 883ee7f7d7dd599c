/*
 * Builds and drives the Special Events page, where month labels, a year box and a month calendar
 * choose a month. The page then lists that month's birthdays and anniversaries from the database
 * and shows a chosen entry's photo, timing and age or years married. The calendar's date change is
 * the hub: it reads the month into strMonth, refills each list unless that month already shows,
 * and syncs the year box and month labels unless blnNoCalendarSync is set. Choosing an entry moves
 * the calendar to its day under blnIgnoreCalendarEvent, so the move refills nothing, and
 * emphasises that day until the next date change. Option labels open panels for printing,
 * celebrity birthdays, the database editors and the calendar.
 */
#include "frmSpecial.h"

#include "anniversaries/frmAnn.h"
#include "occasionTexts.h"
#include "person_editor/frmNew.h"
#include "shared/personPhotos.h"
#include "platform/core/clock.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/lineBreaks.h"
#include "platform/widgets/lists.h"
#include "platform/data/database.h"
#include "platform/desktop/desktop.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/monthCalendar.h"
#include "platform/print/printer.h"
#include "platform/widgets/textDirection.h"
#include "platform/widgets/twips.h"
#include "shared/globals.h"
#include "shared/listFiles.h"
#include "shared/modConvert.h"
#include "shared/modHelp.h"
#include "shared/modImages.h"
#include "shared/modMouseMove.h"
#include "shared/modResize.h"
#include "shared/modThemes.h"
#include "shared/modToolTips.h"
#include "shared/optionLabel.h"
#include "shared/program.h"
#include "shell/frmIntro.h"
#include "shell/pictures.h"
#include "specialPrint.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QTextEdit>

using platform::arial;
using platform::CheckBox;
using platform::Frame;
using platform::Label;
using platform::moveTwips;
using platform::dialogs::msgBox;

namespace {

using platform::kWhite;
constexpr unsigned kCreamResults = platform::kCream;
constexpr unsigned kDetailsTint = platform::kReadOnlyTint;
constexpr unsigned kMonthBack = 0x808000;
constexpr unsigned kMonthText = 0x4080;
constexpr unsigned kYearText = 0x4080;
constexpr unsigned kPanelBack = 0xF1F7FA;
constexpr unsigned kHeading = 0x808000;
// endEmphasis takes a day font of this size as the sign that showOnCalendar emphasised a day, so
// the two sizes must differ in their whole part.
constexpr double kEmphasisSize = 14;
constexpr unsigned kEmphasisColour = 192;
constexpr double kNormalSize = 10;

// Kept in one place because setTips and onListMouseMove both set it, and the latter puts it back
// once a month with entries replaces an empty one.
const char* const kBirthdaysTip = "Click on a name for more information";
const char* const kAnnTip = "Click on a couple for more information";
const char* const kNoInformation = "No further information available";
// Read afresh from the program folder at each Connect by famousSite, so editing the file takes
// effect without a restart.
const char* const kFamousSiteFile = "famousbirthdays.txt";
const char* const kFamousSiteDefault = "https://www.famousbirthdays.com/";

struct TipSpec {
    int index;
    const char* tip;
};
// Each entry's index is an option label's index as given to makeOption, and setTips finds the
// label by that index.
const TipSpec kOptionTips[11] = {
    {0, "Go back to the main page"},
    {1, "Click to open a monthly calendar"},
    {2, "Print"},
    {3, "Close"},
    {4, "Print special events by month"},
    {5, "View celebrity birthdays for any day in the year"},
    {6, "Open database for editing"},
    {7, "Close"},
    {8, "Connect to famousbirthdays.com to see who was born on the chosen day"},
    {9, "Close"},
    {10, "Close calendar"},
};

// Base and Window both take the back colour so that edit boxes and labels alike show it; both
// colours pass through platform::bgr, and text defaults to 0.
void tint(QWidget* w, unsigned back, unsigned text = 0) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, platform::bgr(back));
    p.setColor(QPalette::Window, platform::bgr(back));
    p.setColor(QPalette::Text, platform::bgr(text));
    w->setPalette(p);
}

// A null field reads as an empty string, so a record with no month never equals strMonth in the
// click handlers.
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// fitHeading starts headings at this size and shrinks them in steps of 0.25 down to the smallest
// size below, then wraps.
constexpr double kHeadingPoints = 9.75;
constexpr double kSmallestHeadingPoints = 7;

// Small text comes out a few hundredths wider on a desktop of more dots per
// inch than it measures here.
constexpr double kDesktopSpread = 0.95;

// indexOf gives -1 for a name not in the list, so an unknown or null month comes out as 0. The
// name at index 0 gives 1.
int monthNumber(const QVariant& month) { return occasions::monthNames().indexOf(text(month)) + 1; }

// Balloons on strings, the picture beside the page's title.
QPixmap balloonsPicture() {
    // On a 96 by 112 canvas, each string is drawn before its balloon so that the balloon covers
    // the string's top. Every string runs from 22 below the centre to the shared point (48, 108).
    shell::Canvas canvas(96, 112);
    QPainter& p = canvas.painter();
    struct Balloon {
        QPointF centre;
        QColor colour;
    };
    const Balloon balloons[3] = {{{30, 30}, QColor(0xD0, 0x30, 0x40)},
                                 {{62, 26}, QColor(0x30, 0x80, 0xD0)},
                                 {{46, 50}, QColor(0xF0, 0xC0, 0x20)}};
    for (const Balloon& b : balloons) {
        p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
        QPainterPath string(b.centre + QPointF(0, 22));
        string.cubicTo(b.centre + QPointF(-8, 40), QPointF(52, 80), QPointF(48, 108));
        p.setBrush(Qt::NoBrush);
        p.drawPath(string);
        p.setPen(Qt::NoPen);
        p.setBrush(b.colour);
        p.drawEllipse(b.centre, 17, 21);
        p.setBrush(QColor(255, 255, 255, 110));
        // A translucent white spot up and to the left of each centre serves as the balloon's
        // shine.
        p.drawEllipse(b.centre + QPointF(-6, -8), 4, 6);
    }
    return canvas.picture();
}

// The celebrity-birthdays site: the first line of famousbirthdays.txt in the
// program folder, or the program's own choice.
QUrl famousSite() {
    QFile f(shared::programFile(kFamousSiteFile));
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QUrl url(QString::fromUtf8(f.readLine()).trimmed());
        // Only a line that parses as a valid URL with a scheme is taken. A bare host name, an
        // empty file or an unreadable one leaves the default.
        if (url.isValid() && !url.scheme().isEmpty()) return url;
    }
    return QUrl(kFamousSiteDefault);
}

// Refills a list without reporting a choice.
void fill(platform::ListBox* list, platform::ListRows rows) {
    // Blocking the list's signals keeps selectedRowChanged from reaching the click handlers while
    // the rows are swapped; the block lifts when quiet goes out of scope.
    const QSignalBlocker quiet(list);
    list->rows()->setRows(std::move(rows));
}

// The one line of a list with no entries, standing for no record.
platform::ListRows onlyLine(const char* line) {
    platform::ListRows rows;
    // The line carries item data 0, and the click handlers ignore it because m_birthEntries or
    // m_annEntries is false while it shows.
    rows.append(0, QString::fromLatin1(line));
    return rows;
}

// A month's list with the box of details under it and the shape framing both.
struct MonthList {
    platform::ListBox* list;
    QTextEdit* details;
    platform::Shape* frame;
};

// Shows a month's entries with the hint to pick one, or the one line saying the month has none.
// Returns whether entries show.
bool showMonthEntries(const MonthList& month, platform::ListRows entries, const char* noneLine, const char* hint) {
    // With no entries the details box hides and the frame's back style goes to 0; the false result
    // keeps clicks on the none line from reading a record.
    if (entries.size() == 0) {
        fill(month.list, onlyLine(noneLine));
        month.details->hide();
        month.frame->setBackStyle(0);
        return false;
    }
    fill(month.list, std::move(entries));
    month.frame->setBackStyle(1);
    month.details->show();
    // The hint replaces whatever details the previous month left in the box.
    month.details->setPlainText(hint);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the page

FrmSpecial::FrmSpecial() : Form(FormName, Kind::MdiChild, 11340, 8175) {
    setWindowTitle("Special Events ");
    setBackColor(kWhite);
    // Controls are made in this order, and buildResults must run before the signal hookups below,
    // which use the lists it creates.
    buildTitle();
    buildMonths();
    buildOptions();
    buildPanels();
    buildResults();
    // A resize refits both headings and the photo, in onResize.
    platform::on(this, &Form::resized, this, [this] { onResize(); });
    platform::on(this, &Form::mouseMoved, this, [this] { onPageMouseMove(); });
}

FrmSpecial::~FrmSpecial() = default;

// Mouse tracking lets MouseMove reach eventFilter with no button held; this is how the result
// lists switch their tip and pointer.
void FrmSpecial::watchMouse(QWidget* w) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
}

// Every option label's click comes back to lblOptions_Click with its own index, which picks the
// action there.
Label* FrmSpecial::makeOption(int index, const QString& caption, QWidget* parent, int left, int top, int width) {
    return shared::makeOptionLabel(*this, parent, index, caption, left, top, width, 0,
                                   [this](int i) { lblOptions_Click(i); });
}

void FrmSpecial::buildTitle() {
    // The pictures lie behind the title, which reaches over the theme
    // picture's white margin; a photo starts clear of it.
    picThemes = make<platform::PictureBox>("picThemes", this);
    picThemes->setBackColor(kWhite);
    moveTwips(picThemes, 1680, 120, 3735, 3375);
    picPerson = make<platform::PictureBox>("picPerson", this);
    picPerson->setBackColor(kWhite);
    moveTwips(picPerson, 2520, 120, 2895, 3375);
    // The photo box and image stay hidden until showPhoto loads a picture for a chosen entry.
    picPerson->hide();
    imgPerson = make<platform::Image>("imgPerson", picPerson);
    moveTwips(imgPerson, 0, 0, 2895, 3375);
    imgPerson->hide();

    auto* title = make<Label>("lblTitle", this);
    title->setText(" Birthdays");
    title->setFontSpec("Times New Roman", 27.75);
    title->setForeColor(kHeading);
    moveTwips(title, 0, 0, 2535, 615);
    auto* second = make<Label>("Label6", this);
    second->setText("& a n n i v e r s a r i e s");
    second->setFontSpec("Arial", 8.25, true);
    moveTwips(second, 120, 540, 2295, 285);
    auto* balloons = make<platform::Image>("imgBalloons", this);
    balloons->setStretch(true);
    balloons->setPicture(balloonsPicture());
    moveTwips(balloons, 240, 1440, 1215, 1455);
    // Moving over the title, its subtitle or the balloons clears any option label's hover
    // highlight.
    for (QWidget* w : std::initializer_list<QWidget*>{title, second})
        platform::on(static_cast<Label*>(w), &Label::mouseMoved, this,
                     [this] { modMouseMove::OptionsReset(*this); });
    platform::on(balloons, &platform::Image::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });

    // Option 0 returns to the main page through backToMain.
    auto* back = makeOption(0, "<< Main", this, 120, 900, 975);
    back->setBackColor(platform::kGold);
    back->setAlignment(Qt::AlignCenter);

    auto* block = make<platform::Shape>("Shape15", this);
    block->setFill(0xDDEBF3);
    block->setBorderStyle(0);
    moveTwips(block, 1320, 1320, 240, 240);

}

void FrmSpecial::buildMonths() {
    auto* panel = make<platform::Shape>("shpMonth", this);
    panel->setKind(platform::Shape::RoundedRectangle);
    panel->setFill(kPanelBack);
    panel->setBorderColor(kMonthBack);
    moveTwips(panel, 120, 3600, 5295, 1680);

    auto* heading = make<Label>("Label3", this);
    heading->setText(" Select a month or year...");
    heading->setFontSpec("Arial", 9.75, true);
    moveTwips(heading, 180, 3660, 3015, 285);

    // Label i stands for month i + 1: i = 0 is January and i = 11 is December.
    for (int i = 0; i < 12; ++i) {
        Label* l = make<Label>("lblMonth", this, i);
        lblMonth[i] = l;
        l->setText(" " + occasions::monthName(i + 1));
        l->setFontSpec("Arial", 8.25, true);
        l->setBackColor(kMonthBack);
        l->setForeColor(0);
        l->setBackStyle(0);
        l->setCursor(Qt::PointingHandCursor);
        // Two columns of six labels, rows 210 twips apart: August (i = 7) sits at left 1800, top
        // 3960 + 210 = 4170.
        moveTwips(l, i < 6 ? 360 : 1800, 3960 + (i % 6) * 210, 1215, 210);
        platform::on(l, &Label::clicked, this, [this, i] { lblMonth_Click(i); });
        platform::on(l, &Label::mouseMoved, this, [this, i] { lblMonth_MouseMove(i); });
    }

    auto* yearHeading = make<Label>("Label5", this);
    yearHeading->setText("Year");
    yearHeading->setFontSpec("Arial", 8.25, true);
    moveTwips(yearHeading, 3360, 3960, 1095, 225);
    auto* fraYear = make<Frame>("fraYear", this);
    fraYear->setBackColor(kPanelBack);
    moveTwips(fraYear, 3240, 4200, 1695, 615);
    cboYear = make<QComboBox>("cboYear", fraYear);
    cboYear->setEditable(true);
    cboYear->setInsertPolicy(QComboBox::NoInsert);
    cboYear->setFont(arial(9.75));
    cboYear->setCursor(Qt::PointingHandCursor);
    tint(cboYear, kWhite, kYearText);
    // The list holds 1900 to 2050, but typedYear accepts any year in the calendar's own range,
    // whether listed or not.
    for (int year = 1900; year <= 2050; ++year) cboYear->addItem(QString::number(year));
    // This placeholder text stands only until Load's first date change calls showYear.
    cboYear->setEditText("cboYear");
    moveTwips(cboYear, 120, 180, 1455, 315);
    // activated fires only on the user's choice, so showYear setting the current entry never calls
    // cboYear_Click.
    platform::on(cboYear, &QComboBox::activated, this, [this] { cboYear_Click(); });
}

void FrmSpecial::buildOptions() {
    auto* heading = make<Label>("Label1", this);
    heading->setText(" Options");
    heading->setFontSpec("Arial", 9.75, true);
    moveTwips(heading, 120, 5400, 1695, 285);
    // Option indexes follow the captions, not their order on the page: calendar 1, famous
    // birthdays 5, print 4, database 6.
    makeOption(1, " View calendar", this, 240, 5760, 1815);
    makeOption(5, " Famous birthdays", this, 240, 6000, 1815);
    makeOption(4, " Print", this, 240, 6240, 1815);
    makeOption(6, " Open database", this, 240, 6480, 1815);
}

Frame* FrmSpecial::makePanel(const QString& name, const QString& caption, int left, int width, int height) {
    auto* panel = make<Frame>(name, this);
    panel->setCaption(caption);
    panel->setBackColor(kWhite);
    // All panels share top 5400 and start hidden; openPanel raises the chosen one over any other
    // shown there.
    moveTwips(panel, left, 5400, width, height);
    panel->hide();
    platform::on(panel, &Frame::mouseMoved, this, [this] {
        modMouseMove::OptionsReset(*this);
        modMouseMove::OptionsColorReset(*this);
    });
    return panel;
}

void FrmSpecial::buildPanels() {
    fraPrint = makePanel("fraPrint", "Print records for...", 2280, 2895, 2535);
    const char* modes[2] = {"Selected month", "All months"};
    for (int i = 0; i < 2; ++i) {
        optPrint[i] = make<QRadioButton>("optPrint", fraPrint, i);
        optPrint[i]->setText(modes[i]);
        moveTwips(optPrint[i], 240, 300 + i * 300, 2415, 255);
    }
    chkAgeAnn = new platform::WrappingCheckBox(fraPrint);
    addControl(chkAgeAnn, "chkAgeAnn");
    chkAgeAnn->setText("Add current age and years married");
    moveTwips(chkAgeAnn, 240, 900, 2535, 480);
    chkDate = make<CheckBox>("chkDate", fraPrint);
    chkDate->setText("Add current date");
    moveTwips(chkDate, 240, 1440, 2415, 255);
    makeOption(2, "Print", fraPrint, 240, 1800, 855);
    makeOption(3, "Exit", fraPrint, 1560, 1800, 855);

    fraFamous = makePanel("fraFamous", "Famous birthdays", 2280, 2895, 2535);
    auto* monthLabel = make<Label>("Label8", fraFamous);
    monthLabel->setText("Month");
    monthLabel->setFontSpec("Arial", 8.25);
    moveTwips(monthLabel, 240, 300, 1455, 225);
    auto* dayLabel = make<Label>("Label9", fraFamous);
    dayLabel->setText("Day");
    dayLabel->setFontSpec("Arial", 8.25);
    moveTwips(dayLabel, 1920, 300, 735, 225);
    cboMonth = make<QComboBox>("cboMonth", fraFamous);
    cboDay = make<QComboBox>("cboDay", fraFamous);
    // The filter goes on both the combo box and its line edit, because key presses on an editable
    // combo box reach the line edit.
    for (QComboBox* picker : {cboMonth, cboDay}) {
        picker->setEditable(true);
        picker->setInsertPolicy(QComboBox::NoInsert);
        picker->setFont(arial(9.75));
        picker->installEventFilter(this);
        picker->lineEdit()->installEventFilter(this);
    }
    moveTwips(cboMonth, 240, 540, 1575, 315);
    moveTwips(cboDay, 1920, 540, 735, 315);
    auto* needs = make<Label>("Label7", fraFamous);
    needs->setText("Requires an internet connection");
    needs->setFontSpec("Arial", 8.25);
    moveTwips(needs, 240, 1080, 2535, 225);
    makeOption(8, "Connect", fraFamous, 240, 1800, 975);
    makeOption(9, "Exit", fraFamous, 1560, 1800, 855);

    fraDatabase = makePanel("fraDatabase", "Open database...", 2280, 2895, 2535);
    const char* editors[2] = {"Personal records", "Wedding anniversaries"};
    for (int i = 0; i < 2; ++i) {
        auto* option = make<QRadioButton>("optData", fraDatabase, i);
        option->setText(editors[i]);
        moveTwips(option, 240, 360 + i * 360, 2415, 255);
        // Choosing an editor unloads this page at once (openEditor), so the radio button's checked
        // state is never read back.
        platform::on(option, &QRadioButton::clicked, this, [this, i] { openEditor(i); });
    }
    makeOption(7, "Exit", fraDatabase, 240, 1800, 855);

    // No border and so no caption: the calendar takes the whole panel.
    fraCalendar = makePanel("fraCalendar", "Frame3", 2160, 3015, 2715);
    fraCalendar->setBorderStyle(0);
    calCalendar = make<platform::MonthCalendar>("calCalendar", fraCalendar);
    calCalendar->setToolTip("Scroll through the months to view special events");
    moveTwips(calCalendar, 30, 0, 2955, 2430);
    // Every calendar move reaches calCalendar_DateChange, including those made by the code; flags
    // there decide how much of it runs.
    platform::on(calCalendar, &platform::MonthCalendar::dateChanged, this, [this] { calCalendar_DateChange(); });
    makeOption(10, "Exit calendar", fraCalendar, 120, 2475, 1335);
}

void FrmSpecial::buildResults() {
    fraResults = make<Frame>("fraResults", this);
    fraResults->setBackColor(kCreamResults);
    moveTwips(fraResults, 5520, 120, 5655, 7935);

    auto* heading = make<Label>("Label4", fraResults);
    heading->setText("Monthly results...");
    heading->setFontSpec("Times New Roman", 18);
    heading->setForeColor(kHeading);
    moveTwips(heading, 120, 120, 5055, 495);

    struct Half {
        const char* heading;
        const char* headingText;
        const char* caption;
        const char* captionText;
        const char* list;
        const char* shape;
        const char* info;
        const char* infoText;
        const char* details;
        int top;
    };
    // The two halves differ only in names, captions and top: anniversaries sit 3600 twips below
    // birthdays. Each part is placed from top: list +330, shape +1860, heading +1920, details
    // +2220.
    const Half halves[2] = {
        {"Label10", "Birthdays", "lblBirthdays", "Birthdays ", "lstBirthdays", "shpBirth", "txtBirthInfo",
         "Birthday details for...", "txtBDetails", 660},
        {"Label11", "Anniversaries", "lblAnn", "Anniversaries ", "lstAnn", "shpAnn", "txtAnnInfo",
         "Anniversary details for...", "txtADetails", 4260},
    };
    for (int h = 0; h < 2; ++h) {
        const Half& half = halves[h];
        auto* title = make<Label>(half.heading, fraResults);
        title->setText(half.headingText);
        title->setFontSpec("Times New Roman", 12, true);
        title->setForeColor(kHeading);
        moveTwips(title, 240, half.top, 1695, 285);
        auto* caption = make<Label>(half.caption, fraResults);
        caption->setText(half.captionText);
        caption->setFontSpec("Arial", 9.75, true);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        moveTwips(caption, 2040, half.top, 3375, 285);
        auto* list = make<platform::ListBox>(half.list, fraResults);
        list->setFont(arial(9.75));
        moveTwips(list, 240, half.top + 330, 5175, 1455);
        watchMouse(list->viewport());
        auto* shape = make<platform::Shape>(half.shape, fraResults);
        shape->setKind(platform::Shape::RoundedRectangle);
        shape->setBackColor(kDetailsTint);
        shape->setBorderColor(kDetailsTint);
        shape->setBackStyle(0);
        moveTwips(shape, 180, half.top + 1860, 5295, 1440);
        // Its heading holds names: wrapped by the platform's label, in time
        // that grows with its length.
        auto* info = make<platform::WrappingLabel>(half.info, fraResults);
        info->setTextFormat(Qt::PlainText);
        info->setWordWrap(true);  // read as QLabel's: the heading may take more than one line
        info->setContentsMargins(2, 0, 2, 0);
        info->setText(half.infoText);
        info->setFont(arial(kHeadingPoints, true));
        info->setAutoFillBackground(true);
        tint(info, kDetailsTint);
        moveTwips(info, 240, half.top + 1920, 5175, 285);
        auto* details = make<QTextEdit>(half.details, fraResults);
        details->setReadOnly(true);
        details->setAcceptRichText(false);
        platform::showComposedLines(details);
        details->setFrameShape(QFrame::NoFrame);
        details->setFont(arial(9.75));
        details->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tint(details, kDetailsTint);
        // Room for both lines of the details, each wrapped once.
        moveTwips(details, 240, half.top + 2220, 5175, 1095);
        details->hide();
        // Half 0 fills the birthday members and half 1 the anniversary ones; the rest of the page
        // reaches the controls only through these members.
        if (h == 0) {
            lblBirthdays = caption;
            lstBirthdays = list;
            shpBirth = shape;
            txtBirthInfo = info;
            txtBDetails = details;
        } else {
            lblAnn = caption;
            lstAnn = list;
            shpAnn = shape;
            txtAnnInfo = info;
            txtADetails = details;
        }
    }
    // Only a choice of the user's (a click, an arrow key) shows details: the
    // current entry that a list gets with the focus is not chosen.
    platform::on(lstBirthdays, &platform::ListBox::selectedRowChanged, this, [this] {
        if (lstBirthdays->ListIndex() >= 0) lstBirthdays_Click();
    });
    platform::on(lstAnn, &platform::ListBox::selectedRowChanged, this, [this] {
        if (lstAnn->ListIndex() >= 0) lstAnn_Click();
    });
}

void FrmSpecial::setTips() {
    lstBirthdays->setToolTip(kBirthdaysTip);
    lstAnn->setToolTip(kAnnTip);
    // Each lookup needs the option label of that index to exist, so the labels must all be made
    // before setTips runs.
    for (const TipSpec& t : kOptionTips) ctl<Label>("lblOptions", t.index)->setToolTip(t.tip);
    optPrint[0]->setToolTip("Print special events for the displayed month");
    optPrint[1]->setToolTip(" Print special events for the entire year");
    ctl<QRadioButton>("optData", 0)->setToolTip("Edit records for an individual or add a new record");
    ctl<QRadioButton>("optData", 1)->setToolTip("Edit wedding annivarsary records");
    cboMonth->setToolTip("Select a month");
    cboDay->setToolTip("Select a day");
    for (Label* l : lblMonth) l->setToolTip("Click to select a month");
    cboYear->setToolTip("Click to select a year");
}

bool FrmSpecial::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        // Only the two result lists' viewports get the tip and pointer treatment; other watched
        // objects fall through.
        if (watched == lstBirthdays->viewport())
            platform::guarded([&] { onListMouseMove(lstBirthdays, occasions::kNoBirthdays, kBirthdaysTip); });
        else if (watched == lstAnn->viewport())
            platform::guarded([&] { onListMouseMove(lstAnn, occasions::kNoAnniversaries, kAnnTip); });
    }
    // The celebrity-birthdays pickers take their values from their lists:
    // of the typed characters only Backspace passes.
    if (event->type() == QEvent::KeyPress) {
        const bool picker = watched == cboMonth || watched == cboDay || watched == cboMonth->lineEdit() ||
                            watched == cboDay->lineEdit();
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys that type a character are swallowed. Keys with no text, such as the arrows, still
        // move through the list, and Backspace can empty the text, which connectToFamousBirthdays
        // then refuses.
        if (picker && !key->text().isEmpty() && key->key() != Qt::Key_Backspace) return true;
    }
    // Every other event, and each key press not swallowed above, still goes through Form's filter.
    return Form::eventFilter(watched, event);
}

// ---------------------------------------------------------------- load

void FrmSpecial::Load() {
    // The photo box's size is recorded in twips before any photo shows; each click restores the
    // box to this recorded size.
    gPhotoWidth = platform::pixelsToTwips(picPerson->width());
    gPhotoHeight = platform::pixelsToTwips(picPerson->height());
    // The database must be open before the calendar is set, because that date change reads both
    // months from db.
    platform::guarded([this] {
        db.open(shared::databasePath());
        // The date change fills the lists, the year box and the month labels.
        calCalendar->setValue(platform::clock::now());
    });
    modResize::InitControlsToResize(*this);
    platform::passOver([this] { modToolTips::ApplyTipsOnLoad(*this); });
    platform::passOver([] { modThemes::ApplyTheme(); });
}

// ---------------------------------------------------------------- the month

void FrmSpecial::Calendar() { strMonth = occasions::monthName(calCalendar->date().month()); }

void FrmSpecial::clearPhoto() {
    picPerson->hide();
    imgPerson->clearPicture();
    modThemes::ApplyTheme();
}

void FrmSpecial::ThisMonth() {
    // A month already listed is not read again, so a date change within the month keeps the list
    // and its current entry.
    if (strMonth == strLastBirthMonth) return;
    clearPhoto();
    // The list is emptied and m_birthEntries cleared before the read, so a read that fails leaves
    // no stale entries to click.
    fill(lstBirthdays, {});
    m_birthEntries = false;
    txtBDetails->clear();
    lblBirthdays->setText(strMonth + " birthdays");
    showHeading(txtBirthInfo, "Birthday details for...");
    platform::ListRows entries;
    for (const occasions::BirthRow& row : occasions::birthdaysIn(*db, strMonth))
        entries.append(row.peopleId, occasions::birthdayLine(strMonth, row.birthDate, row.firstName, row.lastName));
    // The month's rows carry each person's id as item data, which lstBirthdays_Click reads back.
    m_birthEntries = showMonthEntries({lstBirthdays, txtBDetails, shpBirth}, std::move(entries),
                                      occasions::kNoBirthdays, "Click on a name (above) for more birthday details");
    // Only a month read is not read again: one that could not be read (the
    // file held by another program) is read at its next choice.
    strLastBirthMonth = strMonth;
}

void FrmSpecial::AnnMonth() {
    if (strMonth == strLastAnnMonth) return;
    txtADetails->clear();
    showHeading(txtAnnInfo, "Anniversary details for...");
    lblAnn->setText(strMonth + " anniversaries");
    fill(lstAnn, {});
    m_annEntries = false;
    modConvert::AnnConvert();
    platform::ListRows entries;
    for (const occasions::AnnRow& row : occasions::anniversariesIn(*db, strMonth))
        entries.append(row.annId, occasions::anniversaryLine(row.annMonth, row.annDate, row.spouse1First, row.spouse2First));
    m_annEntries = showMonthEntries({lstAnn, txtADetails, shpAnn}, std::move(entries), occasions::kNoAnniversaries,
                                    "Click on a couple (above) for more anniversary details");
    strLastAnnMonth = strMonth;
}

void FrmSpecial::endEmphasis() {
    // Only the integer parts are compared (14 against 10), so an active day already at normal size
    // is left alone.
    if (int(calCalendar->activeDayFontSize()) != int(kEmphasisSize)) return;
    calCalendar->setActiveDayFontSize(kNormalSize);
    calCalendar->setActiveDayForeColor(0);
}

void FrmSpecial::calCalendar_DateChange() {
    // showOnCalendar sets this flag, so the calendar move it makes for an entry neither refills
    // the lists nor resets the details.
    if (blnIgnoreCalendarEvent) return;
    // Cleared so that the next entry chosen shows its details box and sets its frame's back style
    // again.
    blnBirthDetailsShown = false;
    blnAnnDetailsShown = false;
    endEmphasis();
    Calendar();
    ThisMonth();
    AnnMonth();
    // cboYear_Click sets blnNoCalendarSync, so a year chosen with no month highlighted keeps its
    // text. In that case the calendar shows December of the year before.
    if (!blnNoCalendarSync) {
        showYear(calCalendar->date().year());
        styleMonths(calCalendar->date().month() - 1);
    }
    // A list refilled for a new month has no current entry, so this recomputes details only when
    // the month was unchanged, such as the same month in another year.
    if (lstBirthdays->ListIndex() != -1) lstBirthdays_Click();
    if (lstAnn->ListIndex() != -1) lstAnn_Click();
}

// One label highlighted (white on its own colour), the others plain.
void FrmSpecial::styleMonths(int highlighted) {
    // Any value outside 0 to 11 leaves all twelve labels plain.
    for (int i = 0; i < 12; ++i) {
        if (i == highlighted) {
            lblMonth[i]->setForeColor(kWhite);
            lblMonth[i]->setBackStyle(1);
        } else {
            lblMonth[i]->setBackStyle(0);
            lblMonth[i]->setForeColor(kMonthText);
        }
    }
}

// The year box shows a year with that year as its chosen entry: leaving the
// box then finds nothing new to take (an editable combo box takes its text
// when the focus leaves it and the text names another entry).
void FrmSpecial::showYear(int year) {
    // findText needs an exact entry, so a year outside 1900 to 2050 shows only as edit text, with
    // the current entry left unchanged.
    const int entry = cboYear->findText(QString::number(year));
    if (entry >= 0)
        cboYear->setCurrentIndex(entry);
    else
        cboYear->setEditText(QString::number(year));
}

// The year in the year box; a text that is not a year of the calendar gives
// way to the calendar's year.
int FrmSpecial::typedYear() {
    bool ok = false;
    const int year = cboYear->currentText().trimmed().toInt(&ok);
    // The range is the calendar's, not the list's, so a typed 1899 stands if the calendar reaches
    // it.
    if (ok && year >= platform::MonthCalendar::firstDate().year() &&
        year <= platform::MonthCalendar::lastDate().year())
        return year;
    // Text that is no usable year, such as "abc" or an empty box, is replaced by the calendar's
    // year, which is then used.
    const int shown = calCalendar->date().year();
    showYear(shown);
    return shown;
}

void FrmSpecial::lblMonth_Click(int index) {
    styleMonths(index);
    // The label's month starts on its first day in the year the box shows; for example, index 2
    // with "2024" gives 1 March 2024.
    calCalendar->setValue(QDateTime(QDate(typedYear(), index + 1, 1), QTime(0, 0)));
    endEmphasis();
}

// Hovering highlights the label under the pointer; onPageMouseMove puts the highlight back on the
// calendar's month.
void FrmSpecial::lblMonth_MouseMove(int index) { styleMonths(index); }

void FrmSpecial::cboYear_Click() {
    // A label with back style 1 is the highlighted one; the last such label wins, and none leaves
    // month 0.
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (lblMonth[i]->backStyle() == 1) month = i + 1;
    const int year = typedYear();
    // Month 0 is December of the year before, as a date built from parts gives it.
    const QDate first = month == 0 ? QDate(year - 1, 12, 1) : QDate(year, month, 1);
    // The flag is cleared on both paths, even when setValue throws, so later date changes sync the
    // year box and labels again.
    blnNoCalendarSync = true;
    try {
        calCalendar->setValue(QDateTime(first, QTime(0, 0)));
    } catch (...) {
        blnNoCalendarSync = false;
        throw;
    }
    blnNoCalendarSync = false;
}

// ---------------------------------------------------------------- details

// Moves the calendar to the occasion's day in the shown year without a
// refresh, and emphasises the day unless 29 February gave way to 1 March.
void FrmSpecial::showOnCalendar(int month, int day, const QString& february29) {
    // The year is read before the move, so the occasion shows in the year the calendar was already
    // showing.
    strYear = QString::number(calCalendar->date().year());
    const occasions::ShownDay shown = occasions::shownDay(month, day, strYear.toInt());
    datEventDate = shown.date;
    // When 29 February gave way, the details name the date with the caller's text for 29 February
    // instead of the record's.
    if (shown.substituted) strMonthDay = february29;
    // The flag makes calCalendar_DateChange return at once, so the lists, current entries and
    // details stay as they are.
    blnIgnoreCalendarEvent = true;
    try {
        calCalendar->setValue(QDateTime(shown.calendarDay(), QTime(0, 0)));
    } catch (...) {
        blnIgnoreCalendarEvent = false;
        throw;
    }
    blnIgnoreCalendarEvent = false;
    // Emphasis goes only on the occasion's own day; endEmphasis or Exit calendar removes it.
    if (!shown.substituted) {
        calCalendar->setActiveDayFontSize(kEmphasisSize);
        calCalendar->setActiveDayForeColor(kEmphasisColour);
    }
}

void FrmSpecial::showPhoto(const QString& path) {
    // The previous photo is cleared first, so a record with no readable picture shows none.
    imgPerson->clearPicture();
    picPerson->hide();
    imgPerson->setStretch(false);
    const QImage picture = personPhotos::readPicture(path);
    if (!picture.isNull()) {
        imgPerson->setPicture(QPixmap::fromImage(picture));
        imgPerson->show();
    }
    if (!imgPerson->hasPicture()) {
        picPerson->hide();
        modThemes::ApplyTheme();
        return;
    }
    // A photo takes the place of the theme picture; with none, ApplyTheme above brings the theme
    // back.
    picThemes->hide();
    picThemes->clearPicture();
    modImages::ShowInBox(*this, *picPerson, *imgPerson);
}

void FrmSpecial::lstBirthdays_Click() {
    const int row = lstBirthdays->ListIndex();
    if (!m_birthEntries || row < 0) return;
    // The record is read again by the item's id; a record that is gone, or that now falls in
    // another month, shows nothing new.
    const std::optional<occasions::BirthRow> found = occasions::person(*db, lstBirthdays->ItemData(row));
    if (!found || text(found->birthMonth) != strMonth) return;
    const occasions::BirthRow& p = *found;
    // The box goes back to its recorded size before the photo is fitted, and the size is then
    // recorded again in twips from its actual pixels.
    picPerson->resize(platform::twipsToPixels(gPhotoWidth), platform::twipsToPixels(gPhotoHeight));
    gCurrentPeopleID = p.peopleId;
    gPhotoWidth = platform::pixelsToTwips(picPerson->width());
    gPhotoHeight = platform::pixelsToTwips(picPerson->height());
    showPhoto(personPhotos::photoPath(p.peopleId));
    // With no birth date the details say there is no information, and the calendar and heading
    // stay as they were.
    if (p.birthDate.isNull()) {
        tint(txtBDetails, kDetailsTint, 0);
        txtBDetails->setPlainText(kNoInformation);
        return;
    }
    // A record of "March" and "14" gives "March, 14".
    strMonthDay = text(p.birthMonth) + ", " + text(p.birthDate);
    showHeading(txtBirthInfo, occasions::birthdayHeading(p.firstName));
    // The day is counted in the shown year: monthNumber gives 3 for the third name in the list,
    // and wholeNumber turns the date text into a day.
    const int month = monthNumber(p.birthMonth);
    const int day = occasions::wholeNumber(text(p.birthDate));
    showOnCalendar(month, day, "February, 29");
    const QDate today = platform::clock::today();
    const int shownYear = strYear.toInt();
    // daysTo is negative once the day has passed in the shown year, and the flag tells timingLine
    // when the shown year is not this year.
    const QString timing = occasions::timingLine(occasions::Occasion::Birthday, platform::isolated(p.firstName),
                                                 today.daysTo(datEventDate), shownYear != today.year(), shownYear);
    QString age;
    // Without a birth year the age line stays empty, so the details' second line is blank.
    if (!p.birthYear.isNull()) {
        const int year = occasions::wholeNumber(text(p.birthYear));
        const QDate born = occasions::countedFrom(month, day, year);
        age = occasions::ageLine(occasions::pronoun(p.gender, p.firstName), text(p.birthYear),
                                 occasions::WholeYearsBetween(QDateTime(born, QTime(0, 0)), platform::clock::now()));
    }
    // Only the first entry after a date change shows the box and sets the frame's back style;
    // later ones only change the text.
    if (!blnBirthDetailsShown) {
        blnBirthDetailsShown = true;
        txtBDetails->show();
        shpBirth->setBackStyle(1);
    }
    txtBDetails->setPlainText(timing + "\n" + age);
}

void FrmSpecial::lstAnn_Click() {
    const int row = lstAnn->ListIndex();
    if (!m_annEntries || row < 0) return;
    const std::optional<occasions::AnnRow> found = occasions::couple(*db, lstAnn->ItemData(row));
    if (!found || text(found->annMonth) != strMonth) return;
    const occasions::AnnRow& c = *found;
    picPerson->resize(platform::twipsToPixels(gPhotoWidth), platform::twipsToPixels(gPhotoHeight));
    gPhotoWidth = platform::pixelsToTwips(picPerson->width());
    gPhotoHeight = platform::pixelsToTwips(picPerson->height());
    showPhoto(personPhotos::couplePhotoPath(c.annId));
    if (c.annDate.isNull()) {
        tint(txtADetails, kDetailsTint, 0);
        txtADetails->setPlainText(kNoInformation);
        return;
    }
    // The spouse ids are set only for a couple with a wedding date; other couples leave the
    // previous ids in place.
    gSpouse1ID = c.spouse1Id.toLongLong();
    gSpouse2ID = c.spouse2Id.toLongLong();
    // Unlike a birthday, there is no comma: "March" and "14" give "March 14", which matches
    // "February 29" below.
    strMonthDay = text(c.annMonth) + " " + text(c.annDate);
    showHeading(txtAnnInfo, occasions::anniversaryHeading(c.spouse1First, c.spouse1Last, c.spouse2First, c.spouse2Last));
    const int month = monthNumber(c.annMonth);
    const int day = occasions::wholeNumber(text(c.annDate));
    showOnCalendar(month, day, "February 29");
    const QDate today = platform::clock::today();
    const int shownYear = strYear.toInt();
    const QString subject = occasions::coupleNames(c.spouse1First, c.spouse2First);
    const QString timing = occasions::timingLine(occasions::Occasion::Anniversary, subject,
                                                 today.daysTo(datEventDate), shownYear != today.year(), shownYear);
    QString married;
    if (!c.annYear.isNull()) {
        const QDate wed = occasions::countedFrom(month, day, occasions::wholeNumber(text(c.annYear)));
        married = occasions::marriageLine(
            text(c.annYear), occasions::WholeYearsBetween(QDateTime(wed, QTime(0, 0)), platform::clock::now()),
            today.year());
    }
    if (!blnAnnDetailsShown) {
        blnAnnDetailsShown = true;
        txtADetails->show();
        shpAnn->setBackStyle(1);
    }
    txtADetails->setPlainText(timing + "\n" + married);
}

// ---------------------------------------------------------------- options

void FrmSpecial::openPanel(QWidget* panel) {
    // Raising puts the panel above any other panel that shares its place on the page.
    panel->raise();
    panel->show();
}

void FrmSpecial::lblOptions_Click(int index) {
    switch (index) {
    case 0:
        backToMain();
        break;
    case 1:
        modHelp::CloseHelp();
        openPanel(fraCalendar);
        break;
    case 2:
        printSpecialEvents();
        break;
    case 3:
        // An auto-exclusive radio button cannot be unchecked while it is checked, so exclusivity
        // is lifted around setChecked(false) to clear both.
        for (QRadioButton* option : optPrint) {
            option->setAutoExclusive(false);
            option->setChecked(false);
            option->setAutoExclusive(true);
        }
        chkAgeAnn->setChecked(false);
        chkDate->setChecked(false);
        fraPrint->hide();
        break;
    case 4:
        openPanel(fraPrint);
        break;
    case 5:
        fillFamousPickers();
        openPanel(fraFamous);
        break;
    case 6:
        openPanel(fraDatabase);
        break;
    case 7:
        fraDatabase->hide();
        break;
    case 8:
        connectToFamousBirthdays();
        break;
    case 9:
        fraFamous->hide();
        break;
    case 10:
        // Unlike endEmphasis, this resets the active day's look whether or not a day was
        // emphasised.
        calCalendar->setActiveDayFontSize(kNormalSize);
        calCalendar->setActiveDayForeColor(0);
        fraCalendar->hide();
        break;
    default:
        break;
    }
}

void FrmSpecial::backToMain() {
    // The page is unloaded first, then the chosen person and spouses are cleared before the main
    // page shows.
    platform::forms::unload(this);
    gCurrentPeopleID = 0;
    gSpouse1ID = 0;
    gSpouse2ID = 0;
    frmIntro().Show();
}

void FrmSpecial::fillFamousPickers() {
    cboMonth->clear();
    cboDay->clear();
    cboMonth->addItems(shared::readMonthsFile());
    // Days 1 to 31 are offered for every month; a day the month lacks goes to the site as chosen.
    for (int day = 1; day <= 31; ++day) cboDay->addItem(QString::number(day));
    const QDate today = platform::clock::today();
    cboMonth->setEditText(occasions::monthName(today.month()));
    cboDay->setEditText(QString::number(today.day()));
}

void FrmSpecial::connectToFamousBirthdays() {
    // Empty text is possible only through Backspace, since eventFilter lets no other typing into
    // the pickers.
    if (cboMonth->currentText().isEmpty()) {
        msgBox("You have not entered a month");
        return;
    }
    if (cboDay->currentText().isEmpty()) {
        msgBox("You have not entered a day");
        return;
    }
    // Nothing is said when no browser takes the page.
    platform::desktop::openUrl(
        occasions::famousBirthdaysUrl(famousSite(), cboMonth->currentText(), cboDay->currentText()));
}

void FrmSpecial::openEditor(int index) {
    // Index 0 opens the personal records editor and any other index opens the anniversaries
    // editor.
    platform::forms::unload(this);
    if (index == 0)
        frmNew().Show();
    else
        frmAnn().Show();
}

// ---------------------------------------------------------------- printing

void FrmSpecial::printSpecialEvents() {
    // Only people are counted, so a database with anniversaries but no people prints nothing.
    if (occasions::peopleCount(*db) == 0) {
        msgBox("There are no records in the database");
        return;
    }
    if (!optPrint[0]->isChecked() && !optPrint[1]->isChecked()) {
        msgBox("You must select a printing option");
        return;
    }
    occasions::SpecialPrintout what;
    // The second option prints every month; otherwise the printout is the month the calendar
    // shows, strMonth.
    what.allMonths = optPrint[1]->isChecked();
    what.month = strMonth;
    what.withDate = chkDate->isChecked();
    what.withAges = chkAgeAnn->isChecked();
    // Cancel prints nothing and says nothing; a failure drops the whole job.
    const platform::PrintResult result = platform::printJob([&] {
        // The time is taken inside the job, after the print dialog, so dates and ages are those at
        // printing.
        what.now = platform::clock::now();
        const QList<occasions::BirthRow> people =
            what.allMonths ? occasions::allBirthdays(*db) : occasions::birthdaysIn(*db, strMonth);
        const QList<occasions::AnnRow> couples =
            what.allMonths ? occasions::allAnniversaries(*db) : occasions::anniversariesIn(*db, strMonth);
        occasions::printSpecialEvents(what, people, couples);
    });
    // Cancel and failure both return here without a message; only a job that printed reports
    // completion.
    if (result != platform::PrintResult::Printed) return;
    msgBox("Printing completed");
}

// ---------------------------------------------------------------- layout and pointer

// A heading shows whole: one too long for its box is drawn smaller, down to
// a size still easily read, and past that goes on in the lines below, its
// panel growing down and its details box moving down with it.
void FrmSpecial::showHeading(QLabel* info, const QString& heading) {
    info->setText(heading);
    fitHeading(info);
}

void FrmSpecial::fitHeading(QLabel* info) {
    // Which half the heading belongs to is decided by the heading label alone, and fixes which
    // details box and frame move with it.
    const bool birthday = info == txtBirthInfo;
    QWidget* details = birthday ? txtBDetails : txtADetails;
    QWidget* panel = birthday ? static_cast<QWidget*>(shpBirth) : shpAnn;
    // All three go back to their resize places first, so growth from an earlier fit is not added
    // twice.
    for (QWidget* w : {static_cast<QWidget*>(info), details, panel}) w->setGeometry(modResize::PlaceOf(*this, *w));
    const QString heading = info->text();
    // The room is 95% of the content width: 500 pixels of content give 475 for the heading.
    const double room = info->contentsRect().width() * kDesktopSpread;
    QFont font = arial(kHeadingPoints, true);
    // Each step takes 0.25 points off, so from 9.75 the font reaches 7 after 11 steps. A heading
    // still too wide at 7 keeps that size and wraps.
    while (font.pointSizeF() > kSmallestHeadingPoints && QFontMetricsF(font).horizontalAdvance(heading) > room)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    info->setFont(font);
    qreal wrapped = 0;
    // The heading's lines, wrapped at the same room in the chosen font, are summed into the height
    // needed.
    for (const platform::TextLine& line : platform::textLines(heading, font, room)) wrapped += line.height;
    const QMargins margins = info->contentsMargins();
    // Two lines of 15 pixels with no margins in a 19-pixel label give grow = 30 - 19 = 11; the
    // label, the details offset and the frame all take those 11 pixels.
    const int grow = int(std::ceil(wrapped)) + margins.top() + margins.bottom() - info->height();
    if (grow <= 0) return;
    info->resize(info->width(), info->height() + grow);
    details->move(details->x(), details->y() + grow);
    panel->resize(panel->width(), panel->height() + grow);
}

void FrmSpecial::onResize() {
    // The photo box is hidden while controls move, then its new size is recorded and the photo
    // fitted to it.
    picPerson->hide();
    modResize::ResizeControls(*this);
    fitHeading(txtBirthInfo);
    fitHeading(txtAnnInfo);
    imgPerson->setStretch(false);
    gPhotoWidth = platform::pixelsToTwips(picPerson->width());
    gPhotoHeight = platform::pixelsToTwips(picPerson->height());
    modImages::ShowInBox(*this, *picPerson, *imgPerson);
}

void FrmSpecial::onPageMouseMove() {
    modMouseMove::OptionsReset(*this);
    modMouseMove::OptionsColorReset(*this);
    // Leaving a label for the page returns the highlight to the calendar's month.
    styleMonths(calCalendar->date().month() - 1);
}

// The tip and the hand pointer only while the list holds entries.
void FrmSpecial::onListMouseMove(platform::ListBox* list, const char* emptyLine, const char* tip) {
    const QString first = list->ListCount() > 0 ? list->List(0) : QString();
    // A month with no entries is recognised by its one line, the none line, whose text matches
    // emptyLine.
    if (first == QLatin1String(emptyLine)) {
        list->setToolTip(QString());
        list->viewport()->setCursor(Qt::ArrowCursor);
        return;
    }
    // With tips turned off, the list keeps the hand pointer but shows no tip.
    list->setToolTip(gToolTipsOff ? QString() : QString::fromLatin1(tip));
    list->viewport()->setCursor(Qt::PointingHandCursor);
}
