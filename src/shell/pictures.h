#pragma once
// Pictures the program draws itself.

#include <QPainter>
#include <QPixmap>

namespace shell {

// A transparent picture drawn in code, antialiased: draw with painter(), then
// take picture(), which ends the drawing.
class Canvas {
public:
    Canvas(int width, int height);
    QPainter& painter() { return m_painter; }
    QPixmap picture();

private:
    QPixmap m_picture;
    QPainter m_painter;
};

// The main page's small picture: an open book, a mug and reading glasses.
QPixmap bookPicture();

}  // namespace shell
