#include "frmAnn.h"

#include "couples.h"
#include "person_editor/frmNew.h"
#include "shared/lockableComboBox.h"
#include "shared/personPhotos.h"
#include "shared/photoPanel.h"
#include "platform/core/clock.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/listFilling.h"
#include "platform/widgets/lists.h"
#include "platform/widgets/twips.h"
#include "shared/cursorFiles.h"
#include "shared/dateChecks.h"
#include "shared/globals.h"
#include "shared/listFiles.h"
#include "shared/modConvert.h"
#include "shared/modMouseMove.h"
#include "shared/modResize.h"
#include "shared/modThemes.h"
#include "shared/modToolTips.h"
#include "shared/optionLabel.h"
#include "shared/program.h"
#include "shared/typedKeys.h"
#include "shell/frmIntro.h"

#include <QFile>
#include <QKeyEvent>

using anniversaries::Side;
using anniversaries::WeddingDate;
using shared::LockableComboBox;
using platform::Frame;
using platform::Label;
using platform::moveTwips;
using platform::passOver;
using platform::dialogs::msgBox;

namespace {

struct OptionSpec {
    const char* caption;
    const char* tip;
};
const OptionSpec kOptions[5] = {
    {"Update", "Click here after you've entered your information"},
    {"<< Main", "Go back to the main page"},
    {"Delete", "Click to delete couple"},
    {"Cancel", "Click to cancel addition of anniversary"},
    {"If not listed, click here", ""},
};

const char* const kNoNames = "There are no names in the database";
const char* const kSelectBoth = "Please select both partners";
const char* const kAlreadyMarried =
    "Both these people are already married. Please delete the original couples and start over";
const char* const kSelectCouple = "Please select a couple";
const char* const kPhotoNotSaved = "The couple is saved, but its photo could not be saved.";
const char* const kPartnerRemovedMeanwhile =
    "%1 was removed from the address book elsewhere (by a sync with the server or by another program) while you "
    "were editing. The couple was not saved.";
const char* const kCoupleRemovedMeanwhile =
    "This couple was removed elsewhere (by a sync with the server or by another program) while you were editing. "
    "Save it again as a new couple?";
const char* const kPartnerTakenMeanwhile =
    "%1 was made the partner of %2 elsewhere (by a sync with the server or by another program) while you were "
    "editing. Save your couple anyway, in place of that one?";
const char* const kDateChangedMeanwhile =
    "This couple's wedding date was also changed elsewhere (by a sync with the server or by another program) while "
    "you were editing. Your date is saved; the other date is kept in both partners' Notes, on a line beginning "
    "\"Other value\".";

}  // namespace

// The list, label and chosen person of one side of the couple.
struct FrmAnn::SideControls {
    platform::ListBox* list;
    platform::WrappingLabel* label;
    std::optional<qint64>& chosen;
    platform::ListBox* otherList;
};

FrmAnn::SideControls FrmAnn::side(Side s) {
    if (s == Side::Wife) return {lstPartner1, lblPartner1, m_wifeId, lstPartner2};
    return {lstPartner2, lblPartner2, m_husbandId, lstPartner1};
}

// ---------------------------------------------------------------- the page

FrmAnn::FrmAnn() : Form(FormName, Kind::MdiChild, 11160, 7935) {
    setWindowTitle("Anniversaries");
    setBackColor(platform::kCream);
    buildTitles();
    buildPartners();
    buildDate();
    buildPhoto();
    buildOptions();
    buildDelete();
    buildInstructions();

    auto* block = make<platform::Shape>("Shape15", this);
    block->setFill(0xDDEBF3);
    block->setBorderStyle(0);
    moveTwips(block, 10560, 7380, 360, 360);

    tmrTimer = new platform::Timer(this);
    addControl(tmrTimer, "tmrTimer");
    tmrTimer->setInterval(500);
    platform::on(tmrTimer, &platform::Timer::tick, this, [this] { onTimer(); });

    platform::on(this, &Form::resized, this, [this] { onResize(); });
    platform::on(this, &Form::mouseMoved, this, [this] {
        modMouseMove::OptionsReset(*this);
        modMouseMove::OptionsColorReset(*this);
    });
}

