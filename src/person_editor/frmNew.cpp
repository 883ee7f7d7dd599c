#include "frmNew.h"

#include "anniversaries/frmAnn.h"
#include "shared/lockableComboBox.h"
#include "peopleQuery.h"
#include "personCouples.h"
#include "shared/personPhotos.h"
#include "shared/photoPanel.h"
#include "personRecord.h"
#include "platform/core/clock.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/listFilling.h"
#include "platform/widgets/lists.h"
#include "platform/widgets/notesBox.h"
#include "platform/widgets/twips.h"
#include "shared/globals.h"
#include "shared/listFiles.h"
#include "shared/modConvert.h"
#include "shared/modHelp.h"
#include "shared/modMouseMove.h"
#include "shared/modResize.h"
#include "shared/modThemes.h"
#include "shared/modToolTips.h"
#include "shared/optionLabel.h"
#include "shared/typedKeys.h"
#include "shared/program.h"
#include "shell/frmIntro.h"
#include "sync/syncRecord.h"

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <iterator>

using shared::LockableComboBox;
using platform::Frame;
using platform::Label;
using platform::moveTwips;
using platform::passOver;
using platform::dialogs::Answer;
using platform::dialogs::Buttons;
using platform::dialogs::msgBox;
using shared::isEnter;
using shared::typesCharacter;
using PhotoChange = shared::PhotoPanel::Change;

namespace {

using platform::kCream;
using platform::kWhite;
constexpr unsigned kViewTint = platform::kReadOnlyTint;  // the locked boxes of the viewing state
constexpr unsigned kMainBack = platform::kGold;
constexpr unsigned kQuickFillBack = 0x808000;

struct OptionSpec {
    const char* caption;
    const char* tip;
};
const OptionSpec kOptions[11] = {
    {"Finish", "Click here after you've entered all your information"},
    {"Cancel", "Cancel addition"},
    {"<< Main", "Go back to the main page"},
    {"Search for a name", "Find a specific name"},
    {"Cancel", "Cancel editing"},
    {"Finish", "Click here after making your changes"},
    {"Add a new name", "Start a new blank form"},
    {"Edit a record", "Edit records for this person"},
    {"Delete a record", "Delete this person from the database"},
    {"Edit anniversary", "Click to add or edit an anniversary for this person"},
    {"(Refer to Help before using)", "Go to the Help file"},
};

struct NavSpec {
    const char* name;
    const char* caption;
    const char* tip;
};
const NavSpec kNavButtons[4] = {
    {"cmdFirst", " l<", "Click to go to the first record"},
    {"cmdPrevious", "<", "Click to go to the previous record"},
    {"cmdNext", ">", "Click to go to the next record"},
    {"cmdLast", " >l", "Click to go to the last record"},
};
const char* const kQuickFillTip = "Fills in boxes with information already entered for another person.";

// The fields of a person and the boxes that show them, in the order they are shown.
struct FieldSpec {
    const char* column;
    const char* control;
};
const FieldSpec kFields[18] = {
    {"FirstName", "txtFirst"},         {"LastName", "txtLast"},
    {"Street", "txtStreet"},           {"SecondAddress", "txtSecondAddress"},
    {"City", "txtCity"},               {"Province", "txtProv"},
    {"Country", "txtCountry"},         {"Postal", "txtPostal"},
    {"Phone", "txtPhone"},             {"Mobile", "txtMobile"},
    {"Business", "txtBus"},            {"Email", "txtEmail"},
    {"Notes", "txtNotes"},             {"BirthMonth", "cboBirthMonth"},
    {"BirthDate", "cboBirthDate"},     {"BirthYear", "cboBirthYear"},
    {"CompleteAnn", "lblCompleteAnn"}, {"Gender", "cboSex"},
};

// The boxes the checks before a save read.
struct CheckedBox {
    QString personEditor::PersonEntries::*entry;
    const char* box;
};
const CheckedBox kCheckedBoxes[12] = {
    {&personEditor::PersonEntries::first, "txtFirst"},
    {&personEditor::PersonEntries::last, "txtLast"},
    {&personEditor::PersonEntries::gender, "cboSex"},
    {&personEditor::PersonEntries::street, "txtStreet"},
    {&personEditor::PersonEntries::secondAddress, "txtSecondAddress"},
    {&personEditor::PersonEntries::city, "txtCity"},
    {&personEditor::PersonEntries::province, "txtProv"},
    {&personEditor::PersonEntries::country, "txtCountry"},
    {&personEditor::PersonEntries::postal, "txtPostal"},
    {&personEditor::PersonEntries::birthMonth, "cboBirthMonth"},
    {&personEditor::PersonEntries::birthDate, "cboBirthDate"},
    {&personEditor::PersonEntries::birthYear, "cboBirthYear"},
};

const char* const kBusyExit = "Please finish adding or editing your record before exiting";
const char* const kBusyAnniversary =
    "Please finish adding or editing your record before editing anniversary information";
const char* const kPhotoNotSaved = "The person has been saved, but the photo could not be saved.";
const char* const kSearchPrompt = "Please enter a last name and first name, in this format: Smith, Jim";
const char* const kSearchTitle = "Search for a name";
const char* const kNotFound = "Sorry, that name is not in the database";
const char* const kConfirmDelete = "Are you sure you want to delete this record?";
const char* const kConfirmDeleteTitle = "Delete Record";
const char* const kMarried = "This person is married. Kinfolio will also delete anniversary information for this "
                             "couple. If you select Cancel, no records will be deleted.";
const char* const kMarriedTitle = "Delete anniversary information";
const char* const kRemovedMeanwhile =
    "This person was removed elsewhere (by a sync with the server or by another program) while you were editing. "
    "Save your changes as a new person?";
const char* const kChangedMeanwhile =
    "This person was also changed elsewhere (by a sync with the server or by another program) while you were "
    "editing. Your changes are saved; where the same field was changed there too, the other value is kept in Notes, "
    "on a line beginning \"Other value\".";

// The text boxes by tab position: Enter, Down and Up move along them.
const char* const kTabOrder[13] = {"txtFirst", "txtLast",  "txtStreet", "txtSecondAddress", "txtCity",
                                   "txtProv",  "txtCountry", "txtPostal", "txtPhone",       "txtMobile",
                                   "txtBus",   "txtEmail", "txtNotes"};
// The first eight of them stop taking typed characters at 30.
constexpr int kLimitedBoxes = 8;
constexpr int kTypingLimit = 30;

void setBoxText(QWidget* box, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setText(text);
    else if (auto* notes = qobject_cast<QPlainTextEdit*>(box))
        notes->setPlainText(text);
    else if (auto* combo = qobject_cast<LockableComboBox*>(box))
        combo->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(box))
        label->setText(text);
}

