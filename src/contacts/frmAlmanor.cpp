/*
 * The contacts page: a window that lists every person by name, shows the ticked items of the
 * chosen person in read-only panes, and from there sends e-mail, writes letters, copies to the
 * clipboard, prints one person or everyone, or opens the editors. The constructor builds every
 * control from the constant tables below. Load reaches openPeople, which fills the list off the
 * window and then opens m_rsPeople over the list's keys. A name click moves m_rsPeople to that
 * row's key, sets gCurrentPeopleID and refreshes the ticked panes. FindContact, FindSpecial,
 * FindNotes and TitleChange each return at once while gCurrentPeopleID is zero, so ticking boxes
 * with nobody chosen changes no pane.
 */
#include "frmAlmanor.h"

#include "anniversaries/frmAnn.h"
#include "contactPrint.h"
#include "letters.h"
#include "person_editor/frmNew.h"
#include "person_editor/personCouples.h"
#include "shared/personPhotos.h"
#include "platform/core/clock.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/listFilling.h"
#include "platform/widgets/lists.h"
#include "platform/data/database.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/system.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guard.h"
#include "platform/print/printer.h"
#include "platform/widgets/twips.h"
#include "shared/globals.h"
#include "shared/modImages.h"
#include "shared/modMouseMove.h"
#include "shared/modResize.h"
#include "shared/modThemes.h"
#include "shared/modToolTips.h"
#include "shared/optionLabel.h"
#include "shared/program.h"
#include "shell/frmIntro.h"
#include "shell/pictures.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QTextEdit>
#include <algorithm>

using contacts::Field;
using platform::arial;
using platform::CheckBox;
using platform::Frame;
using platform::Label;
using platform::moveTwips;
using platform::passOver;
using platform::dialogs::msgBox;

namespace {

using platform::kCream;
// The panes' fill and their rounded frames share this tint, so each frame reads as a soft border
// around its pane.
constexpr unsigned kPaneTint = platform::kReadOnlyTint;
constexpr unsigned kHeadingBack = 0x4EA8D2;
using platform::kWhite;
constexpr unsigned kMainBack = platform::kGold;
// Width in twips of the hidden notes box. It is set at build and again after every resize, so the
// box always wraps notes at the width noteDisplayLines assumes.
constexpr int kNotesBoxWidth = 6135;

// Shared by Clip and by a one-person print when no person is selected.
const char* const kNoSelection = "Please select a name";
const char* const kTextEditorFailure = "Sorry, the text editor is either not on your system or cannot be opened.";
const char* const kWordProcessorFailure =
    "Sorry, the word processor is either not on your system or cannot be opened.";
// Caption of the message boxes that report a letter that could not be opened.
const char* const kLetterTitle = "Kinfolio";

// index is the lblOptions index that onOption switches on; top is in twips.
struct OptionSpec {
    int index;
    const char* caption;
    int top;
};
// The options on the page itself, top to bottom.
const OptionSpec kPageOptions[5] = {
    {3, " Send an email", 6840},  {1, " Print records", 7080},    {2, " Write a letter", 7320},
    {11, " Open database", 7560}, {4, " Copy to clipboard", 7800},
};

struct TipSpec {
    int index;
    const char* tip;
};
// Looked up by lblOptions index in setTips. Index 8 has no entry, and no option label with index 8
// is made on this page.
const TipSpec kOptionTips[12] = {
    {0, "Go back to the main page"},
    {1, "Print lists of selected information"},
    {2, "Start a letter to the selected individual"},
    {3, "Send an email to the selected individual"},
    {4, "Copy selected items to clipboard"},
    {5, "Close"},
    {6, "Open the text editor"},
    {7, "Open the word processor"},
    {9, "Close"},
    {10, "Print"},
    {11, "Open database for editing"},
    {12, "Close"},
};
const char* const kRetrieveTip = "Select items to retrieve";

// The contact items by check box index: caption, top of the box, the pane
// with its frame shape, the field shown and the pane's height.
struct ContactItem {
    const char* caption;
    int top;
    const char* pane;
    const char* shape;
    const char* column;
    int paneHeight;
};
// Rows follow chkInfo's indices, not the screen order; the tops place them as home phone, mobile,
// business, email and address. Address has no column because its multi-line pane is built from the
// six fields of addressFields.
const ContactItem kContactItems[5] = {
    {"Home phone", 960, "txtPhoneInfo", "shpPhone", "Phone", 285},
    {"Email", 2040, "txtEmailInfo", "shpEmail", "Email", 285},
    {"Address", 2380, "txtAddress", "shpAddress", nullptr, 1095},
    {"Mobile", 1320, "txtMobileInfo", "shpMobile", "Mobile", 285},
    {"Business phone", 1680, "txtBusInfo", "shpBus", "Business", 285},
};
// The one-field contact panes, in the order they are filled.
const int kSinglePaneOrder[4] = {0, 3, 1, 4};

// month, day and year are the People fields that occasionPane joins into one date text.
struct OccasionItem {
    const char* caption;
    int top;
    const char* pane;
    const char* shape;
    const char* month;
    const char* day;
    const char* year;
};
const OccasionItem kOccasionItems[2] = {
    {"Birthday", 4560, "txtBirthInfo", "shpBirth", "BirthMonth", "BirthDate", "BirthYear"},
    {"Anniversary", 4920, "txtAnnInfo", "shpAnn", "AnnMonth", "AnnDate", "AnnYear"},
};

// Every pane with its frame, so clearResults can hide them all, the notes pane included.
const char* const kAllPanes[8][2] = {
    {"txtPhoneInfo", "shpPhone"}, {"txtMobileInfo", "shpMobile"}, {"txtBusInfo", "shpBus"},
    {"txtEmailInfo", "shpEmail"}, {"txtAddress", "shpAddress"},   {"txtBirthInfo", "shpBirth"},
    {"txtAnnInfo", "shpAnn"},     {"txtNotes", "shpNotes"},
};

bool ticked(const CheckBox* box) { return box->isChecked(); }

// A letter that was written but could not be opened is still in its folder:
// the message says where, so the user can open it by hand.
QString letterFailure(const char* failure, const std::optional<QString>& savedAs) {
    // With a saved path, the failure text gains a second paragraph naming the file with the
    // platform's separators; with none, the bare failure text is shown.
    QString text = QString::fromUtf8(failure);
    if (savedAs) text += QStringLiteral("\n\nThe letter was saved as %1").arg(QDir::toNativeSeparators(*savedAs));
    return text;
}

// Base colours the edit area of line and text edits, Window colours frames. Both take the same
// back colour, so a pane and its background match.
void setTint(QWidget* w, unsigned back, unsigned text = 0x000000) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, platform::bgr(back));
    p.setColor(QPalette::Window, platform::bgr(back));
    p.setColor(QPalette::Text, platform::bgr(text));
    w->setPalette(p);
}