FrmAnn::~FrmAnn() = default;

Label* FrmAnn::makeLabel(const QString& name, const QString& caption, QWidget* parent, int left, int top, int width,
                         int index) {
    auto* l = make<Label>(name, parent, index);
    l->setText(caption);
    l->setFontSpec("MS Sans Serif", 8.25);
    moveTwips(l, left, top, width, 255);
    return l;
}

platform::ListBox* FrmAnn::makeList(const QString& name, QWidget* parent, int left, int top, int width,
                                    int height) {
    auto* list = make<platform::ListBox>(name, parent);
    moveTwips(list, left, top, width, height);
    return list;
}

// A chosen partner's name, shown whole: a long one takes a second line.
platform::WrappingLabel* FrmAnn::makeChosenLabel(const QString& name, int top) {
    auto* chosen = make<platform::WrappingLabel>(name, this);
    chosen->setFontSpec("MS Sans Serif", 8.25);
    chosen->setBackStyle(1);
    chosen->setBackColor(platform::kWhite);
    moveTwips(chosen, 1800, top, 3600, 255);
    chosen->setDesignedHeight(chosen->height());
    return chosen;
}

LockableComboBox* FrmAnn::makePicker(const QString& name, int top) {
    auto* picker = make<LockableComboBox>(name, fraDate);
    moveTwips(picker, 0, top, 2760, 315);
    picker->installEventFilter(this);
    return picker;
}

void FrmAnn::buildTitles() {
    auto* title = makeLabel("Label1", "a n n i v e r s a r i e s", this, 240, 120, 6600);
    title->setFontSpec("Times New Roman", 20);
    title->resize(title->width(), platform::twipsToPixels(540));
    auto* database = makeLabel("lblTitleFind", "Database", this, 8760, 780, 2160);
    database->setFontSpec("Arial", 12, true);
    database->resize(database->width(), platform::twipsToPixels(330));
    for (Label* reset : {title, database})
        platform::on(reset, &Label::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });

    auto* outline = make<platform::Shape>("shpEdit", this);
    outline->setBorderStyle(0);
    moveTwips(outline, 240, 780, 8280, 5100);
    auto* heading = makeLabel("lblEdit", " Add or edit a couple...", this, 360, 840, 3600);
    heading->setFontSpec("Arial", 9.75, true);
}

void FrmAnn::buildPartners() {
    auto* partners = make<Frame>("fraSpecial", this);
    partners->setBackColor(platform::kCream);
    moveTwips(partners, 360, 1200, 5040, 3240);
    makeLabel("Label2", " Women", partners, 120, 240, 2340);
    makeLabel("Label3", " Men", partners, 2580, 240, 2340);
    lstPartner1 = makeList("lstPartner1", partners, 120, 540, 2340, 2580);
    lstPartner2 = makeList("lstPartner2", partners, 2580, 540, 2340, 2580);
    m_partners = new platform::RowsModel(this);
    m_filling = new platform::ListFilling(this);
    lstPartner1->setModel(new platform::RowsOfKind(*m_partners, anniversaries::kWife, lstPartner1));
    lstPartner2->setModel(new platform::RowsOfKind(*m_partners, anniversaries::kHusband, lstPartner2));
    platform::on(lstPartner1, &platform::ListBox::selectedRowChanged, this, [this] { onPartnerChosen(Side::Wife); });
    platform::on(lstPartner2, &platform::ListBox::selectedRowChanged, this,
                 [this] { onPartnerChosen(Side::Husband); });

    makeLabel("Label9", "Selected wife:", this, 360, 4560, 1440);
    makeLabel("Label5", "Selected husband:", this, 360, 4980, 1440);
    lblPartner1 = makeChosenLabel("lblPartner1", 4560);
    lblPartner2 = makeChosenLabel("lblPartner2", 4980);
}