QString boxText(const QWidget* box) {
    if (auto* line = qobject_cast<const QLineEdit*>(box)) return line->text();
    if (auto* notes = qobject_cast<const platform::NotesBox*>(box)) return notes->text();
    if (auto* notes = qobject_cast<const QPlainTextEdit*>(box)) return notes->toPlainText();
    if (auto* combo = qobject_cast<const QComboBox*>(box)) return combo->currentText();
    return {};
}

void setBoxLocked(QWidget* box, bool locked) {
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setReadOnly(locked);
    else if (auto* notes = qobject_cast<QPlainTextEdit*>(box))
        notes->setReadOnly(locked);
    else if (auto* combo = qobject_cast<LockableComboBox*>(box))
        combo->setLocked(locked);
}

void setBoxBackColor(QWidget* box, unsigned bgrColor) {
    QPalette p = box->palette();
    p.setColor(QPalette::Base, platform::bgr(bgrColor));
    box->setPalette(p);
}

int tabPosition(const QObject* box) {
    for (int i = 0; i < int(std::size(kTabOrder)); ++i)
        if (box->objectName() == QLatin1String(kTabOrder[i])) return i;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------- the page

FrmNew::FrmNew() : Form(FormName, Kind::MdiChild, 11160, 7935) {
    setWindowTitle("Add or edit records");
    setBackColor(kCream);
    buildNames();
    buildAddress();
    buildContact();
    buildNotes();
    buildPhoto();
    buildGenderAndBirthday();
    buildAnniversary();
    buildNavigation();
    buildOptionFrames();
    buildQuickFill();

    auto* block = make<platform::Shape>("Shape15", this);
    block->setFill(0xDDEBF3);
    block->setBorderStyle(0);
    moveTwips(block, 10560, 7380, 360, 360);

    auto* back = makeOption(2, kOptions[2].caption, this, 240, 7500, 1095);
    back->setBackColor(kMainBack);
    back->setAlignment(Qt::AlignCenter);

    setTabPositions();
    platform::on(this, &Form::resized, this, [this] { onResize(); });
    platform::on(this, &Form::mouseMoved, this, [this] {
        modMouseMove::OptionsReset(*this);
        modMouseMove::OptionsColorReset(*this);
    });
}

FrmNew::~FrmNew() = default;

Frame* FrmNew::makeFrame(const QString& name, const QString& caption, QWidget* parent, int left, int top, int width,
                         int height) {
    auto* f = make<Frame>(name, parent);
    f->setTitle(caption);
    f->setBackColor(kCream);
    moveTwips(f, left, top, width, height);
    return f;
}

Label* FrmNew::makeCaption(int index, const QString& caption, QWidget* parent, int left, int top, int width) {
    auto* l = make<Label>("lblArray", parent, index);
    l->setText(caption);
    l->setFontSpec("MS Sans Serif", 8.25);
    moveTwips(l, left, top, width, 255);
    return l;
}

QLineEdit* FrmNew::makeTextBox(const QString& name, QWidget* parent, int left, int top, int width) {
    auto* box = make<QLineEdit>(name, parent);
    moveTwips(box, left, top, width, 315);
    box->installEventFilter(this);
    return box;
}

LockableComboBox* FrmNew::makeCombo(const QString& name, QWidget* parent, int left, int top, int width) {
    auto* box = make<LockableComboBox>(name, parent);
    moveTwips(box, left, top, width, 315);
    return box;
}

Label* FrmNew::makeOption(int index, const QString& caption, QWidget* parent, int left, int top, int width) {
    return shared::makeOptionLabel(*this, parent, index, caption, left, top, width, 2,
                                   [this](int i) { onOption(i); });
}

// The frames around option labels darken the text-coloured highlights.
void FrmNew::resetColoursOnMouseMove(Frame* frame) {
    platform::on(frame, &Frame::mouseMoved, this, [this] { modMouseMove::OptionsColorReset(*this); });
}

void FrmNew::buildNames() {
    auto* names = makeFrame("fraNames", " Name ", this, 240, 120, 5280, 1080);
    makeCaption(0, " First name", names, 120, 330, 1455);
    txtFirst = makeTextBox("txtFirst", names, 1680, 300, 3480);
    makeCaption(1, " Last name", names, 120, 690, 1455);
    makeTextBox("txtLast", names, 1680, 660, 3480);
}

void FrmNew::buildAddress() {
    auto* address = makeFrame("fraAddress", " Address ", this, 240, 1260, 5280, 2400);
    const char* captions[6] = {" Address 1", " Address 2", " City/Town", " State/Province", " Country",
                               " Zip/Postal code"};
    const char* boxes[6] = {"txtStreet", "txtSecondAddress", "txtCity", "txtProv", "txtCountry", "txtPostal"};
    for (int i = 0; i < 6; ++i) {
        makeCaption(2 + i, captions[i], address, 120, 330 + i * 345, 1455);
        makeTextBox(boxes[i], address, 1680, 300 + i * 345, 3480);
    }
    // Tips stored with the page; the load step leaves them as they are.
    ctl<QLineEdit>("txtStreet")->setToolTip("First line of street address");
    ctl<QLineEdit>("txtSecondAddress")->setToolTip("Second line of street address, if needed");
}

void FrmNew::buildContact() {
    auto* contact = makeFrame("fraContact", " Telephone and e-mail ", this, 240, 3720, 5280, 1740);
    const int captionIndex[4] = {8, 9, 10, 12};
    const char* captions[4] = {" Home phone", " Mobile", " Business", " E-mail"};
    const char* boxes[4] = {"txtPhone", "txtMobile", "txtBus", "txtEmail"};
    for (int i = 0; i < 4; ++i) {
        makeCaption(captionIndex[i], captions[i], contact, 120, 330 + i * 345, 1455);
        makeTextBox(boxes[i], contact, 1680, 300 + i * 345, 3480);
    }
    txtPhone = ctl<QLineEdit>("txtPhone");
}

void FrmNew::buildNotes() {
    auto* notes = makeFrame("fraNotes", " Notes ", this, 240, 5520, 5280, 1860);
    txtNotes = make<platform::NotesBox>("txtNotes", notes);
    txtNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtNotes->setTabChangesFocus(true);
    moveTwips(txtNotes, 120, 270, 5040, 1470);
}

void FrmNew::buildPhoto() {
    shared::PhotoPanel::Record shown{
        [this] {
            return m_rsPeople && m_rsPeople->hasCurrent() ? personPhotos::photoPath(m_rsPeople->key()) : QString();
        },
        // While adding, the current row is still the person shown before.
        [this] { return isAdding(); }};
    m_photo = std::make_unique<shared::PhotoPanel>(*this, 5760, 240, 2760, 2520, std::move(shown));
    m_photo->changed = [this](PhotoChange) { blnKeepImageFile = true; };
}

void FrmNew::buildGenderAndBirthday() {
    auto* sex = makeFrame("fraSex", " Gender and birthday ", this, 5760, 3660, 2760, 1860);
    makeCaption(14, " Gender", sex, 120, 330, 900);
    // The pickers' frames only hold them and give them their width: a border
    // would show as an empty box under a picker once the page grows.
    fraGender = makeFrame("fraGender", QString(), sex, 1080, 270, 1560, 345);
    fraGender->setBorderStyle(0);
    cboSex = makeCombo("cboSex", fraGender, 0, 0, 1560);
    cboSex->installEventFilter(this);

    makeCaption(15, " Birthday", sex, 120, 720, 900);
    fraBirthday = makeFrame("fraBirthday", QString(), sex, 1080, 660, 1560, 1110);
    fraBirthday->setBorderStyle(0);
    cboBirthMonth = makeCombo("cboBirthMonth", fraBirthday, 0, 0, 1560);
    cboBirthDate = makeCombo("cboBirthDate", fraBirthday, 0, 390, 1560);
    cboBirthYear = makeCombo("cboBirthYear", fraBirthday, 0, 780, 1560);
    for (LockableComboBox* picker : {cboBirthMonth, cboBirthDate, cboBirthYear}) picker->installEventFilter(this);
}

void FrmNew::buildAnniversary() {
    auto* special = makeFrame("fraSpecial", QString(), this, 5760, 5580, 2760, 1080);
    auto* caption = makeCaption(11, " Anniversary", special, 120, 270, 1020);
    caption->setToolTip("Go to the anniversaries page to enter this information");
    lblCompleteAnn = make<Label>("lblCompleteAnn", special);
    lblCompleteAnn->setBackStyle(1);
    lblCompleteAnn->setBackColor(kWhite);
    // Wide enough for the longest date ("September 30 1999") in the
    // smallest page, up to the frame's edge.
    moveTwips(lblCompleteAnn, 1140, 270, 1560, 255);
    makeOption(9, kOptions[9].caption, special, 120, 660, 2520);
    resetColoursOnMouseMove(special);
}

void FrmNew::buildNavigation() {
    fraNav = makeFrame("fraNav", "Navigation", this, 8760, 240, 2160, 720);
    for (int i = 0; i < 4; ++i) {
        auto* button = make<QPushButton>(kNavButtons[i].name, fraNav);
        button->setText(kNavButtons[i].caption);
        moveTwips(button, 120 + i * 480, 300, 435, 330);
        const Move move = static_cast<Move>(i);
        platform::on(button, &QPushButton::clicked, this, [this, move] { navigate(move); });
    }
    lblValues = make<Label>("lblValues", this);
    lblValues->setBackStyle(1);
    lblValues->setBackColor(kWhite);
    moveTwips(lblValues, 8760, 1020, 2160, 285);
}

void FrmNew::buildOptionFrames() {
    auto* tools = makeFrame("fraTools", "Database tools", this, 8760, 1440, 2160, 1200);
    makeOption(6, kOptions[6].caption, tools, 120, 300, 1920);
    makeOption(7, kOptions[7].caption, tools, 120, 600, 1920);
    makeOption(8, kOptions[8].caption, tools, 120, 900, 1920);
    resetColoursOnMouseMove(tools);

    auto* other = makeFrame("fraOther", "Search Options", this, 8760, 2700, 2160, 660);
    makeOption(3, kOptions[3].caption, other, 120, 300, 1920);
    resetColoursOnMouseMove(other);

    fraAdd = makeFrame("fraAdd", "Add a new name", this, 8760, 3420, 2160, 960);
    makeOption(0, kOptions[0].caption, fraAdd, 120, 300, 1920);
    makeOption(1, kOptions[1].caption, fraAdd, 120, 600, 1920);
    fraAdd->hide();
    resetColoursOnMouseMove(fraAdd);

    fraEdit = makeFrame("fraEdit", "Edit this record", this, 8760, 3420, 2160, 960);
    makeOption(5, kOptions[5].caption, fraEdit, 120, 300, 1920);
    makeOption(4, kOptions[4].caption, fraEdit, 120, 600, 1920);
    fraEdit->hide();
    resetColoursOnMouseMove(fraEdit);
}

void FrmNew::buildQuickFill() {
    auto* quickFill = makeFrame("fraQuickfill", QString(), this, 8760, 4500, 2160, 1800);
    quickFill->setBackColor(kQuickFillBack);
    auto* caption = make<Label>("lblQuickFill", quickFill);
    caption->setText(" Quick-fill ");
    caption->setFontSpec("Arial", 9.75, true);
    caption->setForeColor(kWhite);
    moveTwips(caption, 120, 240, 1920, 255);
    fraCombo = makeFrame("fraCombo", QString(), quickFill, 120, 600, 1920, 345);
    fraCombo->setBorderStyle(0);
    fraCombo->setBackColor(kQuickFillBack);
    cboStreet = makeCombo("cboStreet", fraCombo, 0, 0, 1920);
    m_quickFill = new platform::RowsModel(this);
    m_filling = new platform::ListFilling(this);
    platform::useListBox(cboStreet);
    cboStreet->setModel(m_quickFill);
    // Its size is the page's: the names are never measured for it.
    cboStreet->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboStreet->installEventFilter(this);
    platform::on(cboStreet, &QComboBox::activated, this, [this] { onQuickFill(cboStreet->currentIndex()); });
    auto* help = makeOption(10, kOptions[10].caption, quickFill, 120, 1080, 1920);
    help->setFontSpec("Arial", 8.25, true);
    help->setWordWrap(true);
    help->resize(help->width(), platform::twipsToPixels(480));
    help->setForeColor(kWhite);
    resetColoursOnMouseMove(quickFill);
    resetColoursOnMouseMove(fraCombo);
}

// Tab follows the text boxes, then the gender, the birthday (month, year,
// day), the quick-fill list, the moves and the photo buttons.
void FrmNew::setTabPositions() {
    QList<QWidget*> chain;
    for (const char* name : kTabOrder) chain << ctl<QWidget>(name);
    chain << cboSex << cboBirthMonth << cboBirthYear << cboBirthDate << cboStreet;
    for (const char* name : {"cmdPrevious", "cmdFirst", "cmdNext", "cmdLast"}) chain << ctl<QWidget>(name);
    chain << ctl<QWidget>("cmdAddPic") << ctl<QWidget>("cmdDeletePic");
    for (int i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void FrmNew::setTips() {
    for (int i = 0; i < 11; ++i) ctl<Label>("lblOptions", i)->setToolTip(kOptions[i].tip);
    for (const NavSpec& b : kNavButtons) ctl<QPushButton>(b.name)->setToolTip(b.tip);
    cboStreet->setToolTip(kQuickFillTip);
}

// ---------------------------------------------------------------- load and unload

void FrmNew::Load() {
    modThemes::ReadPictureAhead(name());
    m_photo->recordFrameSize();
    try {
        fillPickLists();
        for (const char* page : {"frmSpecial", "frmCharts", "frmAnn", "frmAlmanor", "frmReminders"})
            platform::forms::unloadByName(page);
        openPeople();
    } catch (...) {
        // The page still opens, on what could be read, so the user can go back.
        gCurrentPeopleID = 0;
        platform::showFailure();
    }
    passOver([this] { InitControlsToResize(); });
    passOver([this] { setBoxesLocked(true); });
    passOver([this] { modToolTips::ApplyTipsOnLoad(*this); });
    passOver([this] { ShowRecordCounter(); });
    passOver([] { modThemes::ApplyTheme(); });
}

void FrmNew::fillPickLists() {
    cboBirthMonth->addItems(shared::readMonthsFile());
    cboSex->addItems({"Female", "Male"});
    QStringList days, years;
    for (int d = 1; d <= 31; ++d) days << QString::number(d);
    for (int y = 1900; y <= 2050; ++y) years << QString::number(y);
    cboBirthDate->addItems(days);
    cboBirthYear->addItems(years);
    for (LockableComboBox* c : {cboBirthMonth, cboSex, cboBirthDate, cboBirthYear}) c->setText(QString());
}

namespace {
// Everyone in the browse order, with the keys the browse set walks.
platform::ListQuery browseListQuery() {
    platform::ListQuery query = personEditor::quickFillQuery();
    query.keyList = true;
    return query;
}
}  // namespace

// The first person is shown as the people arrive: her photo is read
// meanwhile.
void FrmNew::readListsAhead() {
    platform::ListFilling::readAhead(shared::databasePath(), browseListQuery(), [](const platform::ListRows& people) {
        if (people.size() != 0) personPhotos::readPictureAhead(personPhotos::photoPath(people.key(0)));
    });
}

// The people are read once, in the browse order, beside the window: the
// quick-fill list shows their names and the browse set walks their keys.
// Until they are read, what needs them waits (the moves, the options that
// read or change the person on show, the quick-fill list).
void FrmNew::openPeople(bool now) {
    if (now) m_filling->stop();  // a failed filling is read here instead
    dbPeople = std::make_unique<platform::Database>(shared::databasePath());
    QList<QWidget*> waiting = {cboStreet};
    for (const NavSpec& b : kNavButtons) waiting << ctl<QWidget>(b.name);
    for (int option : {0, 3, 5, 7, 8, 9}) waiting << ctl<QWidget>("lblOptions", option);
    platform::ListQuery query = browseListQuery();
    const auto filled = [this](platform::ListRows people) {
        try {
            m_rsPeople = platform::Recordset::overKeys(*dbPeople, personEditor::browseSet(), people.takeKeys());
            // A new person being typed keeps the boxes as they are.
            const bool showing = !isAdding();
            if (m_rsPeople->RecordCount() != 0) {
                m_rsPeople->MoveFirst();
                if (showing) ShowRecord();
            }
            showQuickFill(std::move(people));
            if (showing) showRememberedPerson();
        } catch (...) {
            gCurrentPeopleID = 0;
            platform::showFailure();
        }
        ShowRecordCounter();
    };
    if (now)
        filled(platform::readListRows(*dbPeople, query));
    else
        m_filling->fill(*dbPeople, std::move(query), waiting, filled);
}

// Beside the window; the browse set stays as it is.
void FrmNew::RefillQuickFill() {
    m_filling->fill(*dbPeople, personEditor::quickFillQuery(), {cboStreet},
                    [this](platform::ListRows people) { showQuickFill(std::move(people)); });
}

void FrmNew::showQuickFill(platform::ListRows people) {
    m_quickFill->setRows(std::move(people));
    cboStreet->setText(QString());
}

// Shows the person last chosen elsewhere. A key that no row has leaves the
// first person on show, and the browse set on that row.
void FrmNew::showRememberedPerson() {
    const qint64 wanted = gCurrentPeopleID;
    gCurrentPeopleID = 0;
    if (wanted == 0 || m_rsPeople->RecordCount() == 0) return;
    try {
        m_rsPeople->setBookmark(wanted);
    } catch (const platform::DbError&) {
        m_rsPeople->MoveFirst();
        return;
    }
    ShowRecord();
}

void FrmNew::Unload() {
    m_filling->stop();
    modConvert::RebuildWhenChecked({modConvert::TotalAnn, modConvert::TotalBirthdays, modConvert::TotalAge});
    m_rsPeople.reset();
    dbPeople.reset();
    gCurrentPeopleID = 0;
}

// ---------------------------------------------------------------- showing a person

QList<QWidget*> FrmNew::boxes() const {
    QList<QWidget*> out;
    for (QObject* c : controls())
        if (qobject_cast<QLineEdit*>(c) || qobject_cast<QPlainTextEdit*>(c) || qobject_cast<QComboBox*>(c))
            out << static_cast<QWidget*>(c);
    return out;
}

void FrmNew::setBoxesLocked(bool locked) {
    for (QWidget* box : boxes()) {
        setBoxBackColor(box, locked ? kViewTint : kWhite);
        setBoxLocked(box, locked);
    }
}

void FrmNew::clearBoxes() {
    for (QWidget* box : boxes()) setBoxText(box, QString());
}

personEditor::PersonEntries FrmNew::entries() const {
    personEditor::PersonEntries e;
    for (const CheckedBox& b : kCheckedBoxes) e.*b.entry = boxText(ctl<QWidget>(b.box));
    return e;
}

// Writes the fields of the current row into their boxes; a Null field, or a
// field that cannot be read, leaves its box empty.
void FrmNew::showFields(bool withAnniversary) {
    for (const FieldSpec& f : kFields) {
        QWidget* box = ctl<QWidget>(f.control);
        if (box == lblCompleteAnn && !withAnniversary) continue;
        passOver([&] {
            const QVariant value = m_rsPeople->field(f.column);
            if (!value.isNull()) setBoxText(box, value.toString());
        });
    }
}

// A person whose row cannot be read is said so, never shown as an empty record.
bool FrmNew::currentRowReadable() {
    if (!m_rsPeople || !m_rsPeople->hasCurrent()) return true;
    try {
        m_rsPeople->field(QStringLiteral("PeopleID"));
        return true;
    } catch (const platform::DamagedFileError&) {
        msgBox(QStringLiteral("This record cannot be read."));
        return false;
    }
}

bool FrmNew::peopleRead() {
    if (!m_rsPeople && !m_filling->filling()) openPeople(true);
    return m_rsPeople != nullptr;
}

void FrmNew::ShowRecord() {
    clearBoxes();
    lblCompleteAnn->clear();
    if (m_rsPeople && currentRowReadable()) showFields(true);
    ShowRecordCounter();
    m_photo->showStored();
}

void FrmNew::ShowRecordCounter() {
    if (!m_rsPeople && m_filling->filling()) {
        lblValues->clear();  // till the people are read
        return;
    }
    const int count = m_rsPeople ? m_rsPeople->RecordCount() : 0;
    const int position = m_rsPeople ? m_rsPeople->AbsolutePosition() + 1 : 0;
    lblValues->setText(personEditor::recordCounter(position, count));
}

void FrmNew::FileDelete() {
    if (blnKeepImageFile || !m_rsPeople || !m_rsPeople->hasCurrent()) return;
    QFile::remove(personPhotos::photoPath(m_rsPeople->key()));
}

bool FrmNew::SavePersonPhoto() {
    if (!m_photo->hasPicture() || !m_rsPeople || !m_rsPeople->hasCurrent()) return false;
    strPicFile = QStringLiteral("%1.bmp").arg(m_rsPeople->key());
    return m_photo->keep(shared::programFile("PeoplePics/" + strPicFile));
}

// ---------------------------------------------------------------- navigation

void FrmNew::navigate(Move move) {
    if (!peopleRead() || m_rsPeople->RecordCount() == 0) return;
    switch (move) {
    case Move::First:
        m_rsPeople->MoveFirst();
        break;
    case Move::Last:
        m_rsPeople->MoveLast();
        break;
    case Move::Next:
        m_rsPeople->MoveNext();
        if (m_rsPeople->atEOF()) {
            m_rsPeople->MovePrevious();  // back onto the last row, which is still on show
            return;
        }
        break;
    case Move::Previous:
        m_rsPeople->MovePrevious();
        if (m_rsPeople->atBOF()) {
            m_rsPeople->MoveNext();
            return;
        }
        break;
    }
    ShowRecord();
}

// ---------------------------------------------------------------- options

bool FrmNew::isAdding() const { return !fraAdd->isHidden(); }
bool FrmNew::isEditing() const { return !fraEdit->isHidden(); }

void FrmNew::onOption(int index) {
    switch (index) {
    case 0:
        if (CheckPersonRecord()) SaveNewPerson();
        break;
    case 1:
        cancelAdding();
        break;
    case 2:
        backToMain();
        break;
    case 3:
        searchForName();
        break;
    case 4:
        cancelEditing();
        break;
    case 5:
        if (CheckPersonRecord()) SaveEditedPerson();
        break;
    case 6:
        startAdding();
        break;
    case 7:
        startEditing();
        break;
    case 8:
        deletePerson();
        break;
    case 9:
        editAnniversary();
        break;
    case 10:
        modHelp::ShowTopic(2);
        break;
    default:
        break;
    }
}

void FrmNew::startAdding() {
    for (int i : {8, 7, 6, 3}) ctl<Label>("lblOptions", i)->setEnabled(false);
    fraAdd->show();
    fraNav->setEnabled(false);
    m_photo->setButtonsEnabled(true);
    lblValues->setBackColor(kViewTint);
    m_photo->clear();
    m_photo->fit();
    txtFirst->setFocus();
    setBoxesLocked(false);
    clearBoxes();
    lblCompleteAnn->clear();
}

void FrmNew::startEditing() {
    if (!peopleRead() || m_rsPeople->RecordCount() == 0) return;
    m_editBegan = {{}, savedBoxValues()};
    // The row as it was read for the boxes.
    for (const personEditor::SavedField& f : personEditor::kSavedFields) {
        QVariant value;
        passOver([&] { value = m_rsPeople->field(f.column); });
        m_editBegan.row << value;
    }
    m_photo->forgetChange();
    for (int i : {6, 8, 7, 3}) ctl<Label>("lblOptions", i)->setEnabled(false);
    fraNav->setEnabled(false);
    lblValues->setBackColor(kViewTint);
    fraEdit->show();
    m_photo->setButtonsEnabled(true);
    setBoxesLocked(false);
}

// The options, navigation and photo buttons of the viewing state.
void FrmNew::setViewingLook() {
    for (int i : {6, 7, 8, 3}) ctl<Label>("lblOptions", i)->setEnabled(true);
    m_photo->setButtonsEnabled(false);
    fraNav->setEnabled(true);
    lblValues->setBackColor(kWhite);
}

void FrmNew::cancelAdding() {
    // The person shown before adding is read afresh.
    if (m_rsPeople) passOver([this] { m_rsPeople->setBookmark(m_rsPeople->bookmark()); });
    ShowRecord();
    setBoxesLocked(true);
    fraAdd->hide();
    setViewingLook();
}

void FrmNew::cancelEditing() {
    clearBoxes();
    if (m_rsPeople) showFields(false);
    setBoxesLocked(true);
    fraEdit->hide();
    setViewingLook();
    blnKeepImageFile = true;
    m_photo->showStored();
    blnKeepImageFile = false;
}

// ---------------------------------------------------------------- checking and saving

bool FrmNew::CheckPersonRecord() {
    personEditor::PersonEntries checked = entries();
    const auto failure = personEditor::checkPerson(checked, platform::clock::today());
    auto* secondAddress = ctl<QLineEdit>("txtSecondAddress");
    if (secondAddress->text() != checked.secondAddress) secondAddress->setText(checked.secondAddress);
    if (!failure) return true;
    msgBox(failure->message);
    if (!failure->focus.isEmpty()) ctl<QWidget>(failure->focus)->setFocus();
    return false;
}

// The seventeen fields a save writes, as the boxes hold them: each blank
// optional one as Null.
QVariantList FrmNew::savedBoxValues() const {
    QVariantList values;
    for (const personEditor::SavedField& f : personEditor::kSavedFields)
        values << personEditor::storedValue(f, boxText(ctl<QWidget>(f.box)));
    return values;
}

// The row that the browse set has begun or opened for editing gets the
// seventeen fields.
void FrmNew::WritePersonFields(const QVariantList& values) {
    for (int i = 0; i < int(std::size(personEditor::kSavedFields)); ++i)
        m_rsPeople->setField(personEditor::kSavedFields[i].column, values.value(i));
}

void FrmNew::SaveNewPerson() { saveAsNewPerson(fraAdd); }

// One change from the insert to taking a refused row out of the browse set.
void FrmNew::saveAsNewPerson(Frame* panel) {
    const platform::ChangeUnderWay change;
    if (!peopleRead()) platform::refuseChangeUnread(shared::databasePath(), QStringLiteral("The people could not be read."));
    const std::optional<qint64> shown =
        m_rsPeople->hasCurrent() ? std::optional<qint64>(m_rsPeople->bookmark()) : std::nullopt;
    const int count = m_rsPeople->RecordCount();
    try {
        platform::Transaction transaction(*dbPeople);
        m_rsPeople->AddNew();
        WritePersonFields(savedBoxValues());
        m_rsPeople->Update();
        transaction.commit();
    } catch (const platform::DbError&) {
        forgetFailedInsert(count, shown);
        platform::showFailure();
        return;
    }
    // The new person stays at the end of the browse order until the page is
    // opened again.
    m_rsPeople->MoveLast();
    const bool photoSaved = !m_photo->hasPicture() || SavePersonPhoto();
    backToViewing(panel);
    ShowRecordCounter();
    if (!photoSaved) msgBox(kPhotoNotSaved);
}

// Takes a row that was rolled back out of the browse set, which held `count`
// rows before, and makes the person shown before current again.
void FrmNew::forgetFailedInsert(int count, std::optional<qint64> shown) {
    dropUnsavedRow();
    if (m_rsPeople->RecordCount() == count) return;
    passOver([this] {
        m_rsPeople->MoveLast();
        m_rsPeople->Delete();  // no such row any more: this only takes it out of the set
    });
    if (shown) passOver([this, shown] { m_rsPeople->setBookmark(*shown); });
}

void FrmNew::dropUnsavedRow() {
    passOver([this] {
        if (m_rsPeople->editing()) m_rsPeople->CancelUpdate();
    });
}

// After a save: the quick-fill list holds the saved names, and the page is
// viewing again with the boxes as typed. The row is read as saved at once:
// the next edit begins from it, and what another program changes later is a
// change made meanwhile.
void FrmNew::backToViewing(Frame* panel) {
    passOver([this] { m_rsPeople->field(QStringLiteral("PeopleID")); });
    passOver([this] { RefillQuickFill(); });
    setBoxesLocked(true);
    panel->hide();
    setViewingLook();
}

// The edit is saved over the row as it is now: a field that another writer
// (a sync, another program) changed meanwhile and the user did not keeps that
// change, and where both changed a field the user's value is saved and the
// other kept in Notes (see mergeEdit). The row is read and written in one
// transaction, so no writer comes between.
void FrmNew::SaveEditedPerson() {
    if (!peopleRead()) platform::refuseChangeUnread(shared::databasePath(), QStringLiteral("The people could not be read."));
    const qint64 peopleId = m_rsPeople->key();
    const QVariantList mine = savedBoxValues();
    std::optional<personEditor::MergedEdit> merged;
    try {
        platform::Transaction transaction(*dbPeople);
        const std::optional<QVariantList> now = personEditor::savedFieldsOf(*dbPeople, peopleId);
        if (now) {
            const std::optional<exchange::MappedPerson> synced = cardSync::syncedValuesOf(*dbPeople, peopleId);
            merged = personEditor::mergeEdit(m_editBegan, mine, *now, synced ? synced->fields : QMap<QString, QString>());
            m_rsPeople->Edit();
            WritePersonFields(merged->values);
            m_rsPeople->Update();
            personEditor::syncCoupleNames(*dbPeople, peopleId, merged->values.value(0).toString(),
                                          merged->values.value(1).toString());
            transaction.commit();
        }
    } catch (const platform::DbError&) {
        dropUnsavedRow();
        platform::showFailure();
        return;
    }
    if (!merged) {
        editOfRemovedPerson();
        return;
    }
    // The boxes show what was saved where it is not what the user left in them.
    for (int i = 0; i < int(std::size(personEditor::kSavedFields)); ++i)
        if (merged->values.value(i) != mine.value(i))
            setBoxText(ctl<QWidget>(personEditor::kSavedFields[i].box), merged->values.value(i).toString());
    const bool photoSaved = savePhotoChange();
    backToViewing(fraEdit);
    if (!merged->elsewhere.isEmpty()) msgBox(kChangedMeanwhile);
    if (!photoSaved) msgBox(kPhotoNotSaved);
}

// The person on show was removed by another writer while the user edited
// them: the edit is not lost unasked. Yes saves it as a new person (with the
// photo on show); No gives it up, and the page moves on as after a delete.
void FrmNew::editOfRemovedPerson() {
    passOver([this] { m_rsPeople->Delete(); });  // the row is gone already; this takes it out of the browse set
    if (msgBox(kRemovedMeanwhile, Buttons::YesNo) == Answer::Yes) {
        saveAsNewPerson(fraEdit);
        return;
    }
    m_photo->forgetChange();
    blnKeepImageFile = false;
    setBoxesLocked(true);
    fraEdit->hide();
    setViewingLook();
    showAfterRemoval();
}

// A photo chosen during the edit replaces the file; a deleted one removes it;
// an untouched one is left as it is. False when a new photo could not be written.
bool FrmNew::savePhotoChange() {
    bool saved = true;
    switch (m_photo->change()) {
    case PhotoChange::Replaced:
        saved = SavePersonPhoto();
        break;
    case PhotoChange::Removed:
        blnKeepImageFile = false;
        FileDelete();
        break;
    case PhotoChange::None:
        break;
    }
    m_photo->forgetChange();
    blnKeepImageFile = false;
    return saved;
}

// ---------------------------------------------------------------- searching and deleting

void FrmNew::searchForName() {
    if (!peopleRead() || m_rsPeople->RecordCount() == 0) return;
    const auto answer = platform::dialogs::inputBox(kSearchPrompt, kSearchTitle);
    if (!answer || answer->isEmpty()) return;
    const QSet<qint64> named = personEditor::peopleNamed(*dbPeople, *answer);
    // The first in the browse order; no match leaves the shown person current.
    if (!m_rsPeople->FindFirst([&named](const platform::Recordset& rs) { return named.contains(rs.key()); })) {
        msgBox(kNotFound);
        return;
    }
    ShowRecord();
}

void FrmNew::deletePerson() {
    // People read only now show first: the user deletes the one they see.
    const bool readBefore = m_rsPeople != nullptr;
    if (!peopleRead() || !readBefore || m_rsPeople->RecordCount() == 0) return;
    const platform::ChangeUnderWay change;  // from its first question on
    setBoxesLocked(false);  // the boxes look open while the questions are asked
    if (msgBox(kConfirmDelete, Buttons::YesNo, kConfirmDeleteTitle) == Answer::Yes)
        deleteConfirmed(m_rsPeople->key());
    setBoxesLocked(true);
    ShowRecordCounter();
}

// Asks about each couple of the person first: a Cancel deletes nothing. Then
// the couples, the partners' anniversary copies and the person go in one
// transaction, and their photo files after it.
void FrmNew::deleteConfirmed(qint64 peopleId) {
    const platform::ChangeUnderWay change;
    const QList<personEditor::Couple> couples = personEditor::couplesOf(*dbPeople, peopleId);
    for (int i = 0; i < couples.size(); ++i)
        if (msgBox(kMarried, Buttons::OKCancel, kMarriedTitle) != Answer::OK) return;
    try {
        platform::Transaction transaction(*dbPeople);
        personEditor::deletePersonWithCouples(*dbPeople, peopleId, couples);
        transaction.commit();
    } catch (const platform::DbError&) {
        platform::showFailure();
        return;
    }
    passOver([this] { m_rsPeople->Delete(); });  // the row is gone already; this takes it out of the browse set

    QFile::remove(personPhotos::photoPath(peopleId));
    for (const personEditor::Couple& c : couples) QFile::remove(personPhotos::couplePhotoPath(c.annId));
    blnKeepImageFile = false;
    m_photo->clear();
    m_photo->fit();

    showAfterRemoval();
}

// After the person on show is gone: the person before them, or the new first
// person, and the quick-fill list without them.
void FrmNew::showAfterRemoval() {
    if (m_rsPeople->RecordCount() == 0) {
        clearBoxes();
        lblCompleteAnn->clear();
        m_photo->clear();
    } else {
        m_rsPeople->MovePrevious();
        if (m_rsPeople->atBOF()) m_rsPeople->MoveNext();
        ShowRecord();
    }
    ShowRecordCounter();
    passOver([this] { RefillQuickFill(); });
}

void FrmNew::backToMain() {
    if (isAdding() || isEditing()) {
        msgBox(kBusyExit);
        return;
    }
    platform::forms::unload(this);
    frmIntro().Show();
}

// Hands the shown person's couple to the anniversary editor: the last couple
// of Ann, in stored order, that names the person.
void FrmNew::editAnniversary() {
    if (isAdding() || isEditing()) {
        msgBox(kBusyAnniversary);
        return;
    }
    if (m_rsPeople) passOver([this] { personEditor::chooseCoupleOf(*dbPeople, m_rsPeople->key()); });
    platform::forms::unload(this);
    frmAnn().Show();
}

// ---------------------------------------------------------------- quick-fill and keys

void FrmNew::onQuickFill(int index) {
    if (cboStreet->locked()) return;
    if (index < 0 || index >= m_quickFill->rowCount()) return;
    try {
        platform::Database db(shared::databasePath());
        const auto values = personEditor::quickFillValues(db, m_quickFill->key(index));
        if (!values) return;
        for (int i = 0; i < values->size(); ++i)
            setBoxText(ctl<QWidget>(personEditor::kQuickFillFields[i].box), values->at(i));
    } catch (const platform::DbError&) {
    }
}

// The keys move the focus through the boxes in every state, the locked
// boxes included; the pickers and the name and address boxes limit typing.
bool FrmNew::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The gender list and the quick-fill list can only be picked from.
        // Enter in the gender list moves on to the home phone.
        if (watched == cboSex || watched == cboStreet) {
            if (!typesCharacter(*key)) return false;
            if (watched == cboSex && isEnter(*key)) txtPhone->setFocus();
            return true;
        }
        if (watched == cboBirthMonth || watched == cboBirthDate || watched == cboBirthYear)
            return pickerKey(static_cast<QWidget*>(watched), key);
        if (auto* box = qobject_cast<QLineEdit*>(watched)) return textBoxKey(box, key);
    }
    return Form::eventFilter(watched, event);
}

// Enter, Down and Up move between the text boxes (the postal code box moves on
// to the birthday). The first eight boxes take no character past 30 but
// Backspace; a paste from the box's own menu goes in whole.
bool FrmNew::textBoxKey(QWidget* box, QKeyEvent* key) {
    const bool up = key->key() == Qt::Key_Up;
    if (isEnter(*key) || up || key->key() == Qt::Key_Down) {
        if (box->objectName() == QLatin1String("txtPostal")) {
            (up ? ctl<QWidget>("txtCountry") : static_cast<QWidget*>(cboBirthMonth))->setFocus();
        } else {
            intTabIndex = tabPosition(box);
            Text(key->key());
        }
        return true;
    }
    const int position = tabPosition(box);
    const bool limited = position >= 0 && position < kLimitedBoxes;
    return limited && typesCharacter(*key) && key->key() != Qt::Key_Backspace &&
           boxText(box).size() >= kTypingLimit;
}

void FrmNew::Text(int key) {
    int wanted;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down)
        wanted = intTabIndex + 1;
    else if (key == Qt::Key_Up)
        wanted = intTabIndex - 1;
    else
        return;
    if (wanted >= 0 && wanted < int(std::size(kTabOrder))) ctl<QWidget>(kTabOrder[wanted])->setFocus();
}