// The page's small picture under the option panels: an address card with a
// pencil lying across it.
QPixmap addressCardPicture() {
    // The canvas is 133 by 120 pixels. After translate and rotate, the pencil is drawn in its own
    // frame: a 56-unit body, an 8-unit end beyond it, and a point reaching back to -12.
    shell::Canvas canvas(133, 120);
    QPainter& p = canvas.painter();
    p.setPen(QPen(QColor(0x80, 0x80, 0x00), 2));
    p.setBrush(QColor(0xFF, 0xFF, 0xF4));
    p.drawRoundedRect(QRectF(8, 18, 110, 74), 6, 6);
    p.setBrush(QColor(0xD2, 0xA8, 0x4E));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(18, 30, 24, 24));
    p.drawRoundedRect(QRectF(14, 56, 32, 22), 8, 8);
    p.setPen(QPen(QColor(0x9A, 0x9A, 0x9A), 2));
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(54, 36 + i * 12), QPointF(108, 36 + i * 12));
    p.translate(64, 100);
    p.rotate(-30);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF0, 0xC0, 0x30));
    p.drawRect(QRectF(0, -5, 56, 10));
    p.setBrush(QColor(0xE8, 0xB0, 0xA0));
    p.drawRect(QRectF(56, -5, 8, 10));
    p.setBrush(QColor(0xF5, 0xDE, 0xB3));
    p.drawPolygon(QPolygonF({QPointF(0, -5), QPointF(-12, 0), QPointF(0, 5)}));
    return canvas.picture();
}

}  // namespace

// ---------------------------------------------------------------- the page

FrmAlmanor::FrmAlmanor() : Form(FormName, Kind::MdiChild, 11340, 8430) {
    // The build order matters. The three panels come after the page options and the picture so
    // they lie above them, and buildResults comes last because it makes the panes and check boxes
    // the other routines look up.
    setWindowTitle("Personal information");
    setBackColor(kCream);
    buildTitle();
    buildNameList();
    buildOptions();
    buildPrintPanel();
    buildLetterPanel();
    buildDatabasePanel();
    buildResults();

    // Every 500 ms tick goes to onTimer. The timer is enabled in Load and after each copy to the
    // clipboard, and it disables itself once "Done" is hidden.
    tmrTimer = new platform::Timer(this);
    addControl(tmrTimer, "tmrTimer");
    tmrTimer->setInterval(500);
    platform::on(tmrTimer, &platform::Timer::tick, this, [this] { onTimer(); });

    platform::on(this, &Form::resized, this, [this] { onResize(); });
    // A move over the bare page clears every hover highlight: the name orders, the options and the
    // Check all and Clear all choices.
    platform::on(this, &Form::mouseMoved, this, [this] {
        modMouseMove::AllReset(*this);
        modMouseMove::NamesReset(*this);
        modMouseMove::OptionsReset(*this);
        modMouseMove::OptionsColorReset(*this);
    });
}

FrmAlmanor::~FrmAlmanor() = default;

void FrmAlmanor::watchMouse(QWidget* w) {
    // Tracking sends MouseMove events with no button held. eventFilter turns them into hover
    // resets.
    w->setMouseTracking(true);
    w->installEventFilter(this);
}

Label* FrmAlmanor::makeOption(int index, const QString& caption, QWidget* parent, int left, int top, int width) {
    // Every option label, on the page or on a panel, sends its clicks to onOption with its own
    // index.
    return shared::makeOptionLabel(*this, parent, index, caption, left, top, width, 0,
                                   [this](int i) { onOption(i); });
}

void FrmAlmanor::buildTitle() {
    auto* title = make<Label>("lblTitle", this);
    title->setText("Find");
    title->setFontSpec("Times New Roman", 27.75);
    title->setForeColor(0x808000);
    moveTwips(title, 0, 0, 1335, 615);
    auto* second = make<Label>("Label2", this);
    second->setText(" i n f o r m a t i o n");
    second->setFontSpec("Arial", 8.25, true);
    moveTwips(second, 0, 480, 1695, 285);
    for (Label* l : {title, second})
        platform::on(l, &Label::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });

    auto* back = makeOption(0, "<< Main", this, 120, 840, 975);
    back->setBackColor(kMainBack);
    back->setAlignment(Qt::AlignCenter);
    back->setToolTip("Go back to the main page");

    auto* block = make<platform::Shape>("Shape15", this);
    block->setFill(0xDDEBF3);
    block->setBorderStyle(0);
    moveTwips(block, 1320, 1320, 240, 240);

    // picThemes shows the theme picture and picPerson holds the person's photo in imgPerson.
    // showPhoto shows one and hides the other.
    picThemes = make<platform::PictureBox>("picThemes", this);
    picThemes->setBackColor(kWhite);
    moveTwips(picThemes, 1680, 120, 3735, 3495);

    picPerson = make<platform::PictureBox>("picPerson", this);
    picPerson->setBackColor(kWhite);
    moveTwips(picPerson, 1920, 120, 3495, 3495);
    picPerson->hide();
    imgPerson = make<platform::Image>("imgPerson", picPerson);
    moveTwips(imgPerson, 480, 240, 2685, 2865);
    imgPerson->hide();
}

void FrmAlmanor::buildNameList() {
    auto* frame = make<platform::Shape>("shpNames", this, -1);
    frame->setKind(platform::Shape::RoundedRectangle);
    frame->setBorderColor(0x808000);
    moveTwips(frame, 120, 3660, 5295, 2700);

    auto* heading = make<Label>("Label3", this);
    heading->setText(" Select a name....");
    heading->setFontSpec("Arial", 9.75, true);
    moveTwips(heading, 120, 3720, 2295, 285);

    lblName = make<Label>("lblName", this);
    lblName->setFontSpec("Arial", 9.75, true);
    lblName->setForeColor(0x808000);
    // A label sets a right-to-left text at its right end, which here lies
    // past the list's edge: every name starts at the left, as the list's do.
    lblName->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    moveTwips(lblName, 2400, 3800, 3015, 375);

    // Each row carries a person's key as ItemData. onNameClicked uses that key as the recordset
    // bookmark.
    lstNames = make<platform::ListBox>("lstNames", this);
    m_filling = new platform::ListFilling(this);
    lstNames->setFont(arial(9.75));
    lstNames->setCursor(Qt::PointingHandCursor);
    lstNames->setToolTip("Click on a name");
    moveTwips(lstNames, 240, 4080, 5055, 1740);
    watchMouse(lstNames->viewport());
    // A click on the entry that is already chosen chooses it again (after a
    // print of everyone no person is selected, though the entry still is).
    platform::on(lstNames, &platform::ListBox::selectedRowChanged, this, [this] {
        // ListIndex is -1 when the selection is cleared, for example by reselectShownPerson with
        // nobody shown; that change opens nobody.
        if (lstNames->ListIndex() >= 0) onNameClicked(lstNames->ListIndex());
    });
    // A click on a name that could not be shown leaves the entry unselected:
    // that click is over.
    connect(lstNames, &platform::ListBox::rowClicked, this, [this](int row) {
        // Only a click on the already selected row gets here, and only while that row's key is not
        // the shown person. A click on any other row already went through selectedRowChanged.
        if (row == lstNames->ListIndex() && lstNames->ItemData(row) != gCurrentPeopleID)
            platform::guarded([&] { onNameClicked(row); });
    });

    // Shown only by DAOPeople when People has no rows. It covers the empty list.
    txtEmpty = make<QLineEdit>("txtEmpty", this);
    txtEmpty->setText("No names available. Open the database to make entries.");
    txtEmpty->setReadOnly(true);
    txtEmpty->setFrame(false);
    moveTwips(txtEmpty, 280, 4125, 4650, 375);
    txtEmpty->hide();

    auto* arrange = make<Label>("lblArrange", this, 0);
    arrange->setText("Arrange by:");
    arrange->setFontSpec("Arial", 9.75, true);
    moveTwips(arrange, 360, 5910, 1215, 255);
    platform::on(arrange, &Label::mouseMoved, this, [this] { modMouseMove::NamesReset(*this); });

    // Both orders share the name lblNames, so setTips and openPeople reach them as indices 0 and
    // 1, and onNameOrder gets that index.
    Label* first = makeChoice("lblNames", 0, "First Name", this, 1800, 5910, 1095);
    Label* last = makeChoice("lblNames", 1, "Last Name", this, 3240, 5910, 1095);
    for (Label* order : {first, last}) {
        const int i = order == first ? 0 : 1;
        platform::on(order, &Label::clicked, this, [this, i] { onNameOrder(i); });
        platform::on(order, &Label::mouseMoved, this, [this, i] { modMouseMove::NamesMouseOver(*this, i); });
    }
}