void FrmAnn::buildDate() {
    auto* caption = makeLabel("Label4", " Anniversary date", this, 5640, 1200, 2760);
    caption->setFontSpec("Arial", 9.75, true);
    auto* date = make<Frame>("fraDate", this);
    date->setBorderStyle(0);  // it only holds the pickers and gives them their width
    date->setBackColor(platform::kCream);
    moveTwips(date, 5640, 1500, 2760, 1110);
    fraDate = date;
    cboAnnMonth = makePicker("cboAnnMonth", 0);
    cboAnnDate = makePicker("cboAnnDate", 390);
    cboAnnYear = makePicker("cboAnnYear", 780);
}

void FrmAnn::buildPhoto() {
    m_photo = std::make_unique<shared::PhotoPanel>(
        *this, 5640, 2820, 2760, 2100, shared::PhotoPanel::Record{[this] {
            return m_annId ? personPhotos::couplePhotoPath(*m_annId) : QString();
        }});
}

void FrmAnn::buildOptions() {
    auto option = [this](int index, QWidget* parent, int left, int top, int width) {
        return shared::makeOptionLabel(*this, parent, index, kOptions[index].caption, left, top, width, index,
                                       [this](int i) { onOption(i); });
    };
    option(0, this, 8760, 1200, 2160);
    option(3, this, 8760, 1500, 2160);
    auto* notListed = option(4, this, 8760, 1800, 2160);
    notListed->setWordWrap(true);
    notListed->resize(notListed->width(), platform::twipsToPixels(480));
    auto* back = option(1, this, 240, 7500, 1095);
    back->setBackColor(platform::kGold);
    back->setAlignment(Qt::AlignCenter);

    lblDone1 = makeLabel("lblDone1", "Done", this, 8760, 2400, 2160);
    lblDone1->setFontSpec("Arial", 9.75, true);
    lblDone1->setForeColor(0x0000C0);
    lblDone1->hide();
}

void FrmAnn::buildDelete() {
    auto* frame = make<Frame>("fraDelete", this);
    frame->setTitle(" Delete a couple...");
    frame->setBackColor(platform::kCream);
    moveTwips(frame, 8640, 2820, 2400, 3060);
    lstDelete = makeList("lstDelete", frame, 120, 300, 2160, 2280);
    m_coupleFilling = new platform::ListFilling(this);
    shared::makeOptionLabel(*this, frame, 2, kOptions[2].caption, 120, 2700, 2160, 2,
                            [this](int i) { onOption(i); });
    platform::on(frame, &Frame::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });
}

void FrmAnn::buildInstructions() {
    const char* lines[5] = {"Instructions:", "1. Select husband and wife from list", "2. Select anniversary date",
                            "3. Add, edit, or delete an image (optional)", "4. Click Update"};
    for (int i = 0; i < 5; ++i) {
        auto* line = makeLabel(QStringLiteral("lblInstructions%1").arg(i + 1), lines[i], this, 360, 6000 + i * 255,
                               6000);
        if (i == 0) line->setFontSpec("MS Sans Serif", 8.25, true);
        if (i == 1 || i == 2)
            platform::on(line, &Label::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });
    }
}

void FrmAnn::setTips() {
    for (platform::ListBox* list : {lstPartner1, lstPartner2}) list->setToolTip("Select a name");
    cboAnnMonth->setToolTip("Select a month");
    cboAnnDate->setToolTip("Select a day");
    cboAnnYear->setToolTip("Select a year");
    lstDelete->setToolTip("Select a couple, then click Delete");
    for (int i = 0; i < 4; ++i) ctl<Label>("lblOptions", i)->setToolTip(kOptions[i].tip);
}

// ---------------------------------------------------------------- load and unload