// The birthday pickers are picked from, or shortened with Backspace or
// Delete; Enter moves on: month, day, year, then gender.
bool FrmNew::pickerKey(QWidget* picker, QKeyEvent* key) {
    if (!typesCharacter(*key)) return false;
    if (isEnter(*key)) {
        if (picker == cboBirthMonth)
            cboBirthDate->setFocus();
        else if (picker == cboBirthDate)
            cboBirthYear->setFocus();
        else
            cboSex->setFocus();
    }
    return key->key() != Qt::Key_Backspace;
}

// ---------------------------------------------------------------- layout

void FrmNew::InitControlsToResize() { modResize::InitControlsToResize(*this); }
void FrmNew::ResizeControls() {
    const double w = width();
    const double h = height();
    for (QObject* c : controls()) {
        auto* control = qobject_cast<QWidget*>(c);
        const QString record = control ? control->property("Tag").toString() : QString();
        if (record.isEmpty()) continue;
        const auto f = modResize::parseLayout(record);
        const int height = qobject_cast<QComboBox*>(control) ? control->height() : int(std::lround(f[3] * h));
        control->setGeometry(int(std::lround(f[0] * w)), int(std::lround(f[1] * h)), int(std::lround(f[2] * w)),
                             height);
    }
}

void FrmNew::onResize() {
    ResizeControls();
    for (LockableComboBox* c : {cboBirthMonth, cboBirthDate, cboBirthYear})
        c->resize(fraBirthday->width(), c->height());
    cboSex->resize(fraGender->width(), cboSex->height());
    cboStreet->resize(fraCombo->width(), cboStreet->height());
    m_photo->refit();
}