// A clickable label of a pair (the name orders, Check all and Clear all).
Label* FrmAlmanor::makeChoice(const QString& name, int index, const QString& caption, QWidget* parent, int left,
                              int top, int width) {
    auto* choice = make<Label>(name, parent, index);
    choice->setText(caption);
    choice->setFontSpec("Arial", 9.75);
    choice->setBackColor(kWhite);
    choice->setAlignment(Qt::AlignCenter);
    choice->setCursor(Qt::PointingHandCursor);
    moveTwips(choice, left, top, width, 240);
    return choice;
}

void FrmAlmanor::buildOptions() {
    auto* heading = make<Label>("Label1", this);
    heading->setText(" Options");
    heading->setFontSpec("Arial", 9.75, true);
    moveTwips(heading, 360, 6480, 1695, 285);
    // Each page option is 1815 twips wide at left 360; the tops step down the column in 240-twip
    // rows.
    for (const OptionSpec& o : kPageOptions) makeOption(o.index, o.caption, this, 360, o.top, 1815);

    auto* picture = make<platform::Image>("Image3", this);
    picture->setStretch(true);
    picture->setPicture(addressCardPicture());
    moveTwips(picture, 2640, 6480, 1995, 1800);

    // Shown by Clip after a copy; onTimer hides it a little later.
    lblDone = make<Label>("lblDone", this);
    lblDone->setText("Done");
    lblDone->setFontSpec("Arial", 9.75, true);
    lblDone->setForeColor(0x0000C0);
    moveTwips(lblDone, 1200, 8040, 855, 255);
    lblDone->hide();
}

Frame* FrmAlmanor::makePanel(const QString& name, const QString& caption) {
    // All three panels share one rectangle and start hidden. openPanel raises the one opened, so
    // the latest opened lies on top of any other still open.
    auto* panel = make<Frame>(name, this);
    panel->setTitle(caption);
    panel->setBackColor(kCream);
    moveTwips(panel, 2280, 6480, 2895, 1695);
    panel->hide();
    platform::on(panel, &Frame::mouseMoved, this, [this] { modMouseMove::OptionsColorReset(*this); });
    return panel;
}

void FrmAlmanor::buildPrintPanel() {
    fraPrint = makePanel("fraPrint", "Print records...");
    const char* modes[2] = {"One individual", "All individuals"};
    for (int i = 0; i < 2; ++i) {
        // The two print modes are auto-exclusive within fraPrint. printRecords reads which one is
        // checked, and option 5 unchecks both.
        optPrint[i] = make<QRadioButton>("optPrint", fraPrint, i);
        optPrint[i]->setText(modes[i]);
        moveTwips(optPrint[i], 240, 300 + i * 300, 2415, 240);
        watchMouse(optPrint[i]);
    }
    chkDate = make<CheckBox>("chkDate", fraPrint);
    chkDate->setText("Add current date");
    moveTwips(chkDate, 240, 900, 2415, 240);
    makeOption(10, "Print", fraPrint, 240, 1290, 855);
    makeOption(5, "Exit", fraPrint, 1560, 1290, 855);
}

void FrmAlmanor::buildLetterPanel() {
    fraLetter = makePanel("fraLetter", "Select a program...");
    // The caption is too long for one line, so this box wraps it over its 480-twip height.
    chkAddress = new platform::WrappingCheckBox(fraLetter);
    addControl(chkAddress, "chkAddress");
    chkAddress->setText("Include recipient's address with salutation");
    moveTwips(chkAddress, 240, 300, 2535, 480);
    makeOption(6, "Text editor", fraLetter, 240, 840, 2415);
    makeOption(7, "Word processor", fraLetter, 240, 1095, 2415);
    makeOption(9, "Exit", fraLetter, 240, 1350, 855);
}

void FrmAlmanor::buildDatabasePanel() {
    fraDatabase = makePanel("fraDatabase", "Open database...");
    const char* captions[2] = {"Personal records", "Wedding anniversaries"};
    for (int i = 0; i < 2; ++i) {
        auto* option = make<QRadioButton>("optData", fraDatabase, i);
        option->setText(captions[i]);
        moveTwips(option, 240, i == 0 ? 360 : 720, 2295, 240);
        // A click opens the editor at once: openEditor unloads this page before showing the
        // editor.
        platform::on(option, &QRadioButton::clicked, this, [this, i] { openEditor(i); });
    }
    makeOption(12, "Exit", fraDatabase, 240, 1200, 855);
}

CheckBox* FrmAlmanor::makeItemBox(const QString& name, int index, const QString& caption, QWidget* parent, int left,
                                  int top, int width) {
    // Every item box gets the same retrieve tip and a white back colour to match the results
    // frame.
    auto* box = make<CheckBox>(name, parent, index);
    box->setText(caption);
    box->setToolTip(kRetrieveTip);
    box->setBackColor(kWhite);
    moveTwips(box, left, top, width, 255);
    return box;
}

