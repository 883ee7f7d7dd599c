/*
 * Builds the notice window, its quaver marks, hover bar, option labels and detail pane, and the
 * list behind its rows. Mouse moves over the list arrive in twips, and hoverBarFor chooses where
 * picSelect goes. A row clicked or chosen by key is matched to a kind by its text; onNoticeClicked
 * then reads the settings and due details, widens the window and fills lstMoreInfo. An option
 * unloads the window first and then acts on the main window. Once place has run, each later
 * showing reuses the screen position from noticeFramePosition instead of the dialog default.
 */
#include "frmTextNotice.h"

#include "dueReminders.h"
#include "modTextNotices.h"
#include "platform/core/clock.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/guard.h"
#include "platform/sound/sound.h"
#include "platform/widgets/twips.h"
#include "shared/modMouseMove.h"
#include "shared/modThemes.h"
#include "shared/modToolTips.h"
#include "shared/options.h"
#include "shared/program.h"
#include "shell/dialogPictures.h"
#include "shell/pictures.h"
#include "shell/mdiAlmanor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyledItemDelegate>

using platform::Label;
using platform::moveTwips;

namespace reminders {

namespace {

// The row the keyboard stands on is framed only once it is chosen: taking the
// focus puts it on the first row, which must not look chosen.
class FrameOnlyChosenRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Only unselected rows lose the focus flag, so a selected row still draws both its highlight
    // and its frame.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!(option->state & QStyle::State_Selected)) option->state &= ~QStyle::State_HasFocus;
    }
};

}  // namespace

// Tracking is set on the viewport as well as the list, so move events come without a button held;
// the list owns the delegate.
NoticeList::NoticeList(QWidget* parent) : ChoiceList(parent) {
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setItemDelegate(new FrameOnlyChosenRows(this));
}

void NoticeList::mouseMoveEvent(QMouseEvent* e) {
    // The point is mapped from the viewport to the list itself, so y counts from the list's outer
    // top, frame included. That is the origin hoverBarFor's bands assume.
    const int y = viewport()->mapTo(this, e->position().toPoint()).y();
    emit mouseMovedAt(platform::pixelsToTwips(y));
    ChoiceList::mouseMoveEvent(e);
}

// A row chosen with the keys counts as a click on it. The first arrow key
// chooses the row the focus frame stands on, as a desktop list box does.
void NoticeList::keyPressEvent(QKeyEvent* e) {
    // The row and its chosen state are taken before the key runs. Example: focus on row 0, nothing
    // selected, Down selects row 0 without moving, and since it was not chosen the signal fires. A
    // second Down moves to row 1 and fires again. A key that changes nothing fires nothing.
    QListWidgetItem* before = currentItem();
    const bool wasChosen = before && before->isSelected();
    const bool arrow = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down;
    if (arrow && before && selectedItems().isEmpty()) {
        setCurrentItem(before, QItemSelectionModel::ClearAndSelect);
        e->accept();
    } else {
        ChoiceList::keyPressEvent(e);
    }
    QListWidgetItem* now = currentItem();
    if (now && now->isSelected() && (now != before || !wasChosen)) emit rowChosenByKey(now);
}

// Example: a 1920 by 1080 screen at the origin with outerWidth 400 gives x = 960 - 200 = 760 and y
// = 270; each integer halving rounds down.
QPoint noticeFramePosition(const QRect& screen, int outerWidth) {
    return {screen.x() + screen.width() / 2 - outerWidth / 2, screen.y() + screen.height() / 4};
}

// The bands count twips from the list's top: below 200 is row 0, below 450 row 1, below 660 row 2.
// A y exactly on a boundary leaves the bar as it is, and a y past the last existing row hides it.
// Example: rows 2 and y 500 passes every test up to rows == 2 and returns Hide.
HoverBar hoverBarFor(int rows, int y) {
    if (rows < 1 || rows > 3) return HoverBar::Leave;
    if (y < 200) return HoverBar::Row0;
    if (y == 200) return HoverBar::Leave;
    if (rows == 1) return HoverBar::Hide;
    if (y < 450) return HoverBar::Row1;
    if (y == 450) return HoverBar::Leave;
    if (rows == 2) return HoverBar::Hide;
    if (y < 660) return HoverBar::Row2;
    if (y == 660) return HoverBar::Leave;
    return HoverBar::Hide;
}

}  // namespace reminders