void FrmAnn::Load() {
    modThemes::ReadPictureAhead(name());
    m_photo->recordFrameSize();
    fillPickers();
    for (const char* page : {"frmSpecial", "frmCharts", "frmNew", "frmAlmanor", "frmReminders"})
        platform::forms::unloadByName(page);
    modResize::InitControlsToResize(*this);
    passOver([this] { modToolTips::ApplyTipsOnLoad(*this); });
    const QCursor hand = shared::readCursorFile(shared::programFile("hand.cur"), Qt::PointingHandCursor);
    for (platform::ListBox* list : {lstPartner1, lstPartner2, lstDelete}) list->viewport()->setCursor(hand);
    const qint64 wife = gSpouse1ID;
    const qint64 husband = gSpouse2ID;
    try {
        LoadPartnerLists([this, wife, husband] {
            passOver([&] { preselect(Side::Wife, wife); });
            passOver([&] { preselect(Side::Husband, husband); });
        });
    } catch (const platform::DbError&) {
        // The page opens with what could be read, so the user can go back.
        platform::showFailure();
    }
    passOver([] { modThemes::ApplyTheme(); });
    gSpouse1ID = 0;
    gSpouse2ID = 0;
    tmrTimer->setEnabled(true);
}

void FrmAnn::fillPickers() {
    cboAnnMonth->addItems(shared::readMonthsFile());
    QStringList days, years;
    for (int d = 1; d <= 31; ++d) days << QString::number(d);
    for (int y = 1900; y <= 2050; ++y) years << QString::number(y);
    cboAnnDate->addItems(days);
    cboAnnYear->addItems(years);
    showDate({});
}

void FrmAnn::readListsAhead() {
    for (platform::ListQuery query : {anniversaries::partnerListsQuery(), anniversaries::coupleEntriesQuery()})
        platform::ListFilling::readAhead(shared::databasePath(), std::move(query));
}

// The partner lists hold everyone: they are read beside the window, and
// until they are, they and Update wait. Then the handed-over couple is
// chosen (`filled`).
// Where the file could not be opened at all, the couples list is read with
// the partner lists, at the page's next use.
void FrmAnn::LoadPartnerLists(std::function<void()> filled) {
    dbPeople.open(shared::databasePath());
    m_couplesAsked = false;
    m_filling->fill([this]() -> platform::Database& { return *dbPeople; }, anniversaries::partnerListsQuery(),
                    {lstPartner1, lstPartner2, ctl<QWidget>("lblOptions", 0)},
                    [this, filled = std::move(filled)](platform::ListRows partners) {
                        m_partners->setRows(std::move(partners));
                        if (!m_couplesAsked) RefillCoupleList();
                        filled();
                    });
    if (!m_filling->failed() && !m_couplesAsked) RefillCoupleList();
}

// Beside the window, as the partner lists; until the couples are read, the
// list and Delete wait.
void FrmAnn::RefillCoupleList() {
    if (!dbPeople) {
        lstDelete->rows()->setRows({});
        return;
    }
    m_couplesAsked = true;
    m_coupleFilling->fill([this]() -> platform::Database& { return *dbPeople; }, anniversaries::coupleEntriesQuery(),
                          {lstDelete, ctl<QWidget>("lblOptions", 2)},
                          [this](platform::ListRows couples) { lstDelete->rows()->setRows(std::move(couples)); });
}

// Selects the handed-over person, which runs the choice as a user's would.
void FrmAnn::preselect(Side s, qint64 peopleId) {
    if (peopleId == 0) return;
    SideControls c = side(s);
    const int row = c.list->rowOfKey(peopleId);
    if (row < 0) return;
    c.list->setListIndex(row);
    showChosen(c.label, c.list->List(row));
}

void FrmAnn::Unload() {
    m_filling->stop();
    m_coupleFilling->stop();
    modConvert::RebuildWhenChecked({modConvert::TotalAnn});
    gSpouse1ID = 0;
    gSpouse2ID = 0;
    tmrTimer->setEnabled(false);
    dbPeople.reset();
}