void FrmAlmanor::buildResults() {
    fraResults = make<Frame>("fraResults", this);
    fraResults->setTitle("Search Results");
    fraResults->setBackColor(kWhite);
    moveTwips(fraResults, 5520, 120, 5655, 8295);
    platform::on(fraResults, &Frame::mouseMoved, this, [this] { modMouseMove::AllReset(*this); });

    auto* heading = make<Label>("Label4", fraResults);
    heading->setText("Results...");
    heading->setFontSpec("Times New Roman", 18);
    heading->setForeColor(0x808000);
    moveTwips(heading, 120, 120, 5055, 495);

    auto makeHeading = [&](const char* name, const char* text, int top, int width) {
        // Read-only line edits serve as headings. TitleChange rewrites their texts, and
        // clearResults puts back the plain ones.
        auto* box = make<QLineEdit>(name, fraResults);
        box->setText(text);
        box->setReadOnly(true);
        box->setFont(arial(9.75, true));
        setTint(box, kHeadingBack, kWhite);
        moveTwips(box, 240, top, width, 285);
        return box;
    };
    txtContact = makeHeading("txtContact", "Contact", 600, 3615);
    txtSpecial = makeHeading("txtSpecial", "Special occasions", 4120, 3735);

    const struct {
        const char* name;
        const char* caption;
        int top;
    } sections[3] = {{"Label5", "Contact ", 600}, {"Label6", "Special ", 4120}, {"Label7", "Notes", 5760}};
    // Right-aligned captions at the results frame's right edge, level with the three groups'
    // headings.
    for (const auto& s : sections) {
        auto* label = make<Label>(s.name, fraResults);
        label->setText(s.caption);
        label->setFontSpec("Times New Roman", 12, true);
        label->setForeColor(0x808000);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        moveTwips(label, 4080, s.top, 1335, 285);
    }

    buildPanes(fraResults);

    for (int i = 0; i < 5; ++i) {
        chkInfo[i] = makeItemBox("chkInfo", i, kContactItems[i].caption, fraResults, 360, kContactItems[i].top, 1575);
        // FindContact refreshes the contact panes, then TitleChange the headings. clearResults and
        // onCheckAll toggle these boxes too, but with gCurrentPeopleID zero both calls return
        // without a change.
        platform::on(chkInfo[i], &CheckBox::toggled, this, [this] {
            FindContact();
            TitleChange();
        });
    }
    for (int i = 0; i < 2; ++i) {
        chkPersonal[i] =
            makeItemBox("chkPersonal", i, kOccasionItems[i].caption, fraResults, 360, kOccasionItems[i].top, 1575);
        platform::on(chkPersonal[i], &CheckBox::toggled, this, [this] {
            // The star explanation is hidden first. FindSpecial shows it again only if a ticked
            // date still lacks a part.
            lblExplain->hide();
            FindSpecial();
            TitleChange();
        });
    }
    // The notes box doubles as the notes heading: TitleChange sets its text.
    chkNotes = makeItemBox("chkNotes", -1, "Notes", fraResults, 240, 5760, 3615);
    chkNotes->setFont(arial(9.75, true));
    platform::on(chkNotes, &CheckBox::toggled, this, [this] {
        FindNotes();
        TitleChange();
    });

    lblExplain = make<Label>("lblExplain", fraResults);
    lblExplain->setText("* indicates missing information");
    lblExplain->setFontSpec("Arial", 8.25);
    moveTwips(lblExplain, 360, 5220, 2415, 255);
    lblExplain->hide();

    const char* allCaptions[2] = {"Check all", "Clear all"};
    for (int i = 0; i < 2; ++i) {
        auto* all = makeChoice("lblAll", i, allCaptions[i], fraResults, i == 0 ? 1560 : 2880, 7740, 1215);
        platform::on(all, &Label::clicked, this, [this, i] { onCheckAll(i); });
        platform::on(all, &Label::mouseMoved, this, [this, i] { modMouseMove::AllMouseOver(*this, i); });
    }

    // Holds a copy of the notes only to split them into lines for printing.
    txtHidden = make<QTextEdit>("txtHidden", this);
    // Same font and width that noteDisplayLines assumes, so the box and the printed note lines
    // wrap alike.
    QFont hiddenFont(platform::fontFamilyFor("MS Sans Serif"));
    hiddenFont.setPointSizeF(9.75);
    txtHidden->setFont(hiddenFont);
    moveTwips(txtHidden, 4920, 5640, kNotesBoxWidth, 1335);
    txtHidden->hide();
}

void FrmAlmanor::buildPanes(QWidget* results) {
    // Each frame sticks out 60 twips left and right and 45 above and below its pane. A pane at
    // 2040,960 sized 3375 by 285 gets a frame at 1980,915 sized 3495 by 375.
    auto makeShape = [&](const char* name, int left, int top, int width, int height) {
        auto* shape = make<platform::Shape>(name, results);
        shape->setKind(platform::Shape::RoundedRectangle);
        shape->setFill(kPaneTint);
        shape->setBorderColor(kPaneTint);
        moveTwips(shape, left - 60, top - 45, width + 120, height + 90);
        shape->hide();
    };
    // A one-line read-only pane with its frame, both hidden until their item is ticked.
    auto makeLinePane = [&](const char* name, const char* shape, int top) {
        makeShape(shape, 2040, top, 3375, 285);
        auto* pane = make<QLineEdit>(name, results);
        pane->setReadOnly(true);
        pane->setFrame(false);
        pane->setFont(arial(9.75));
        setTint(pane, kPaneTint);
        moveTwips(pane, 2040, top, 3375, 285);
        pane->hide();
    };
    // Plain-text panes, so stored text with markup shows as typed.
    auto makeTextPane = [&](const char* name, const char* shape, int left, int top, int width, int height) {
        makeShape(shape, left, top, width, height);
        auto* pane = make<QTextEdit>(name, results);
        pane->setReadOnly(true);
        pane->setAcceptRichText(false);
        pane->setFrameShape(QFrame::NoFrame);
        pane->setFont(arial(9.75));
        setTint(pane, kPaneTint);
        moveTwips(pane, left, top, width, height);
        pane->hide();
        return pane;
    };
    // The four one-line contact panes, with tops and names from kContactItems.
    for (int i : kSinglePaneOrder) makeLinePane(kContactItems[i].pane, kContactItems[i].shape, kContactItems[i].top);
    const ContactItem& address = kContactItems[2];
    // The address is the only multi-line contact pane, 1095 twips high to hold its lines.
    txtAddress = makeTextPane(address.pane, address.shape, 2040, address.top, 3375, address.paneHeight);
    for (const OccasionItem& o : kOccasionItems) makeLinePane(o.pane, o.shape, o.top);
    txtNotes = makeTextPane("txtNotes", "shpNotes", 360, 6120, 5055, 1455);
    // The viewport gets the mouse moves and the widget itself the key presses, so the filter is
    // installed on both.
    watchMouse(txtNotes->viewport());
    txtNotes->installEventFilter(this);
}

void FrmAlmanor::setTips() {
    // Tips are found by control name and index, so each name and index must match a control made
    // in the build routines.
    ctl<Label>("lblNames", 0)->setToolTip("Arrange by first name");
    ctl<Label>("lblNames", 1)->setToolTip("Arrange by last name");
    ctl<Label>("lblAll", 0)->setToolTip("Check all search options");
    ctl<Label>("lblAll", 1)->setToolTip("Clear all search options");
    for (int i = 0; i < 3; ++i) chkInfo[i]->setToolTip(kRetrieveTip);
    for (CheckBox* box : chkPersonal) box->setToolTip(kRetrieveTip);
    chkNotes->setToolTip(kRetrieveTip);
    for (const TipSpec& t : kOptionTips) ctl<Label>("lblOptions", t.index)->setToolTip(t.tip);
    ctl<QRadioButton>("optData", 0)->setToolTip("Edit records for an individual or add a new record");
    ctl<QRadioButton>("optData", 1)->setToolTip("Edit wedding annivarsary records");
    optPrint[0]->setToolTip("Choose a name, select the records you wish to print, then click here");
    optPrint[1]->setToolTip("Choose the records you wish to print, then click here");
}

bool FrmAlmanor::eventFilter(QObject* watched, QEvent* event) {
    // Mouse moves inside the list clear the name-order highlight. Moves over the print modes or
    // the notes clear the option highlight.
    if (event->type() == QEvent::MouseMove) {
        if (watched == lstNames->viewport()) modMouseMove::NamesReset(*this);
        if (watched == optPrint[0] || watched == optPrint[1] || watched == txtNotes->viewport())
            modMouseMove::OptionsReset(*this);
    }
    // Nothing can be typed into the notes pane.
    if (watched == txtNotes && event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty())
        return true;
    return Form::eventFilter(watched, event);
}

// ---------------------------------------------------------------- load and unload

void FrmAlmanor::Load() {
    modThemes::ReadPictureAhead(name());
    modResize::InitControlsToResize(*this);
    gContactsPageLoaded = true;
    // The photo box's built size is kept in twips. onNameClicked sets picPerson back to it before
    // each photo, so one photo's fitted size does not carry over to the next.
    gPhotoWidth = platform::pixelsToTwips(picPerson->width());
    gPhotoHeight = platform::pixelsToTwips(picPerson->height());
    passOver([this] { modToolTips::ApplyTipsOnLoad(*this); });
    // No person is selected while the page loads.
    gCurrentPeopleID = 0;
    try {
        DAOPeople();
    } catch (const platform::FileTroubleError&) {
        // Any other failure is swallowed, leaving the list empty.
        platform::showFailure();  // an empty list would say nothing of where everyone went
    } catch (...) {
    }
    passOver([] { modThemes::ApplyTheme(); });
    // The timer reaches its second tick, hides the already hidden "Done" and disables itself.
    tmrTimer->setEnabled(true);
}

