#include "captions.h"

#include "platform/widgets/controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <cmath>
#include <optional>

namespace {

const QStringList kDesignedFamilies = {QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Serif")};

// Measures text in a font as drawn at a given resolution, in the window's own
// (96 dpi) pixels.
class Ruler {
public:
    explicit Ruler(int dpi) : m_device(1, 1, QImage::Format_ARGB32), m_scale(96.0 / dpi) {
        const int dotsPerMetre = int(std::lround(dpi / 0.0254));
        m_device.setDotsPerMeterX(dotsPerMetre);
        m_device.setDotsPerMeterY(dotsPerMetre);
    }
    double width(const QFont& font, const QString& text) const {
        QFontMetricsF fm(font, &m_device);
        double widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
        return widest * m_scale;
    }
    double height(const QFont& font, const QString& text) const {
        QFontMetricsF fm(font, &m_device);
        const qsizetype lines = text.count(QLatin1Char('\n')) + 1;
        return (fm.height() + (lines - 1) * fm.lineSpacing()) * m_scale;
    }
    // The height of text's ink (a day number's digits, say).
    double inkHeight(const QFont& font, const QString& text) const {
        return QFontMetricsF(font, &m_device).tightBoundingRect(text).height() * m_scale;
    }
    // The size of text wrapped at words within width (window pixels).
    QSizeF wrapped(const QFont& font, const QString& text, double width) const {
        QFontMetricsF fm(font, &m_device);
        const QRectF r = fm.boundingRect(QRectF(0, 0, width / m_scale, 1e6), Qt::TextWordWrap, text);
        return r.size() * m_scale;
    }

private:
    QImage m_device;
    double m_scale;
};

QString nameOf(const QWidget* w) {
    const QString name = w->objectName();
    return name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name;
}

bool showsText(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QGroupBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QMenuBar*>(w) ||
           qobject_cast<const QMenu*>(w) || qobject_cast<const QCalendarWidget*>(w);
}

struct Need {
    QString text;
    double width = 0, height = 0;  // needed
    double roomWidth = 0, roomHeight = 0;
};

QString describe(const QWidget* w, const Need& n) {
    return QStringLiteral("%1: \"%2\" needs %3 x %4 px, has %5 x %6")
        .arg(nameOf(w), n.text)
        .arg(n.width, 0, 'f', 1)
        .arg(n.height, 0, 'f', 1)
        .arg(n.roomWidth, 0, 'f', 1)
        .arg(n.roomHeight, 0, 'f', 1);
}

// The room n.text needs in font, on one line or wrapped at words within n's width.
void measure(const Ruler& ruler, const QFont& font, bool wrap, Need& n) {
    const QSizeF s = wrap ? ruler.wrapped(font, n.text, n.roomWidth)
                          : QSizeF(ruler.width(font, n.text), ruler.height(font, n.text));
    n.width = s.width();
    n.height = s.height();
}

std::optional<Need> labelNeed(const QLabel* l, const Ruler& ruler) {
    if (l->text().isEmpty() || (l->pixmap().isNull() == false)) return std::nullopt;
    const QString text = platform::shownText(*l);
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    Need n{text, 0, 0, double(room.width()), double(room.height())};
    measure(ruler, l->font(), l->wordWrap(), n);
    return n;
}

std::optional<Need> buttonNeed(const QAbstractButton* b, const Ruler& ruler) {
    if (b->text().isEmpty()) return std::nullopt;
    const QString text = QString(b->text()).remove(QLatin1Char('&'));
    const QStyle* style = b->style();
    double before = 0;
    double sides = 0;
    if (qobject_cast<const QRadioButton*>(b)) {
        before = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                 style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
    } else if (qobject_cast<const QCheckBox*>(b)) {
        before = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                 style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
    } else {
        sides = 2.0 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                       style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b));
    }
    Need n{text, 0, 0, b->width() - before - sides, double(b->height())};
    // A button that wraps its caption says so as a label does.
    measure(ruler, b->font(), b->property("wordWrap").toBool(), n);
    return n;
}

