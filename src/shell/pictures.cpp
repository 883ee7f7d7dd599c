/*
 * Draws a small picture in code. A Canvas owns a transparent pixmap with an antialiased painter
 * already begun on it; callers draw through its painter, and picture() ends that painter before
 * returning the pixmap, so it must come after all drawing. bookPicture draws an open book, a
 * steaming mug and reading glasses on a 114 by 75 canvas.
 */
#include "pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace shell {

Canvas::Canvas(int width, int height) : m_picture(width, height) {
    // Filled before the painter begins, because a pixmap is not filled while a painter is active
    // on it; anything left undrawn stays see-through.
    m_picture.fill(Qt::transparent);
    m_painter.begin(&m_picture);
    m_painter.setRenderHint(QPainter::Antialiasing);
}

QPixmap Canvas::picture() {
    m_painter.end();
    return m_picture;
}

QPixmap bookPicture() {
    Canvas canvas(114, 75);
    QPainter& p = canvas.painter();

    // The open book: two pages with a spine.
    p.setPen(QPen(QColor(90, 60, 30), 1.5));
    p.setBrush(QColor(250, 244, 225));
    QPainterPath left, right;
    left.moveTo(8, 30);
    left.quadTo(28, 22, 50, 30);
    left.lineTo(50, 66);
    left.quadTo(28, 58, 8, 66);
    left.closeSubpath();
    right.moveTo(50, 30);
    right.quadTo(72, 22, 92, 30);
    right.lineTo(92, 66);
    right.quadTo(72, 58, 50, 66);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(160, 150, 130), 1));
    for (int y = 36; y <= 58; y += 5) {
        p.drawLine(14, y, 44, y);
        p.drawLine(56, y, 86, y);
    }

    // The mug, with steam.
    p.setPen(QPen(QColor(40, 60, 110), 1.5));
    p.setBrush(QColor(70, 100, 170));
    p.drawRoundedRect(QRectF(92, 40, 16, 22), 3, 3);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so starting at -90 degrees and sweeping 180
    // draws the right half of the ellipse, which forms the handle.
    p.drawArc(QRectF(104, 45, 9, 10), -90 * 16, 180 * 16);
    p.setPen(QPen(QColor(170, 170, 170), 1));
    p.drawArc(QRectF(95, 28, 5, 10), 90 * 16, 180 * 16);
    p.drawArc(QRectF(101, 26, 5, 10), -90 * 16, 180 * 16);

    // The reading glasses lying on the pages.
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(QColor(200, 225, 240, 120));
    p.drawEllipse(QRectF(24, 8, 16, 12));
    p.drawEllipse(QRectF(46, 8, 16, 12));
    p.drawLine(QPointF(40, 13), QPointF(46, 13));
    p.drawLine(QPointF(24, 12), QPointF(16, 8));
    p.drawLine(QPointF(62, 12), QPointF(70, 8));
    return canvas.picture();
}

}  // namespace shell