void FrmAlmanor::Unload() {
    // The fill is stopped before the recordset and database it hands to its callback are reset.
    m_filling->stop();
    gContactsPageLoaded = false;
    m_rsPeople.reset();
    dbPeople.reset();
}

// ---------------------------------------------------------------- the name list

namespace {
// The list of everyone in this order, with the keys the recordset walks.
platform::ListQuery peopleListQuery(contacts::NameOrder order) {
    platform::ListQuery query = contacts::nameEntriesQuery(order);
    // The rows come back with each person's key as well as the name. openPeople takes those keys
    // to open the recordset.
    query.keyList = true;
    return query;
}
}  // namespace

void FrmAlmanor::readListsAhead() {
    // The same query DAOPeople uses first, in first-name order, read ahead of the page's fill.
    platform::ListFilling::readAhead(shared::databasePath(), peopleListQuery(contacts::NameOrder::FirstName));
}

// The people are read once, in the list's order, beside the window: the
// list shows their names and the recordset walks their keys. Until they are
// read, the list, the name orders and Print wait; then `read` gets them.
void FrmAlmanor::openPeople(contacts::NameOrder order, std::function<void(platform::ListRows)> read) {
    // The old recordset is dropped before the database is opened again, so no recordset outlives
    // the file it was opened on.
    m_rsPeople.reset();
    dbPeople.open(shared::databasePath());
    // The name list, both name orders and the Print option (lblOptions 10) wait while the rows are
    // read.
    const QList<QWidget*> waiting = {lstNames, ctl<QWidget>("lblNames", 0), ctl<QWidget>("lblNames", 1),
                                     ctl<QWidget>("lblOptions", 10)};
    m_filling->fill([this]() -> platform::Database& { return *dbPeople; }, peopleListQuery(order), waiting,
                    [this, order, read = std::move(read)](platform::ListRows people) {
                        // The recordset walks exactly the keys of the list's rows, in the list's
                        // order, so row n of the list and position n of the recordset are the same
                        // person.
                        m_rsPeople =
                            platform::Recordset::overKeys(*dbPeople, contacts::peopleQuery(order), people.takeKeys());
                        read(std::move(people));
                    });
}

void FrmAlmanor::fillList(platform::ListRows people) {
    const QSignalBlocker quiet(lstNames);  // filling the list selects nobody
    lstNames->rows()->setRows(std::move(people));
    // The list and the recordset both start at the first person.
    m_rsPeople->MoveFirst();
}

void FrmAlmanor::DAOPeople() {
    openPeople(contacts::NameOrder::FirstName, [this](platform::ListRows people) {
        // With no people, the empty-list message is shown and the list stays unfilled.
        if (m_rsPeople->RecordCount() == 0) {
            txtEmpty->show();
            return;
        }
        fillList(std::move(people));
    });
}

void FrmAlmanor::onNameOrder(int index) {
    // The order is stored as index + 1, so zero means no order has been clicked. A click on Last
    // Name stores 2, and a second click on it then returns here without refilling.
    if (m_lastOrder == index + 1) return;
    m_lastOrder = index + 1;
    openPeople(index == 0 ? contacts::NameOrder::FirstName : contacts::NameOrder::LastName,
               [this](platform::ListRows people) {
                   // An order change on an empty People table leaves everything as it was.
                   if (m_rsPeople->RecordCount() == 0) return;
                   lblName->clear();
                   fillList(std::move(people));
                   // Nobody is selected before clearResults unticks the boxes, so their toggles
                   // return at once instead of reading a row.
                   gCurrentPeopleID = 0;
                   clearResults();
                   imgPerson->clearPicture();
                   picPerson->hide();
                   modThemes::ApplyTheme();
               });
}

// Unticks every item (with no person selected the panes do not change) and
// hides every pane with its headings back to their plain texts.
void FrmAlmanor::clearResults() {
    // Each group's heading is reset right after its boxes are unticked.
    for (CheckBox* box : chkInfo) box->setChecked(false);
    txtContact->setText("Contact");
    for (CheckBox* box : chkPersonal) box->setChecked(false);
    chkNotes->setChecked(false);
    txtSpecial->setText("Special occasions");
    chkNotes->setText("Notes");
    txtNotes->clear();
    for (const auto& pane : kAllPanes) {
        ctl<QWidget>(pane[0])->hide();
        ctl<QWidget>(pane[1])->hide();
    }
}

void FrmAlmanor::onNameClicked(int row) {
    // The photo box gets back its recorded size before anything else, even when the click then
    // ends early.
    picPerson->resize(platform::twipsToPixels(gPhotoWidth), platform::twipsToPixels(gPhotoHeight));
    lblExplain->hide();
    // A row outside the list, or no recordset with rows, ends the click with nothing shown.
    if (!m_rsPeople || m_rsPeople->RecordCount() == 0 || row < 0 || row >= lstNames->ListCount()) return;
    try {
        // The row's key is the bookmark. A DbError means that person is no longer in the table.
        m_rsPeople->setBookmark(lstNames->ItemData(row));
    } catch (const platform::DbError&) {
        return;  // no longer there
    }
    if (!currentRowReads()) {
        reselectShownPerson();
        return;
    }
    // The shown person changes only once the row has proven readable, so a failed click keeps the
    // previous person's panes and key.
    gCurrentPeopleID = m_rsPeople->key();
    refreshPanes();
    TitleChange();
    showPhoto();
    // A missing name counts as empty text: first name Ann with no last name shows "Ann " in the
    // label.
    lblName->setText(current("FirstName").value_or(QString()) + " " + current("LastName").value_or(QString()));
}

// A row that cannot be read says so: the file's trouble where the file is in
// trouble, the panes' message otherwise.
bool FrmAlmanor::currentRowReads() const {
    try {
        // Reading the key field is the probe: if even that read throws, the row counts as
        // unreadable.
        current("PeopleID");
        return true;
    } catch (...) {
        sayUnexpected();
        return false;
    }
}

void FrmAlmanor::sayUnexpected() {
    // showFileFailure is expected to report whether it spoke. The generic message appears only
    // when it had nothing to say.
    if (!platform::showFileFailure()) msgBox("Unexpected error... please try again");
}

// The list goes back to the person the panes show (or to nobody), and that
// person is shown again as a click shows them.
void FrmAlmanor::reselectShownPerson() {
    // With nobody shown, the index becomes -1 and no row stays selected.
    const int shownRow = gCurrentPeopleID ? lstNames->rowOfKey(gCurrentPeopleID) : -1;
    lstNames->setListIndex(shownRow);
}

void FrmAlmanor::refreshPanes() {
    // Only the ticked groups are read again; unticked panes are already hidden.
    if (anyContactTicked()) FindContact();
    if (anyOccasionTicked()) FindSpecial();
    if (ticked(chkNotes)) FindNotes();
}

