#include "platform/widgets/controls.h"

#include "platform/desktop/system.h"
#include "platform/widgets/lineBreaks.h"
#include "platform/widgets/twips.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

namespace platform {

// ---------------------------------------------------------------- lists and the pointer

int selectedRow(const QListWidget* list) {
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

// Qt hands a move that a control ignores on to the control's parent; the
// control is still the one under the pointer.
bool movedOverSurface(const QWidget* container, const QMouseEvent* e) {
    const QWidget* hit = container->childAt(e->position().toPoint());
    return !hit || qobject_cast<const Shape*>(hit) || !hit->isEnabled();
}

// ---------------------------------------------------------------- fonts

QFont systemFont() { return designedFont(QStringLiteral("MS Sans Serif"), 8.25); }

QFont designedFont(const QString& family, double points, bool bold) {
    QFont f(fontFamilyFor(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont arial(double points, bool bold) { return designedFont(QStringLiteral("Arial"), points, bold); }

void useSystemFontEverywhere() {
    QApplication::setFont(systemFont());
    QToolTip::setFont(systemFont());
}

QString shownText(const QLabel& label) {
    const QString text = label.text();
    const Qt::TextFormat format = label.textFormat();
    QTextDocument doc;
    if (format == Qt::MarkdownText) {
        doc.setMarkdown(text);
    } else if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
        doc.setHtml(text);
    } else {
        return text;
    }
    return doc.toPlainText();
}

// ---------------------------------------------------------------- Label

namespace {
constexpr unsigned kGreyedText = 0x808080;  // the text of a disabled caption
}

// A label shows its text as typed or stored, never as markup.
Label::Label(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
    applyPalette();
}

void Label::applyPalette() {
    QPalette p = palette();
    p.setColor(QPalette::Window, bgr(m_backColor));
    // A disabled caption is drawn greyed, whatever its own colour.
    p.setColor(QPalette::Active, QPalette::WindowText, bgr(m_foreColor));
    p.setColor(QPalette::Inactive, QPalette::WindowText, bgr(m_foreColor));
    p.setColor(QPalette::Disabled, QPalette::WindowText, bgr(kGreyedText));
    setPalette(p);
    setAutoFillBackground(m_backStyle == 1);
}

void Label::setBackStyle(int style) {
    if (m_backStyle == style) return;
    m_backStyle = style;
    applyPalette();
}

void Label::setBackColor(unsigned c) {
    m_backColor = c;
    applyPalette();
}

void Label::setForeColor(unsigned c) {
    m_foreColor = c;
    applyPalette();
}

void Label::setFontUnderline(bool on) {
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void Label::setFontSpec(const QString& family, double points, bool bold) {
    QFont f = designedFont(family, points, bold);
    f.setUnderline(font().underline());
    setFont(f);
}

void Label::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) m_pressed = true;
    QLabel::mousePressEvent(e);
}

void Label::mouseReleaseEvent(QMouseEvent* e) {
    const bool was = m_pressed;
    m_pressed = false;
    QLabel::mouseReleaseEvent(e);
    if (was && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

void Label::mouseMoveEvent(QMouseEvent* e) {
    emit mouseMoved();
    e->accept();  // the window behind does not see it as movement over itself
}

// ---------------------------------------------------------------- WrappingLabel

WrappingLabel::WrappingLabel(QWidget* parent) : Label(parent) {}

void WrappingLabel::setDesignedHeight(int pixels) {
    m_designedHeight = pixels;
    fitHeight();
}

void WrappingLabel::showText(const QString& text) {
    setText(text);
    fitHeight();
}

int WrappingLabel::wrappedHeight() const {
    qreal height = 0;
    for (const TextLine& line : textLines(text(), font(), contentsRect().width())) height += line.height;
    const QMargins margins = contentsMargins();
    return int(std::ceil(height)) + margins.top() + margins.bottom();
}

void WrappingLabel::fitHeight() {
    if (m_designedHeight == 0) m_designedHeight = height();
    resize(width(), std::max(m_designedHeight, wrappedHeight()));
}

// The lines are found once for the whole text; those the paint reaches are
// each drawn by a layout of their own, inside the label's margins.
void WrappingLabel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QString shown = text();
    const QRect room = contentsRect();
    const QList<TextLine> lines = textLines(shown, font(), room.width());
    qreal used = 0;
    for (const TextLine& l : lines) used += l.height;
    qreal top = room.top() + std::max(0.0, (room.height() - used) / 2);
    for (const TextLine& l : lines) {
        if (top + l.height >= event->rect().top() && top <= event->rect().bottom()) {
            QTextLayout layout(shown.sliced(l.start, l.length), font());
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(room.width());
            line.setPosition(QPointF(0, 0));
            layout.endLayout();
            layout.draw(&painter, QPointF(room.left(), top));
        }
        top += l.height;
    }
}

// ---------------------------------------------------------------- Shape

namespace {
constexpr int kShapeBorderWidth = 1;  // pixels
}

Shape::Shape(QWidget* parent, Kind kind) : QWidget(parent), m_kind(kind) {
    setMouseTracking(true);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void Shape::setKind(Kind k) {
    m_kind = k;
    update();
}
void Shape::setFill(unsigned c) {
    m_filled = true;
    m_fillColor = c;
    update();
}
void Shape::setBorderStyle(int s) {
    m_borderStyle = s;
    update();
}
void Shape::setBorderColor(unsigned c) {
    m_borderColor = c;
    update();
}
void Shape::setBackStyle(int s) {
    m_backStyle = s;
    update();
}
void Shape::setBackColor(unsigned c) {
    m_backColor = c;
    update();
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = rect();
    if (m_kind == Circle || m_kind == Square) {
        const double side = std::min(r.width(), r.height());
        r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    const double inset = m_borderStyle ? kShapeBorderWidth / 2.0 : 0;
    r.adjust(inset, inset, -inset, -inset);
    if (m_filled)
        p.setBrush(bgr(m_fillColor));
    else if (m_backStyle == 1)
        p.setBrush(bgr(m_backColor));
    else
        p.setBrush(Qt::NoBrush);
    if (m_borderStyle)
        p.setPen(QPen(bgr(m_borderColor), kShapeBorderWidth));
    else
        p.setPen(Qt::NoPen);
    switch (m_kind) {
    case Oval:
    case Circle:
        p.drawEllipse(r);
        break;
    case RoundedRectangle:
        p.drawRoundedRect(r, 8, 8);
        break;
    default:
        p.drawRect(r);
    }
}

void Shape::mouseMoveEvent(QMouseEvent* e) {
    // A shape is part of the window's background: the window sees the movement.
    e->ignore();
}

// ---------------------------------------------------------------- Image

Image::Image(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void Image::setPicture(const QPixmap& p) {
    m_picture = p;
    if (!m_stretch && !p.isNull()) resize(p.size());
    update();
}

void Image::clearPicture() {
    m_picture = QPixmap();
    update();
}

void Image::setStretch(bool on) {
    m_stretch = on;
    update();
}

void Image::paintEvent(QPaintEvent*) {
    if (m_picture.isNull()) return;
    QPainter p(this);
    if (m_stretch)
        p.drawPixmap(rect(), m_picture);
    else
        p.drawPixmap(0, 0, m_picture);
}

void Image::mouseMoveEvent(QMouseEvent* e) {
    emit mouseMoved();
    e->accept();  // the window behind does not see it as movement over itself
}

// ---------------------------------------------------------------- Frame

Frame::Frame(QWidget* parent) : QGroupBox(parent) {
    setMouseTracking(true);
    setBackColor(m_backColor);
}

void Frame::setBackColor(unsigned c) {
    m_backColor = c;
    fillBackground(this, c);
}

void Frame::setBorderStyle(int style) {
    const QString kept = caption();
    m_borderStyle = style;
    setCaption(kept);
    update();
}

void Frame::setCaption(const QString& caption) {
    m_caption = caption;
    setTitle(m_borderStyle ? caption : QString());
}

// Fusion fills the inside of a group box's frame with a faint grey and shades
// its inner edge, which would set the frame's own colour apart from the
// controls painted in it: the inside, up to the frame's line (one pixel
// beyond the contents at the left, two at the right and bottom, and below
// the top line), is painted in the frame's colour again. Fusion draws a
// captioned frame's top line at least as low as a radio button is high,
// while the contents start below the caption only: with a small font the line
// lies lower than the contents' top.
void Frame::paintEvent(QPaintEvent* e) {
    if (!m_borderStyle) return;
    QGroupBox::paintEvent(e);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect contents = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
    int topLine = contents.top() - 2;
    if (!title().isEmpty())
        topLine += std::max(0, style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, this) -
                                   option.fontMetrics.height());
    QPainter(this).fillRect(QRect(QPoint(contents.left() - 1, topLine + 1), QPoint(contents.right() + 2, contents.bottom() + 2)),
                            bgr(m_backColor));
}

void Frame::mouseMoveEvent(QMouseEvent* e) {
    if (movedOverSurface(this, e)) emit mouseMoved();
    e->accept();  // the window behind does not see it as movement over itself
}

// ---------------------------------------------------------------- PictureBox

PictureBox::PictureBox(QWidget* parent) : QWidget(parent), Backdrop(this) {
    setMouseTracking(true);
}

void PictureBox::paintEvent(QPaintEvent*) { paintPicture(); }

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
    if (movedOverSurface(this, e)) emit mouseMoved();
    e->accept();  // the window behind does not see it as movement over itself
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
    QWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) emit clicked();
}

// ---------------------------------------------------------------- CheckBox

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
    setMouseTracking(true);
    setBackColor(m_backColor);
}

void CheckBox::setBackColor(unsigned c) {
    m_backColor = c;
    fillBackground(this, c);
}

// ---------------------------------------------------------------- option buttons

// Auto-exclusive options refuse to be unchecked while they hold the group's
// choice; for the moment of unchecking they stand alone.
void unselectOptions(std::initializer_list<QRadioButton*> options) {
    for (QRadioButton* option : options) {
        const bool exclusive = option->autoExclusive();
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(exclusive);
    }
}

// ---------------------------------------------------------------- Timer

Timer::Timer(QObject* parent) : QObject(parent) {
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_enabled) emit tick();
    });
}

void Timer::setEnabled(bool on) {
    m_enabled = on;
    if (on)
        m_timer.start();
    else
        m_timer.stop();
}

void Timer::setInterval(int ms) {
    m_timer.setInterval(ms);
    if (m_enabled) m_timer.start();
}

WrappingCheckBox::WrappingCheckBox(QWidget* parent) : CheckBox(parent) {
    setProperty("wordWrap", true);  // read as QLabel's: the caption may take more than one line
}

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option);
    const QRect room = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    painter.drawText(room.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, caption);
}

}  // namespace platform