namespace {

// The widths are in twips: the narrow one is the width the window is built with, the wide one is
// its outer width once details show. moveHoverBar places the bar from the list's corner.
constexpr int kNarrowWidth = 3750;
constexpr int kWideWidth = 7740;
constexpr int kListLeft = 360;
constexpr int kListTop = 1080;

// 13 x 12: a small green quaver.
QPixmap notePicture() {
    // The canvas is drawn in pixels: an ellipse head, a stem rising from its right side, and a
    // closed curved flag hung from the top of the stem.
    shell::Canvas canvas(13, 12);
    QPainter& p = canvas.painter();
    const QColor green(0, 150, 60);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawEllipse(QRectF(1, 7.5, 5.5, 4));
    p.fillRect(QRectF(5.5, 1, 1.3, 8.5), green);
    QPainterPath flag;
    flag.moveTo(6.8, 1);
    flag.cubicTo(9, 2.5, 12, 3.5, 10.5, 7.5);
    flag.cubicTo(10.8, 5, 9, 4, 6.8, 3.8);
    flag.closeSubpath();
    p.drawPath(flag);
    return canvas.picture();
}

// The captions and tips are indexed by option, in the order onOption's switch handles them;
// showOnRequest later rewrites caption 0 and hides the others.
const char* const kCaptions[3] = {"View Kinfolio", "Minimize Kinfolio", "Close Kinfolio"};
const char* const kTips[3] = {"Open Kinfolio", "Minimize Kinfolio on your taskbar", "Close Kinfolio"};

}  // namespace

// Controls are made by name and index because they are later found through ctl, so names such as
// lblOptions, imgNote and lstNotices must match those lookups in modTextNotices.
FrmTextNotice::FrmTextNotice() : Form(FormName, Kind::Dialog, kNarrowWidth, 3240) {
    setWindowTitle("Kinfolio Reminders...");
    setBackColor(platform::kWhite);

    auto* icon = make<platform::Image>("imgIcon", this);
    icon->setPicture(shell::threeFiguresIcon());
    moveTwips(icon, 120, 120, 480, 480);

    auto* notice = make<Label>("lblNotice", this);
    notice->setText("Click on a reminder for more information...");
    notice->setFontSpec("Arial", 8.25);
    // Its text starts at its top: the list covers the label's lower part.
    notice->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    notice->setWordWrap(true);
    moveTwips(notice, 120, 720, 3375, 855);

    lstNotices = make<reminders::NoticeList>("lstNotices", this);
    QFont listFont("Liberation Sans");
    listFont.setPointSizeF(9.75);
    lstNotices->setFont(listFont);
    lstNotices->setCursor(shell::pointingHandCursor());
    moveTwips(lstNotices, kListLeft, kListTop, 3255, 780);
    // A click and a key choice share one handler, wrapped in platform::guarded; the row is
    // identified only by its text.
    const auto choose = [this](QListWidgetItem* item) { platform::guarded([&] { onNoticeClicked(item->text()); }); };
    connect(lstNotices, &QListWidget::itemClicked, this, choose);
    connect(lstNotices, &reminders::NoticeList::rowChosenByKey, this, choose);
    connect(lstNotices, &reminders::NoticeList::mouseMovedAt, this, [this](int y) { moveHoverBar(y); });

    // One note per possible row, 240 twips apart from the list's top; PlayNextNotice shows just
    // the one at the clip's index.
    for (int i = 0; i < 3; ++i) {
        auto* note = make<platform::Image>("imgNote", this, i);
        note->setPicture(notePicture());
        moveTwips(note, 120, 1080 + 240 * i, 195, 180);
        note->hide();
    }

    picSelect = make<platform::PictureBox>("picSelect", this);
    picSelect->setBackColor(0x0000C0);
    moveTwips(picSelect, 0, 0, 40, 160);
    picSelect->hide();

    for (int i = 0; i < 3; ++i) buildOption(i, kCaptions[i], 2040 + 360 * i);

    lblExplain = make<Label>("lblExplain", this);
    lblExplain->setText("Label1");
    lblExplain->setFontSpec("Arial", 8.25);
    lblExplain->setWordWrap(true);
    // As wide as the list below it, where the longest sentence takes two
    // lines; it ends where the list begins.
    moveTwips(lblExplain, 3840, 600, 3615, 480);

    lstMoreInfo = make<QListWidget>("lstMoreInfo", this);
    lstMoreInfo->setFont(listFont);
    platform::fillBackground(lstMoreInfo->viewport(), 0xD3F7FF);
    moveTwips(lstMoreInfo, 3840, 1080, 3615, 1230);

    // A move over the form itself, off the options, undoes the option highlight and drops the
    // hover bar.
    platform::on(this, &Form::mouseMoved, this, [this] {
        modMouseMove::OptionsReset(*this);
        picSelect->hide();
    });
}

void FrmTextNotice::buildOption(int index, const QString& caption, int top) {
    auto* option = make<Label>("lblOptions", this, index);
    option->setText(caption);
    option->setFontSpec("Arial", 9, true);
    option->setForeColor(0x000000);
    option->setAlignment(Qt::AlignCenter);
    option->setFrameStyle(QFrame::Box | QFrame::Plain);
    option->setBackColor(platform::kGold);
    option->setCursor(shell::pointingHandCursor());
    moveTwips(option, 600, top, 2655, 255);
    platform::on(option, &Label::mouseMoved, this, [this, index] { modMouseMove::OptionsMouseOver(*this, index); });
    platform::on(option, &Label::clicked, this, [this, index] { onOption(index); });
}