void FrmAlmanor::showPhoto() {
    // The box's current size is recorded before it is hidden and filled again.
    gPhotoWidth = platform::pixelsToTwips(picPerson->width());
    gPhotoHeight = platform::pixelsToTwips(picPerson->height());
    imgPerson->clearPicture();
    imgPerson->hide();
    picPerson->hide();
    LoadImage();
    // With no photo, the theme picture comes back in its place.
    if (!imgPerson->hasPicture()) {
        picPerson->hide();
        modThemes::ApplyTheme();
        return;
    }
    picThemes->hide();
    modImages::ShowInBox(*this, *picPerson, *imgPerson);
}

void FrmAlmanor::LoadImage() {
    // Without a current row there is no key to name a photo by.
    if (!m_rsPeople || !m_rsPeople->hasCurrent()) return;
    const QImage picture = personPhotos::readPicture(personPhotos::photoPath(m_rsPeople->key()));
    // A null image means the photo file could not be read or is not there; the image then stays
    // cleared.
    if (picture.isNull()) return;
    imgPerson->setPicture(QPixmap::fromImage(picture));
    imgPerson->setStretch(true);
}

void FrmAlmanor::onCheckAll(int index) {
    // Index 0 (Check all) ticks every item box and index 1 (Clear all) unticks them; other indices
    // do nothing.
    if (index != 0 && index != 1) return;
    const bool on = index == 0;
    for (CheckBox* box : chkInfo) box->setChecked(on);
    for (CheckBox* box : chkPersonal) box->setChecked(on);
    chkNotes->setChecked(on);
    TitleChange();
}

// ---------------------------------------------------------------- result panes

Field FrmAlmanor::current(const QString& fieldName) const { return contacts::field(m_rsPeople->field(fieldName)); }

contacts::AddressFields FrmAlmanor::addressFields() const {
    // The fields go in the same order as AddressFields declares them.
    return {current("Street"), current("SecondAddress"), current("City"),
            current("Province"), current("Postal"),      current("Country")};
}

bool FrmAlmanor::anyContactTicked() const {
    return std::any_of(std::begin(chkInfo), std::end(chkInfo), [](CheckBox* b) { return ticked(b); });
}
bool FrmAlmanor::anyOccasionTicked() const { return ticked(chkPersonal[0]) || ticked(chkPersonal[1]); }
bool FrmAlmanor::anyItemTicked() const { return anyContactTicked() || anyOccasionTicked() || ticked(chkNotes); }

// The ticked contact panes' texts, read from the current row into `panes`.
void FrmAlmanor::readContactPanes(Panes& panes) const {
    // Every ticked field is read before anything is stored in panes, so a read that throws leaves
    // panes exactly as it was given.
    QString lines[5];
    for (int i : kSinglePaneOrder)
        if (ticked(chkInfo[i])) lines[i] = contacts::singlePane(current(kContactItems[i].column));
    std::optional<contacts::PaneAddress> address;
    // The address pane keeps the three printed values beside its text, for printedItemLines.
    if (ticked(chkInfo[2])) address = contacts::paneAddress(addressFields());
    for (int i : kSinglePaneOrder)
        if (ticked(chkInfo[i])) panes.setLine(*this, kContactItems[i].pane, lines[i]);
    if (address) panes.address = *address;
}

// The ticked birthday and anniversary panes' texts, read from the current
// row into `panes`; a starred date shows the explanation of the star.
void FrmAlmanor::readOccasionPanes(Panes& panes) {
    // Both dates are read before either is stored, so a failed read changes no pane text.
    std::optional<contacts::OccasionPane> occasions[2];
    for (int i = 0; i < 2; ++i) {
        const OccasionItem& o = kOccasionItems[i];
        if (ticked(chkPersonal[i]))
            occasions[i] = contacts::occasionPane(current(o.month), current(o.day), current(o.year));
    }
    for (int i = 0; i < 2; ++i) {
        if (!occasions[i]) continue;
        // A single starred date shows the explanation. Only a tick change or a name click hides it
        // again.
        if (occasions[i]->starred) lblExplain->show();
        panes.setLine(*this, kOccasionItems[i].pane, occasions[i]->text);
    }
}

void FrmAlmanor::Panes::setLine(const FrmAlmanor& page, const char* pane, const QString& text) {
    // As a one-line pane keeps it.
    lines[QLatin1String(pane)] = text.left(page.ctl<QLineEdit>(pane)->maxLength());
}

// What the panes show now.
FrmAlmanor::Panes FrmAlmanor::shownPanes() const {
    // Only items with a printed separator are one-line panes; the address pane has none and is
    // read separately.
    Panes panes;
    for (const Item& item : items())
        if (item.printedSeparator) panes.lines[QLatin1String(item.pane)] = ctl<QLineEdit>(item.pane)->text();
    // The printed address values come from those kept by keepPrintedAddress, not from the pane's
    // text.
    panes.address = {txtAddress->toPlainText(), varAddressLines, varCity, varCountry};
    panes.notes = txtNotes->toPlainText();
    return panes;
}

// Puts the texts into the panes; which panes show is left as it is.
void FrmAlmanor::showPaneTexts(const Panes& panes) {
    // Every line the Panes holds is written back to the one-line pane it names.
    for (auto line = panes.lines.cbegin(); line != panes.lines.cend(); ++line)
        ctl<QLineEdit>(line.key())->setText(line.value());
    txtAddress->setPlainText(panes.address.text);
    keepPrintedAddress(panes.address);
    txtNotes->setPlainText(panes.notes);
}

void FrmAlmanor::keepPrintedAddress(const contacts::PaneAddress& address) {
    varAddressLines = address.addressLines;
    varCity = address.cityLine;
    varCountry = address.countryLine;
}

void FrmAlmanor::FindContact() {
    if (gCurrentPeopleID == 0) return;
    try {
        // The texts are first read into a local Panes. If a read throws, no pane has changed
        // before the message.
        Panes panes;
        const bool withAddress = ticked(chkInfo[2]);
        readContactPanes(panes);
        for (int i : kSinglePaneOrder) {
            const ContactItem& item = kContactItems[i];
            const bool on = ticked(chkInfo[i]);
            // An unticked pane keeps its old text but is hidden with its frame.
            if (on) ctl<QLineEdit>(item.pane)->setText(panes.lines.value(QLatin1String(item.pane)));
            ctl<QWidget>(item.pane)->setVisible(on);
            ctl<QWidget>(item.shape)->setVisible(on);
        }
        if (withAddress) {
            // The printed address values are replaced only when the address is shown again, so
            // they always match the address pane's text.
            keepPrintedAddress(panes.address);
            txtAddress->setPlainText(panes.address.text);
        }
        txtAddress->setVisible(withAddress);
        ctl<QWidget>("shpAddress")->setVisible(withAddress);
    } catch (...) {
        sayUnexpected();
    }
}

void FrmAlmanor::FindSpecial() {
    if (gCurrentPeopleID == 0) return;
    Panes panes;
    readOccasionPanes(panes);
    for (int i = 0; i < 2; ++i) {
        const OccasionItem& o = kOccasionItems[i];
        const bool on = ticked(chkPersonal[i]);
        if (on) ctl<QLineEdit>(o.pane)->setText(panes.lines.value(QLatin1String(o.pane)));
        ctl<QWidget>(o.pane)->setVisible(on);
        ctl<QWidget>(o.shape)->setVisible(on);
    }
}

// Missing notes show as "unavailable", like any one-field pane.
QString FrmAlmanor::notesPaneText() const { return contacts::singlePane(current("Notes")); }

