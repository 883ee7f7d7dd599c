/*
 * Proportional layout: InitControlsToResize records each widget control's geometry as fractions of
 * the window's size, in its Tag property, as text written by formatLayout. ResizeControls reads
 * each record back with parseLayout and scales it to the window's present size, and PlaceOf
 * computes the same rectangle for one control without moving it. InitControlsToResize must run
 * first: a control with no record reads as empty text, which parses to four zeros.
 */
#include "modResize.h"

#include "platform/widgets/form.h"

#include <QRegularExpression>
#include <QWidget>
#include <cmath>

namespace modResize {

QString formatFraction(double value) {
    // Rounds the magnitude to four decimals in whole ten-thousandths: 1.5 gives n 15000 and the
    // text "1.5000".
    const qint64 n = std::llround(std::fabs(value) * 10000.0);
    // The sign is written only when the rounded value is not zero, so -0.00004 becomes ".0000".
    QString s = value < 0 && n != 0 ? QStringLiteral("-") : QString();
    if (n / 10000 != 0) s += QString::number(n / 10000);
    s += QLatin1Char('.') + QStringLiteral("%1").arg(n % 10000, 4, 10, QLatin1Char('0'));
    return s;
}

QString formatLayout(double left, double top, double width, double height) {
    return formatFraction(left) + formatFraction(top) + formatFraction(width) + formatFraction(height);
}

std::array<double, 4> parseLayout(const QString& text) {
    // Each field holds exactly one point followed by exactly four digits, so the four fields of a
    // record split in only one way.
    static const QString field = QStringLiteral("(-?\\d*\\.\\d{4})");
    static const QRegularExpression layout(QLatin1Char('^') + field.repeated(4) + QLatin1Char('$'));
    static const QRegularExpression leadingNumber(QStringLiteral("^[-+]?\\d*(\\.\\d*)?"));
    std::array<double, 4> out{0, 0, 0, 0};
    const auto whole = layout.match(text);
    if (whole.hasMatch()) {
        for (size_t i = 0; i < out.size(); ++i) out[i] = whole.captured(int(i) + 1).toDouble();
        return out;
    }
    // Any other text: the five characters from positions 1, 6, 11 and 16,
    // each read as far as it starts with a number.
    for (size_t i = 0; i < out.size(); ++i) {
        // Slices start at 0, 5, 10 and 15; a slice that does not start with a number, or text too
        // short to reach it, gives an empty match, which fails to convert and reads as 0.
        const QString number = leadingNumber.match(text.mid(int(i) * 5, 5)).captured(0);
        bool ok = false;
        const double value = number.toDouble(&ok);
        out[i] = ok ? value : 0.0;
    }
    return out;
}

void InitControlsToResize(platform::Window& frm) {
    const double w = frm.widget()->width();
    const double h = frm.widget()->height();
    // A window with no width or height would divide by zero, so its controls keep their old
    // records.
    if (w <= 0 || h <= 0) return;
    for (QObject* c : frm.controls()) {
        auto* wd = qobject_cast<QWidget*>(c);
        if (!wd) continue;  // timers and the like have no place
        const QRect g = wd->geometry();
        // A control at x 100 in a window 400 wide records a left of ".2500".
        wd->setProperty("Tag", formatLayout(g.x() / w, g.y() / h, g.width() / w, g.height() / h));
    }
}

namespace {
QRect placeIn(const QSize& size, const QString& record) {
    const double w = size.width();
    const double h = size.height();
    const auto f = parseLayout(record);
    // Fractions are scaled and rounded to whole pixels: ".2500" in a window 600 wide gives 150.
    return QRect(int(std::lround(f[0] * w)), int(std::lround(f[1] * h)), int(std::lround(f[2] * w)),
                 int(std::lround(f[3] * h)));
}
}  // namespace

void ResizeControls(platform::Window& frm) {
    const QSize size = frm.widget()->size();
    for (QObject* c : frm.controls()) {
        auto* wd = qobject_cast<QWidget*>(c);
        if (!wd) continue;
        wd->setGeometry(placeIn(size, wd->property("Tag").toString()));
    }
}

QRect PlaceOf(platform::Window& frm, const QWidget& control) {
    const QVariant record = control.property("Tag");
    // An invalid property means the control was never recorded.
    return record.isValid() ? placeIn(frm.widget()->size(), record.toString()) : control.geometry();
}

}  // namespace modResize
