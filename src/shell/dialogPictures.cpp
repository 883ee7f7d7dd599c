/*
 * Draws the program's small pictures in code instead of loading them: a three-figure icon, a logo
 * of a tree beside the name and a tagline, and a pointing-hand cursor. Each function makes its own
 * Canvas of the stated size, paints through canvas.painter() and returns canvas.picture();
 * drawFigure is the one helper they share.
 */
#include "dialogPictures.h"

#include "pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace shell {

namespace {

// One head-and-shoulders figure: a circle of radius 3.2 × scale centred at headY, then a dome 10 ×
// scale wide and 11 × scale tall that starts scale below the head. At scale 0.9 and headY 10 the
// head's radius is 2.88, and the body runs from y 13.78 to 23.68.
void drawFigure(QPainter& p, double centreX, double headY, double scale, const QColor& colour) {
    p.setPen(QPen(colour.darker(150), 0.8));
    p.setBrush(colour);
    p.drawEllipse(QPointF(centreX, headY), 3.2 * scale, 3.2 * scale);
    QPainterPath body;
    const double top = headY + 4.2 * scale;
    body.moveTo(centreX - 5 * scale, top + 11 * scale);
    body.quadTo(centreX - 5 * scale, top, centreX, top);
    body.quadTo(centreX + 5 * scale, top, centreX + 5 * scale, top + 11 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

}  // namespace

QPixmap threeFiguresIcon() {
    Canvas canvas(32, 32);
    QPainter& p = canvas.painter();
    // The middle figure is drawn last, larger (1.1) and 2 px higher, so it overlaps the two side
    // figures.
    drawFigure(p, 7, 10, 0.9, QColor(0, 128, 128));
    drawFigure(p, 25, 10, 0.9, QColor(209, 60, 65));
    drawFigure(p, 16, 8, 1.1, QColor(65, 105, 180));
    return canvas.picture();
}

QPixmap makerLogo() {
    Canvas canvas(350, 71);
    QPainter& p = canvas.painter();
    p.setRenderHint(QPainter::TextAntialiasing);

    // The tree: a trunk that branches to three leaves, one per generation.
    p.setPen(QPen(QColor(110, 75, 40), 4, Qt::SolidLine, Qt::RoundCap));
    // The branches leave the trunk at y 40, below its top at 36. The leaves are drawn after the
    // branches, so they cover the branch ends.
    p.drawLine(QPointF(35, 64), QPointF(35, 36));
    p.drawLine(QPointF(35, 40), QPointF(20, 24));
    p.drawLine(QPointF(35, 40), QPointF(50, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 140, 70));
    p.drawEllipse(QPointF(20, 20), 12, 12);
    p.drawEllipse(QPointF(50, 20), 12, 12);
    p.setBrush(QColor(90, 170, 90));
    p.drawEllipse(QPointF(35, 16), 13, 13);

    QFont name(QStringLiteral("Liberation Serif"));
    name.setPixelSize(34);
    name.setBold(true);
    p.setFont(name);
    p.setPen(QColor(0, 96, 96));
    p.drawText(QRectF(72, 2, 276, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kinfolio"));

    QFont tagline(QStringLiteral("Liberation Sans"));
    tagline.setPixelSize(15);
    tagline.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(tagline);
    p.setPen(QColor(110, 75, 40));
    p.drawText(QRectF(74, 44, 274, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SOFTWARE FOR FAMILIES"));
    return canvas.picture();
}

QCursor pointingHandCursor() {
    Canvas canvas(32, 32);
    QPainter& p = canvas.painter();
    QPainterPath hand;
    hand.moveTo(10, 3);  // the index finger, its tip at (12, 2)
    hand.quadTo(12, 0.5, 14, 3);
    hand.lineTo(14, 13);
    hand.quadTo(16, 11, 18, 13);  // middle finger
    hand.lineTo(18, 14);
    hand.quadTo(20, 12, 22, 14.5);  // ring finger
    hand.lineTo(22, 15.5);
    hand.quadTo(24, 13.5, 26, 16);  // little finger
    hand.lineTo(26, 23);
    hand.quadTo(25, 28, 22, 30);
    hand.lineTo(12, 30);
    hand.quadTo(9, 26, 4, 19);  // the thumb side, down to the wrist
    hand.quadTo(4, 16, 7, 17);
    hand.lineTo(10, 20);
    hand.closeSubpath();
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    // The hot spot (12, 2) is the index fingertip at the top of the path, so a click lands where
    // the finger points.
    return QCursor(canvas.picture(), 12, 2);
}

}  // namespace shell