void FrmAlmanor::FindNotes() {
    if (gCurrentPeopleID == 0) return;
    const bool on = ticked(chkNotes);
    // Unticked notes keep their text but are hidden with their frame.
    if (on) txtNotes->setPlainText(notesPaneText());
    txtNotes->setVisible(on);
    ctl<QWidget>("shpNotes")->setVisible(on);
}

void FrmAlmanor::TitleChange() {
    if (gCurrentPeopleID == 0) return;
    // With Email ticked and first name Ann, the contact heading becomes "Contact records for Ann".
    // With nothing ticked in the group, it is plain "Contact".
    const Field first = current("FirstName");
    txtContact->setText(contacts::heading("Contact", "Contact records for ", anyContactTicked(), first));
    txtSpecial->setText(contacts::heading("Special occasions", "Special occasions for ", anyOccasionTicked(), first));
    chkNotes->setText(contacts::heading("Notes", "Notes for ", ticked(chkNotes), first));
}

// ---------------------------------------------------------------- layout and timer

void FrmAlmanor::onResize() {
    // The photo is hidden while the controls are scaled, then refitted to the box's new size.
    picPerson->hide();
    modResize::ResizeControls(*this);
    // The resize scales every control, so the hidden notes box is set back to its fixed width; the
    // printed note lines then wrap the same at any window size.
    txtHidden->resize(platform::twipsToPixels(kNotesBoxWidth), txtHidden->height());
    imgPerson->hide();
    gPhotoWidth = platform::pixelsToTwips(picPerson->width());
    gPhotoHeight = platform::pixelsToTwips(picPerson->height());
    modImages::ShowInBox(*this, *picPerson, *imgPerson);
}

// Hides "Done" at the second tick after it was shown.
void FrmAlmanor::onTimer() {
    // A copy enables the timer with m_ticks at zero. The tick at 500 ms makes it 1 and returns;
    // the tick at 1000 ms hides "Done", stops the timer and resets the count.
    if (++m_ticks <= 1) return;
    lblDone->hide();
    tmrTimer->setEnabled(false);
    m_ticks = 0;
}

// ---------------------------------------------------------------- the editors

// Hands the selected person's couple to the anniversary editor: the last
// couple of Ann, in stored order, that names the person.
void FrmAlmanor::openEditor(int index) {
    if (gCurrentPeopleID != 0) {
        // A database of its own is opened here, since dbPeople is reset when the page unloads just
        // after.
        platform::Database db(shared::databasePath());
        personEditor::chooseCoupleOf(db, gCurrentPeopleID);
    }
    // The page is unloaded before the editor is shown, so the page and the editor never stand open
    // together.
    platform::forms::unload(this);
    if (index == 0)
        frmNew().Show();
    else
        frmAnn().Show();
}

// ---------------------------------------------------------------- options

void FrmAlmanor::onOption(int index) {
    switch (index) {
    case 0:
        backToMain();
        break;
    case 1:
        openPanel(fraPrint);
        break;
    case 2:
        openPanel(fraLetter);
        break;
    case 3:
        sendEmail();
        break;
    case 4:
        Clip();
        break;
    case 5:
        // An auto-exclusive radio button cannot be unchecked while it is checked. Exclusivity is
        // turned off for each button while it is cleared, which leaves neither print mode chosen.
        for (QRadioButton* option : optPrint) {
            option->setAutoExclusive(false);
            option->setChecked(false);
            option->setAutoExclusive(true);
        }
        fraPrint->hide();
        // Closing a panel also resets its choices: the date box here, the address box for the
        // letter panel.
        chkDate->setChecked(false);
        break;
    case 6:
        writeTextLetter();
        break;
    case 7:
        writeWordLetter();
        break;
    case 9:
        fraLetter->hide();
        chkAddress->setChecked(false);
        break;
    case 10:
        printRecords();
        break;
    case 11:
        openPanel(fraDatabase);
        break;
    case 12:
        fraDatabase->hide();
        break;
    default:
        break;
    }
}

void FrmAlmanor::openPanel(Frame* panel) {
    // Raising first puts the panel above any other panel in the shared rectangle.
    panel->raise();
    panel->show();
}

void FrmAlmanor::backToMain() {
    // The page is unloaded before the selection is cleared and the main page is shown.
    platform::forms::unload(this);
    gCurrentPeopleID = 0;
    frmIntro().Show();
}

// True (and no person selected) when People has no rows: the e-mail and the
// letters then end without a word.
bool FrmAlmanor::noPeople() {
    // A missing recordset counts the same as an empty one.
    if (m_rsPeople && m_rsPeople->RecordCount() != 0) return false;
    gCurrentPeopleID = 0;
    return true;
}

void FrmAlmanor::sendEmail() {
    if (noPeople()) return;
    if (gCurrentPeopleID == 0) {
        msgBox("You must first select a name");
        return;
    }
    const Field email = current("Email");
    // A Null email and an empty one both count as no address.
    if (!email || email->isEmpty()) {
        msgBox("Sorry, there is no email address for this person in the database");
        return;
    }
    // The address is handed to the desktop as a mailto link, which opens the system's mail
    // program.
    platform::desktop::openUrl(platform::desktop::mailTo(*email));
}

void FrmAlmanor::writeTextLetter() {
    if (noPeople()) return;
    if (gCurrentPeopleID == 0) {
        msgBox("You must first select a person");
        return;
    }
    // The path lives outside the try, so the failure message can still name a letter that was
    // written but not opened.
    std::optional<QString> path;
    try {
        std::optional<contacts::RecipientAddress> address;
        // The address is read only when the user asks for it with the salutation.
        if (ticked(chkAddress)) address = contacts::recipientAddress(addressFields());
        const QDate today = platform::clock::today();
        const QStringList lines =
            contacts::textLetterLines(contacts::longDate(today), current("FirstName"), current("LastName"), address);
        path = contacts::writeTextLetter(platform::desktop::documentsFolder(), today, lines);
        // Success is a written letter that the desktop also opened. Anything else, a throw
        // included, reaches the message below.
        if (path && platform::desktop::openFile(*path)) return;
    } catch (...) {
    }
    msgBox(letterFailure(kTextEditorFailure, path), platform::dialogs::Buttons::OK, kLetterTitle);
}

void FrmAlmanor::writeWordLetter() {
    if (noPeople()) return;
    if (gCurrentPeopleID == 0) {
        msgBox("You must first select a person");
        return;
    }
    std::optional<contacts::RecipientAddress> address;
    if (ticked(chkAddress)) address = contacts::recipientAddress(addressFields());
    const QDate today = platform::clock::today();
    const QString text =
        contacts::wordLetterText(contacts::longDate(today), current("FirstName"), current("LastName"), address);
    // No path means the letter was not written, and the message then names no file.
    const auto path = contacts::writeOpenDocumentLetter(platform::desktop::documentsFolder(), today, text);
    if (!path || !platform::desktop::openFile(*path))
        msgBox(letterFailure(kWordProcessorFailure, path), platform::dialogs::Buttons::OK, kLetterTitle);
}

// ---------------------------------------------------------------- clipboard

// The items in the order they are copied and printed, with what stands
// between the printed caption and the pane's text.
QList<FrmAlmanor::Item> FrmAlmanor::items() const {
    // Copying and printing both use this order: home phone, mobile, business, email, address,
    // birthday, anniversary. The separators' tabs line up the printed texts. A null separator
    // marks the address, printed by printedAddress, and tells shownPanes to skip that pane as not
    // a line.
    return {
        {chkInfo[0], "txtPhoneInfo", ":   \t"},  {chkInfo[3], "txtMobileInfo", ":\t\t"},
        {chkInfo[4], "txtBusInfo", ":\t"},       {chkInfo[1], "txtEmailInfo", ":\t\t"},
        {chkInfo[2], "txtAddress", nullptr},     {chkPersonal[0], "txtBirthInfo", ":\t\t"},
        {chkPersonal[1], "txtAnnInfo", ":\t\t"},
    };
}