// ---------------------------------------------------------------- choosing partners

WeddingDate FrmAnn::pickedDate() const {
    return {cboAnnMonth->currentText(), cboAnnDate->currentText(), cboAnnYear->currentText()};
}

void FrmAnn::showDate(const WeddingDate& date) {
    cboAnnMonth->setText(date.month);
    cboAnnDate->setText(date.day);
    cboAnnYear->setText(date.year);
}

// The chosen person's own date copy fills the pickers; a person in a couple
// brings the partner (when listed) and the couple's photo along.
void FrmAnn::onPartnerChosen(Side s) {
    SideControls c = side(s);
    const int row = c.list->ListIndex();
    if (row < 0 || !dbPeople) return;
    const qint64 peopleId = c.list->ItemData(row);
    showChosen(c.label, c.list->List(row));
    showDate({});
    m_photo->setButtonsEnabled(true);
    m_photo->clear();
    c.chosen = peopleId;
    showDate(anniversaries::dateCopiesOf(*dbPeople, peopleId));
    (s == Side::Wife ? m_began.wife : m_began.husband) = anniversaries::coupleHolding(*dbPeople, s, peopleId);
    m_began.shown = pickedDate();
    m_annId.reset();
    if (!dbPeople->scalar("SELECT EXISTS (SELECT 1 FROM Ann)").toBool()) return;
    selectPartnerOf(s, peopleId);
    m_photo->showStored();
}

// The first couple holding the person on this side whose partner is listed:
// the partner is selected and the couple becomes the page's current one.
void FrmAnn::selectPartnerOf(Side s, qint64 peopleId) {
    SideControls c = side(s);
    for (const anniversaries::CoupleRow& couple : anniversaries::couplesHolding(*dbPeople, s, peopleId)) {
        const QVariant partner = s == Side::Wife ? couple.husband : couple.wife;
        const int found = partner.isNull() ? -1 : c.otherList->rowOfKey(partner.toLongLong());
        if (found < 0) continue;
        c.otherList->setListIndex(found);
        m_annId = couple.annId;
        return;
    }
}

void FrmAnn::showChosen(platform::WrappingLabel* label, const QString& name) {
    label->showText(name);
    placeHusbandRow();
}

// The husband's row stands where it is laid out, or lower where the wife's
// name takes more lines than that leaves room for.
void FrmAnn::placeHusbandRow() {
    const int belowWife = lblPartner1->geometry().bottom() + 1 + platform::twipsToPixels(30);
    for (QWidget* row : {ctl<QWidget>("Label5"), static_cast<QWidget*>(lblPartner2)})
        row->move(row->x(), std::max(modResize::PlaceOf(*this, *row).top(), belowWife));
}

// ---------------------------------------------------------------- options

void FrmAnn::onOption(int index) {
    switch (index) {
    case 0:
        if (CheckCoupleDate()) updateCouple();
        break;
    case 1:
        leaveFor(frmIntro());
        break;
    case 2:
        deleteCouple();
        break;
    case 3:
        cancelEntry();
        break;
    case 4:
        leaveFor(frmNew());
        break;
    default:
        break;
    }
}

bool FrmAnn::CheckCoupleDate() {
    if (lstPartner1->ListCount() == 0 && lstPartner2->ListCount() == 0) {
        msgBox(kNoNames);
        return false;
    }
    if (lstPartner1->ListIndex() < 0 || lstPartner2->ListIndex() < 0 || !m_wifeId || !m_husbandId) {
        msgBox(kSelectBoth);
        return false;
    }
    const WeddingDate date = pickedDate();
    const QString failure = dateChecks::CheckDate(date.month, date.day, date.year, platform::clock::today());
    if (failure.isEmpty()) return true;
    msgBox(failure);
    return false;
}