void FrmTextNotice::Load() {
    platform::passOver([this] { modToolTips::ApplyTipsOnLoad(*this); });
    platform::passOver([] { modThemes::ApplyTheme(); });
}

void FrmTextNotice::Unload() {
    // The alias is the one PlayNextNotice opens its clips under.
    platform::closeClip(QStringLiteral("mp3"));
}

void FrmTextNotice::setTips() {
    for (int i = 0; i < 3; ++i) ctl<Label>("lblOptions", i)->setToolTip(kTips[i]);
    lstNotices->setToolTip("Click for more information");
}

void FrmTextNotice::place() {
    // The flag makes placeForShowing keep this position at every later showing.
    m_placed = true;
    moveToPlace();
}

// The place is the frame's: a window not yet shown is moved by its frame's
// corner. Its frame's width is known once the window system has framed it.
void FrmTextNotice::moveToPlace() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame's width is used, so the window is centred by its outer size rather than its client
    // area.
    move(reminders::noticeFramePosition(screen->geometry(), platform::frameGeometry(this).width()));
}

// A placed notice keeps its place when shown, rather than the middle of the
// main window where dialogs open.
void FrmTextNotice::placeForShowing() {
    if (m_placed)
        moveToPlace();
    else
        Form::placeForShowing();
}

void FrmTextNotice::showOnTop() {
    // The flag is set before Show, so the window appears with it.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    Show();
    raise();
}

void FrmTextNotice::whenDrawn(std::function<void()> then) {
    // The callback is moved into the lambda.
    platform::whenDrawn(this, [this, then = std::move(then)] {
        if (isLoaded() && isShown()) then();
    });
}

void FrmTextNotice::showMessage(const QString& text) {
    auto* notice = ctl<Label>("lblNotice");
    // A larger font, and with the list hidden, the label's lower part shows the whole message.
    notice->setText(text);
    notice->setFontSpec("Arial", 10);
    lstNotices->hide();
}

// The window is gone before the main window changes; the stored state is
// read first, so a database that cannot be read leaves the window as it was.
void FrmTextNotice::onOption(int index) {
    QVariant stored;
    {
        platform::Database db(shared::databasePath());
        stored = shared::options::read(db, QStringLiteral("WindowState"));
    }
    gSoundIndex = 0;
    platform::forms::unload(this);
    MdiAlmanor* main = platform::forms::ifLoaded<MdiAlmanor>();
    switch (index) {
    // On request the window only closes and the flag is cleared. Otherwise the main window takes
    // its stored state back, maximised or normal. If the stored value gives no flag, its state is
    // left alone.
    case 0:
        if (modTextNotices::gNoticeOnRequest) {
            modTextNotices::gNoticeOnRequest = false;
            return;
        }
        if (!main) return;
        if (const reminders::Flag maximised = reminders::toFlag(stored))
            main->setWindowStateVb(*maximised ? MdiAlmanor::Maximized : MdiAlmanor::Normal);
        break;
    case 1:
        if (main) main->setWindowStateVb(MdiAlmanor::Minimized);
        break;
    case 2:
        // Close ends the main window too.
        if (main) platform::forms::unload(main);
        break;
    }
}

void FrmTextNotice::onNoticeClicked(const QString& text) {
    using namespace reminders;
    std::optional<reminders::Kind> kind;
    // Text that matches no kind's row, such as the message in place of the list, leaves everything
    // unread and unchanged.
    for (reminders::Kind k : kKinds)
        if (text == noticeRow(k)) kind = k;
    if (!kind) return;
    platform::Database db(shared::databasePath());
    const ReminderSettings settings = readSettings(db);
    Details details = dueDetails(db, *kind, settings, platform::clock::today());
    // A fixed dialog: its fixed width is what widens.
    setFixedWidth(width() + platform::twipsToPixels(kWideWidth) - platform::frameGeometry(this).width());
    // Clearing first makes each click replace the rows. The explanation changes only when the
    // details carry one.
    lstMoreInfo->clear();
    sortDetailRows(details.rows);
    lstMoreInfo->addItems(details.rows);
    if (details.explain) lblExplain->setText(*details.explain);
}

void FrmTextNotice::moveHoverBar(int y) {
    using reminders::HoverBar;
    // These are the bar's tops for each row, in twips below the list's top. Example: three rows
    // and y 300 give Row1, so the bar goes to 1080 + 305 = 1385, 20 twips inside the list's left
    // edge.
    static const int rowTops[3] = {55, 305, 535};
    const HoverBar where = reminders::hoverBarFor(lstNotices->count(), y);
    if (where == HoverBar::Leave) return;
    if (where == HoverBar::Hide) {
        picSelect->hide();
        return;
    }
    // This relies on Row0, Row1 and Row2 being consecutive enumerators.
    const int row = int(where) - int(HoverBar::Row0);
    moveTwips(picSelect, kListLeft + 20, kListTop + rowTops[row], 40, 160);
    picSelect->show();
    picSelect->raise();
}