QStringList FrmAlmanor::tickedPaneTexts() const {
    QStringList texts;
    for (const Item& item : items()) {
        if (!ticked(item.box)) continue;
        // When ctl finds no line edit under the name, the pane is read as a text edit; here that
        // is the address pane.
        if (auto* line = ctl<QLineEdit>(item.pane))
            texts << line->text();
        else
            texts << ctl<QTextEdit>(item.pane)->toPlainText();
    }
    // The notes come last, after every other ticked item.
    if (ticked(chkNotes)) texts << txtNotes->toPlainText();
    return texts;
}

void FrmAlmanor::Clip() {
    if (gCurrentPeopleID == 0) {
        msgBox(kNoSelection);
        return;
    }
    if (!anyItemTicked()) {
        msgBox("Please select items to copy");
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The old clipboard content is cleared first, so a failed set leaves no stale text behind.
    clipboard->clear();
    const int chosen = lstNames->ListIndex();
    // After a print of everyone no person is selected, so a copy needs a chosen person. Still, a
    // list with no selected entry gives an empty first paragraph.
    const QString entry = chosen < 0 ? QString() : lstNames->List(chosen);
    clipboard->setText(contacts::clipboardText(entry, tickedPaneTexts()));
    // "Done" shows until the timer's second tick.
    lblDone->show();
    tmrTimer->setEnabled(true);
}

// ---------------------------------------------------------------- printing

// The ticked items as printed: each caption with its pane's text, the
// address in a form of its own.
QStringList FrmAlmanor::printedItemLines(const Panes& panes) const {
    QStringList lines;
    for (const Item& item : items()) {
        if (!ticked(item.box)) continue;
        if (item.printedSeparator)
            lines << item.box->text() + item.printedSeparator + panes.lines.value(QLatin1String(item.pane));
        else
            lines << contacts::printedAddress(item.box->text(), panes.address.addressLines, panes.address.cityLine,
                                              panes.address.countryLine);
    }
    return lines;
}

void FrmAlmanor::PrintStuff() {
    QString notes;
    if (ticked(chkNotes)) {
        // The notes pass through the hidden box at its fixed width before they are split into
        // printed lines.
        txtHidden->setPlainText(txtNotes->toPlainText());
        notes = txtHidden->toPlainText();
    }
    printPanes(shownPanes(), notes);
}

// Prints the person on the current row with these pane texts and, when they
// are ticked, these notes (as the hidden notes box holds them), split into
// display lines.
void FrmAlmanor::printPanes(const Panes& panes, const QString& notes) {
    // The note lines stay unset unless notes are ticked, so printPerson can tell "no notes
    // printed" from "empty notes".
    contacts::PrintedPerson person{m_rsPeople->text("FullName"), printedItemLines(panes), std::nullopt};
    if (ticked(chkNotes)) person.noteLines = contacts::noteDisplayLines(notes);
    contacts::printPerson(person);
}

void FrmAlmanor::printRecords() {
    // The checks run in order: any records, any item ticked, a person for a one-person print, then
    // a print mode at all.
    if (!m_rsPeople || m_rsPeople->RecordCount() == 0) {
        msgBox("There are no records in the database");
        return;
    }
    if (!anyItemTicked()) {
        msgBox("Please select items to print, such as address, birthday and so on.");
        return;
    }
    const bool one = optPrint[0]->isChecked();
    if (one && gCurrentPeopleID == 0) {
        msgBox(kNoSelection);
        return;
    }
    if (!one && !optPrint[1]->isChecked()) {
        msgBox("You must select a printing option");
        return;
    }
    try {
        // The first person is chosen before the print job starts, so a failure here stops before
        // any printing.
        if (!one) startAtTheFirstPerson();
    } catch (...) {
        gCurrentPeopleID = 0;
        platform::showFailure();
        return;
    }
    // The list's heading, with today's date when chkDate is ticked, then one person or everyone.
    const platform::PrintResult result = platform::printJob([&] {
        contacts::startList(ticked(chkDate), platform::clock::today());
        if (one)
            PrintStuff();
        else
            printEveryone();
    });
    // After a print of everyone nobody is selected, though a list entry may still be.
    if (!one) gCurrentPeopleID = 0;
    if (result == platform::PrintResult::Printed) msgBox("Printing completed");
}

// An All print starts on the list's first person, chosen before the printer
// dialog shows.
void FrmAlmanor::startAtTheFirstPerson() {
    m_rsPeople->MoveLast();
    m_rsPeople->MoveFirst();
    // The key is set so the panes' routines, which return while it is zero, work during the whole
    // print. It stays the first person's key while the rows are walked.
    gCurrentPeopleID = m_rsPeople->key();
}

// Prints every person in the list's order, each as the panes would show
// them. The panes themselves change only for the last person: a shown pane
// lays its text out at once, which costs more than printing it, and nothing
// is painted before the printing ends. The page then looks as if the panes
// had shown each person in turn.
void FrmAlmanor::printEveryone() {
    // One read transaction covers the whole walk over People.
    const platform::ReadTransaction reading(*dbPeople);
    // The walk starts from what the panes show now. Each unshown person's texts replace only the
    // ticked items' entries.
    Panes panes = shownPanes();
    while (!m_rsPeople->atEOF()) {
        // Positions count from zero. With three people, positions 0 and 1 are printed unshown and
        // position 2, the last, through the panes.
        if (m_rsPeople->AbsolutePosition() == m_rsPeople->RecordCount() - 1) {
            // The texts built so far go into the panes first, so a group that cannot be read for
            // the last person keeps the texts before it, as in printUnshown.
            showPaneTexts(panes);
            printShown();
        } else {
            printUnshown(panes);
        }
        m_rsPeople->MoveNext();
    }
}

void FrmAlmanor::printShown() {
    // For the last person, each ticked group is read into the panes as a name click would, then
    // printed from them.
    if (anyContactTicked()) FindContact();
    if (anyOccasionTicked()) FindSpecial();
    if (ticked(chkNotes)) FindNotes();
    PrintStuff();
}

// The panes' routines on `panes` in place of the panes: a contact that
// cannot be read gives the panes' message and keeps the texts before it.
// The notes pass through a bare document as they would through the notes
// pane and the hidden box: the same text, without laying it out.
void FrmAlmanor::printUnshown(Panes& panes) {
    if (anyContactTicked()) {
        try {
            // The reading happens on a copy, which replaces panes only when every field was read.
            // A throw keeps the previous person's contact texts.
            Panes read = panes;
            readContactPanes(read);
            panes = std::move(read);
        } catch (...) {
            sayUnexpected();
        }
    }
    // The dates are read straight into panes; readOccasionPanes stores nothing until both are
    // read.
    if (anyOccasionTicked()) readOccasionPanes(panes);
    QString notes;
    if (ticked(chkNotes)) {
        panes.notes = notesPaneText();
        // m_notesAsBoxes gives the same plain text the notes pane and the hidden box would,
        // without laying it out.
        m_notesAsBoxes.setPlainText(panes.notes);
        notes = m_notesAsBoxes.toPlainText();
    }
    printPanes(panes, notes);
}