// The couple row, both partners' date copies and the sweep of stale copies
// are one change; the photo file follows once it is committed.
void FrmAnn::updateCouple() {
    if (!dbPeople) platform::refuseChangeUnread(shared::databasePath(), QStringLiteral("The couples could not be read."));
    const std::optional<qint64> annId = saveCoupleOverChanges();
    if (!annId) return;
    savePhoto(*annId);
    RefillCoupleList();
    lblDone1->show();
    tmrTimer->setEnabled(true);
    m_photo->setButtonsEnabled(false);
}

// The couple is saved over the couples as they are now, read and written
// in one transaction: a date another writer (a sync, another program)
// changed meanwhile and the user did not is kept, and where both changed it
// the user's is saved and the other kept in both partners' Notes. A partner
// removed meanwhile stops the save; a couple removed meanwhile, or a partner
// now in a couple the page did not show, is asked about first, with no
// transaction open. Nothing is written when the save does not go through.
std::optional<qint64> FrmAnn::saveCoupleOverChanges() {
    using anniversaries::CoupleSave;
    const anniversaries::WeddingDate mine = pickedDate();
    const qint64 wife = *m_wifeId, husband = *m_husbandId;
    anniversaries::CoupleEditBegun began = m_began;
    for (;;) {
        anniversaries::CoupleNow now;
        CoupleSave save;
        std::optional<qint64> annId;
        try {
            platform::Transaction transaction(*dbPeople);
            now = anniversaries::coupleNow(*dbPeople, wife, husband);
            save = anniversaries::coupleSave(began, wife, husband, mine, now);
            if (save.kind == CoupleSave::Save) {
                annId = anniversaries::recordCoupleSave(*dbPeople, wife, husband, save);
                transaction.commit();
            }
        } catch (const platform::DuplicateKeyError&) {
            msgBox(kAlreadyMarried);
            return std::nullopt;
        } catch (const platform::DbError&) {
            platform::showFailure();
            return std::nullopt;
        }
        if (annId) {
            // The pickers show what was saved, and the next edit begins from it.
            if (!(save.date == mine)) showDate(save.date);
            passOver([this] { rememberShown(); });
            if (!save.elsewhere.isEmpty()) msgBox(kDateChangedMeanwhile);
            return annId;
        }
        // Nothing is written: the transaction only read.
        const QString who = save.who == wife ? lblPartner1->text() : lblPartner2->text();
        switch (save.kind) {
        case CoupleSave::PartnerRemoved:
            msgBox(QString::fromLatin1(kPartnerRemovedMeanwhile).arg(who));
            giveUpEdit();
            return std::nullopt;
        case CoupleSave::CoupleRemoved:
        case CoupleSave::PartnerTaken: {
            const QString question = save.kind == CoupleSave::CoupleRemoved
                                         ? QString::fromLatin1(kCoupleRemovedMeanwhile)
                                         : QString::fromLatin1(kPartnerTakenMeanwhile).arg(who, personName(save.partner));
            if (msgBox(question, platform::dialogs::Buttons::YesNo) != platform::dialogs::Answer::Yes) {
                giveUpEdit();
                return std::nullopt;
            }
            began = anniversaries::seenNow(began, now);
            break;
        }
        case CoupleSave::Save:
            break;
        }
    }
}

// The edit is given up: the entry is cleared and the lists show what is in
// the file now.
void FrmAnn::giveUpEdit() {
    cancelEntry();
    m_filling->fill(*dbPeople, anniversaries::partnerListsQuery(),
                    {lstPartner1, lstPartner2, ctl<QWidget>("lblOptions", 0)},
                    [this](platform::ListRows partners) { m_partners->setRows(std::move(partners)); });
    RefillCoupleList();
}

// What the page shows of the chosen partners' couples now, as an edit
// begins from it.
void FrmAnn::rememberShown() {
    m_began = {};
    if (m_wifeId) m_began.wife = anniversaries::coupleHolding(*dbPeople, Side::Wife, *m_wifeId);
    if (m_husbandId) m_began.husband = anniversaries::coupleHolding(*dbPeople, Side::Husband, *m_husbandId);
    m_began.shown = pickedDate();
}

