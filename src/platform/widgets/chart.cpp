#include "platform/widgets/chart.h"

#include "platform/data/database.h"
#include "platform/desktop/system.h"
#include "platform/widgets/textDirection.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCursor>
#include <QHelpEvent>
#include <QChart>
#include <QMouseEvent>
#include <QPieSeries>
#include <QPieSlice>
#include <QTextDocument>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace platform {

// ---------------------------------------------------------------- DataControl

DataControl::DataControl(QWidget* parent) : QWidget(parent) { hide(); }

DataControl::~DataControl() = default;

void DataControl::setDatabasePath(const QString& path) {
    if (path == m_path) return;
    m_path = path;
    m_db.reset();
}

void DataControl::Refresh() {
    m_records.clear();
    if (m_given) {
        m_records = *m_given;
        emit refreshed();
        return;
    }
    try {
        if (!m_db) m_db = std::make_unique<Database>(m_path);
        m_records = m_db->rows(m_table.isEmpty() ? m_recordSource : m_recordSource.arg(m_table));
    } catch (...) {
        m_records.clear();
        emit refreshed();
        throw;
    }
    emit refreshed();
}

// ---------------------------------------------------------------- Chart

namespace {

// Below this width per bar the category labels cannot be read: they are left
// out (which also spares laying out thousands of them) and a bar tells its
// label and value under the mouse.
constexpr int kLabelRoom = 20;
// The least share of the pie whose wedge carries its label.
constexpr double kLabelledWedge = 0.01;

// Qt Charts draws its labels, titles and tips as markup: a stored "<10" or
// "<b>" must show as it is written.
QString asDrawnText(const QString& text) { return text.toHtmlEscaped(); }
QStringList asDrawnText(const QStringList& texts) {
    QStringList out;
    for (const QString& t : texts) out << asDrawnText(t);
    return out;
}

// A step of 1, 2 or 5 times a power of ten that gives at most about eight
// whole-number ticks up to the largest value.
double tickStep(double largest) {
    const double rough = std::max(1.0, largest / 8.0);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= rough) return m * power;
    return 10.0 * power;
}

}  // namespace

Chart::Chart(QWidget* parent) : QChartView(parent) {
    setMouseTracking(true);
    chart()->legend()->hide();
    chart()->setPlotAreaBackgroundVisible(true);
    m_note = new QGraphicsTextItem(chart());
    m_note->setPlainText(QString::fromLatin1(kNothingToShow));
    m_note->setFont(QFont(fontFamilyFor(QStringLiteral("Arial")), 10));
    m_note->setDefaultTextColor(QColor(0x40, 0x40, 0x40));
    m_note->setZValue(1);
    connect(chart(), &QChart::geometryChanged, this, [this] { placeNote(); });
    redraw();
}

QColor Chart::barColour() { return QColor(0x00, 0x80, 0x80); }

QColor Chart::wedgeColour(int index) {
    static const QColor colours[] = {
        QColor(0x00, 0x80, 0x80), QColor(0xD2, 0x8C, 0x41), QColor(0x6A, 0x5A, 0xCD), QColor(0xCD, 0x5C, 0x5C),
        QColor(0x3C, 0xB3, 0x71), QColor(0xFF, 0xCC, 0x00), QColor(0x46, 0x82, 0xB4), QColor(0xBA, 0x55, 0xD3),
        QColor(0x8B, 0x45, 0x13), QColor(0x9A, 0xCD, 0x32), QColor(0xFF, 0x7F, 0x50), QColor(0x70, 0x80, 0x90),
    };
    return colours[index % int(std::size(colours))];
}

void Chart::setDataSource(DataControl* source) {
    if (m_source) disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) connect(m_source, &DataControl::refreshed, this, [this] { redraw(); });
    redraw();
}

void Chart::setChartType(int type) {
    if (type != Bar2d && type != Pie2d) return;
    if (type == m_type) return;
    m_type = type;
    redraw();
}

QString Chart::axisTitle(int axis) const { return axis == CategoryAxis || axis == ValueAxis ? m_titles[axis] : QString(); }

void Chart::setAxisTitle(int axis, const QString& title) {
    if (axis != CategoryAxis && axis != ValueAxis) return;
    m_titles[axis] = title;
    const Qt::Orientation direction = axis == CategoryAxis ? Qt::Horizontal : Qt::Vertical;
    for (QAbstractAxis* a : chart()->axes(direction)) a->setTitleText(asDrawnText(title));
}

void Chart::setPlotBackdrop(int red, int green, int blue) {
    chart()->setPlotAreaBackgroundBrush(QColor(red, green, blue));
}

QStringList Chart::pointLabels() const { return hasNothingToShow() ? QStringList() : m_labels; }

QString Chart::shownNote() const { return m_note->isVisible() ? m_note->toPlainText() : QString(); }

bool Chart::hasNothingToShow() const {
    return std::none_of(m_values.begin(), m_values.end(), [](double v) { return v > 0; });
}

// In the middle of the chart's area.
void Chart::placeNote() {
    const QRectF area = chart()->rect();
    const QRectF note = m_note->boundingRect();
    m_note->setPos(area.center() - note.center());
}

QList<double> Chart::pointValues() const {
    QList<double> out;
    for (QAbstractSeries* s : chart()->series()) {
        if (auto* pie = qobject_cast<QPieSeries*>(s))
            for (QPieSlice* slice : pie->slices()) out << slice->value();
        if (auto* bars = qobject_cast<QBarSeries*>(s))
            for (QBarSet* set : bars->barSets())
                for (int i = 0; i < set->count(); ++i) out << set->at(i);
    }
    return out;
}