std::optional<Need> groupBoxNeed(const QGroupBox* g, const Ruler& ruler) {
    if (g->title().isEmpty()) return std::nullopt;
    QStyleOptionGroupBox option;
    option.initFrom(g);
    option.text = g->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
    // The caption starts where the style puts it and keeps as much room on its right.
    return Need{g->title(), ruler.width(g->font(), g->title()), ruler.height(g->font(), g->title()),
                double(g->width() - 2 * label.left()), double(g->height())};
}

// A read-only box shows a caption of the page (a heading), not typed text.
std::optional<Need> headingNeed(const QLineEdit* e, const Ruler& ruler) {
    if (!e->isReadOnly() || e->text().isEmpty()) return std::nullopt;
    const QMargins m = e->textMargins();
    const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
    constexpr int kLineEditMargin = 2;  // Qt's own room on each side of a line edit's text
    return Need{e->text(), ruler.width(e->font(), e->text()), ruler.height(e->font(), e->text()),
                double(e->width() - 2 * (frame + kLineEditMargin) - m.left() - m.right()),
                double(e->height() - 2 * frame - m.top() - m.bottom())};
}

std::optional<Need> needOf(const QWidget* w, const Ruler& ruler) {
    if (const auto* l = qobject_cast<const QLabel*>(w)) return labelNeed(l, ruler);
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return buttonNeed(b, ruler);
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) return groupBoxNeed(g, ruler);
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return headingNeed(e, ruler);
    return std::nullopt;
}

// A month calendar's cells: every row within the calendar, and every weekday
// heading and day number, in the font its cell is drawn in (an emphasised
// day's own), within its cell less its grid line and the room the item
// drawing keeps on each side of the text; a cell drawn whole is centred, so
// then only the ink must fit its height, else the whole line must.
QStringList calendarCellProblems(const QCalendarWidget* calendar, const Ruler& ruler) {
    QStringList problems;
    // A calendar lays its cells out when it is first shown.
    if (!calendar->isVisible()) return problems;
    const auto* view = calendar->findChild<const QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!view || !view->model()) return problems;
    const QAbstractItemModel* model = view->model();
    int rowsHeight = 0;
    for (int row = 0; row < model->rowCount(); ++row) rowsHeight += view->rowHeight(row);
    if (rowsHeight > view->viewport()->height())
        problems << QStringLiteral("%1: rows need %2 px, have %3").arg(nameOf(calendar)).arg(rowsHeight).arg(
                        view->viewport()->height());
    const int sides = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    // A shown grid takes the last pixel column and row of every cell.
    const int grid = calendar->isGridVisible() ? 1 : 0;
    // A cell whose line is taller than the cell is drawn as dots unless the
    // view draws its text whole.
    const bool wholeLines = view->textElideMode() == Qt::ElideNone;
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex cell = model->index(row, column);
            const QString text = cell.data(Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            const QVariant own = cell.data(Qt::FontRole);
            const QFont font = own.canConvert<QFont>() ? own.value<QFont>() : view->font();
            const double height = wholeLines ? ruler.inkHeight(font, text) : ruler.height(font, text);
            const Need n{text, ruler.width(font, text), height,
                         double(view->columnWidth(column) - grid - sides), double(view->rowHeight(row) - grid)};
            if (n.width > n.roomWidth + 0.5 || n.height > n.roomHeight + 0.5)
                problems << QStringLiteral("%1 cell (%2, %3): ").arg(nameOf(calendar)).arg(row).arg(column) +
                                describe(calendar, n).section(QLatin1String(": "), 1);
        }
    return problems;
}

}  // namespace

QStringList captionProblems(QWidget* window, int dpi) {
    QStringList problems;
    const Ruler ruler(dpi);
    QList<QWidget*> widgets{window};
    widgets += window->findChildren<QWidget*>();
    for (const QWidget* w : widgets) {
        if (!showsText(w)) continue;
        const QString family = QFontInfo(w->font()).family();
        if (!kDesignedFamilies.contains(family))
            problems << QStringLiteral("%1: font family %2").arg(nameOf(w), family);
        if (const auto* calendar = qobject_cast<const QCalendarWidget*>(w))
            problems += calendarCellProblems(calendar, ruler);
        const auto need = needOf(w, ruler);
        // Half a pixel of the window is the rounding of the text's own position.
        if (need && (need->width > need->roomWidth + 0.5 || need->height > need->roomHeight + 0.5))
            problems << describe(w, *need);
    }
    return problems;
}