// A person named as the partner lists name them ("Smith, Anna").
QString FrmAnn::personName(qint64 peopleId) {
    return dbPeople
        ->scalar("SELECT coalesce(LastName, '') || ', ' || coalesce(FirstName, '') FROM People WHERE PeopleID = ?",
                 {peopleId})
        .toString();
}

// The saved couple keeps the shown photo: written when it was chosen on the
// page or belongs to another couple, the file removed when none is shown,
// left alone when it is this couple's own, unchanged.
void FrmAnn::savePhoto(qint64 annId) {
    const bool ownPhoto = m_annId == annId && m_photo->change() == shared::PhotoPanel::Change::None;
    m_annId = annId;
    m_photo->forgetChange();
    if (ownPhoto) return;
    const QString path = personPhotos::couplePhotoPath(annId);
    if (!m_photo->hasPicture()) {
        QFile::remove(path);
        return;
    }
    if (!m_photo->keep(path)) msgBox(kPhotoNotSaved);
}

void FrmAnn::deleteCouple() {
    if (lstDelete->ListCount() == 0) return;
    const int row = lstDelete->ListIndex();
    if (row < 0) {
        msgBox(kSelectCouple);
        return;
    }
    const qint64 annId = lstDelete->ItemData(row);
    try {
        if (anniversaries::deleteCouple(*dbPeople, annId)) QFile::remove(personPhotos::couplePhotoPath(annId));
    } catch (const platform::DbError&) {
        platform::showFailure();
        return;
    }
    if (m_annId == annId) m_annId.reset();
    RefillCoupleList();
    clearEntry();
    passOver([this] { rememberShown(); });
}

// Empties the labels, the pickers and the photo.
void FrmAnn::clearEntry() {
    showChosen(lblPartner1, QString());
    showChosen(lblPartner2, QString());
    showDate({});
    m_photo->clear();
    m_photo->fit();
}

void FrmAnn::cancelEntry() {
    clearEntry();
    m_wifeId.reset();
    m_husbandId.reset();
    m_annId.reset();
    m_began = {};
    for (platform::ListBox* list : {lstPartner1, lstPartner2}) list->clearSelection();
    m_photo->setButtonsEnabled(false);
}

void FrmAnn::leaveFor(platform::Window& next) {
    platform::forms::unload(this);
    next.Show();
}

// ---------------------------------------------------------------- keys

// The date pickers are picked from, or shortened with Backspace; Enter moves
// on from the month to the day and from the day to the year.
bool FrmAnn::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == cboAnnMonth || watched == cboAnnDate || watched == cboAnnYear))
        return pickerKey(watched, *static_cast<QKeyEvent*>(event));
    return Form::eventFilter(watched, event);
}

bool FrmAnn::pickerKey(QObject* picker, const QKeyEvent& key) {
    if (!shared::typesCharacter(key)) return false;
    if (shared::isEnter(key)) {
        if (picker == cboAnnMonth) cboAnnDate->setFocus();
        if (picker == cboAnnDate) cboAnnYear->setFocus();
    }
    return key.key() != Qt::Key_Backspace;
}

// ---------------------------------------------------------------- timer and layout

// Hides "Done" at the second tick after the timer started.
void FrmAnn::onTimer() {
    if (++m_ticks <= 1) return;
    lblDone1->hide();
    tmrTimer->setEnabled(false);
    m_ticks = 0;
}

void FrmAnn::onResize() {
    modResize::ResizeControls(*this);
    for (platform::WrappingLabel* chosen : {lblPartner1, lblPartner2}) chosen->setDesignedHeight(chosen->height());
    placeHusbandRow();
    for (LockableComboBox* c : {cboAnnMonth, cboAnnDate, cboAnnYear}) c->resize(fraDate->width(), c->height());
    m_photo->refit();
}