bool Chart::categoryLabelsShown() const {
    const auto axes = chart()->axes(Qt::Horizontal);
    return !axes.isEmpty() && qobject_cast<QBarCategoryAxis*>(axes.first());
}

bool Chart::labelsFit() const { return m_labels.size() * kLabelRoom <= width(); }

void Chart::resizeEvent(QResizeEvent* e) {
    QChartView::resizeEvent(e);
    if (m_type == Bar2d && labelsFit() != categoryLabelsShown()) redraw();
}

void Chart::mouseMoveEvent(QMouseEvent* e) {
    emit mouseMoved();
    QChartView::mouseMoveEvent(e);
}

// A pointer at rest asks the widget under it for its tip, and the scene
// answers with its items' own tips: none, so it would hide the point's tip
// moments after it showed. The point under the pointer answers instead, so
// its tip stays (or comes back after its time is up) as another control's does.
bool Chart::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::Leave) m_pointUnderMouse = -1;
    if (e->type() == QEvent::ToolTip && m_pointUnderMouse >= 0) {
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), tipText(m_pointUnderMouse), this);
        return true;
    }
    return QChartView::viewportEvent(e);
}

// Draws the records anew in the current type.
void Chart::redraw() {
    m_pointUnderMouse = -1;
    m_labels.clear();
    m_values.clear();
    if (m_source) {
        for (const QVariantList& record : m_source->records()) {
            m_labels << (record.isEmpty() ? QString() : record.at(0).toString());
            m_values << (record.size() < 2 ? 0.0 : record.at(1).toDouble());
        }
    }
    QChart* c = chart();
    c->removeAllSeries();
    for (QAbstractAxis* a : c->axes()) {
        c->removeAxis(a);
        delete a;
    }
    // Bars are upright rectangles: smoothing their edges only costs time,
    // which thousands of bars notice.
    setRenderHint(QPainter::Antialiasing, m_type == Pie2d);
    m_note->setVisible(hasNothingToShow());
    if (hasNothingToShow()) {
        placeNote();
        return;
    }
    if (m_type == Pie2d)
        drawPie();
    else
        drawBars();
}

void Chart::drawBars() {
    QChart* c = chart();
    auto* set = new QBarSet(m_titles[ValueAxis]);
    set->append(m_values);
    set->setColor(barColour());
    set->setBorderColor(barColour());
    auto* series = new QBarSeries;
    series->append(set);
    c->addSeries(series);
    connect(series, &QBarSeries::hovered, this, [this](bool over, int index) { tellPoint(over, index); });

    QAbstractAxis* categories = makeCategoryAxis();
    categories->setTitleText(asDrawnText(m_titles[CategoryAxis]));
    c->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);

    const double largest = m_values.isEmpty() ? 0.0 : *std::max_element(m_values.begin(), m_values.end());
    const double step = tickStep(largest);
    auto* values = new QValueAxis;
    values->setRange(0, std::max(1.0, std::ceil(largest / step)) * step);
    values->setTickType(QValueAxis::TicksDynamic);
    values->setTickAnchor(0);
    values->setTickInterval(step);
    values->setLabelFormat("%d");
    values->setTitleText(asDrawnText(m_titles[ValueAxis]));
    c->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
}

// The points' labels under the bars where they fit. Where they do not, a bare
// axis over the bars' places, with one blank label at each end: Qt Charts then
// lays out no label for each bar, and keeps room for the axis title (with the
// labels merely hidden it cuts the title to "...").
QAbstractAxis* Chart::makeCategoryAxis() const {
    if (labelsFit()) {
        auto* categories = new QBarCategoryAxis;
        categories->append(asDrawnText(m_labels));
        return categories;
    }
    auto* places = new QValueAxis;
    places->setRange(-0.5, m_labels.size() - 0.5);
    places->setTickCount(2);
    places->setLabelFormat(QStringLiteral(" "));
    places->setGridLineVisible(false);
    return places;
}

// Wedges too thin to carry their label leave it out and tell it under the
// mouse. A white border sets wedges apart; a wedge of 0, or one that is the
// whole pie, has none, since its border would draw a line from the centre.
void Chart::drawPie() {
    auto* series = new QPieSeries;
    double total = 0;
    for (double v : m_values) total += v;
    const bool severalWedges = std::count_if(m_values.begin(), m_values.end(), [](double v) { return v > 0; }) > 1;
    for (int i = 0; i < m_labels.size(); ++i) {
        auto* slice = series->append(asDrawnText(pointText(i)), m_values[i]);
        slice->setColor(wedgeColour(i));
        if (severalWedges && m_values[i] > 0)
            slice->setBorderColor(Qt::white);
        else
            slice->setPen(Qt::NoPen);
        slice->setLabelVisible(m_values[i] > 0 && m_values[i] >= total * kLabelledWedge);
        connect(slice, &QPieSlice::hovered, this, [this, i](bool over) { tellPoint(over, i); });
    }
    series->setPieSize(0.7);
    chart()->addSeries(series);
}

QString Chart::pointText(int index) const {
    return leftToRightLine(QStringLiteral("%1: %2").arg(isolated(m_labels.value(index))).arg(m_values.value(index)));
}

QString Chart::tipText(int index) const {
    return Qt::convertFromPlainText(pointText(index), Qt::WhiteSpaceNoWrap);
}

void Chart::tellPoint(bool over, int index) {
    m_pointUnderMouse = over && index >= 0 && index < m_labels.size() ? index : -1;
    if (m_pointUnderMouse >= 0)
        QToolTip::showText(QCursor::pos(), tipText(index), this);
    else
        QToolTip::hideText();
}

}  // namespace platform
