// A frame as it is drawn: its border whole on every side, and its inside in
// the frame's own colour.

#include "platform/widgets/controls.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

bool isWhite(const QImage& image, QPoint p) { return image.pixelColor(p) == QColor(Qt::white); }

// The points drawn in something else than white along a line across the
// image, from one point to another (one of x or y the same).
QList<int> drawnAlong(const QImage& image, QPoint from, QPoint to) {
    QList<int> drawn;
    const bool across = from.y() == to.y();
    for (int i = across ? from.x() : from.y(); i <= (across ? to.x() : to.y()); ++i)
        if (!isWhite(image, across ? QPoint(i, from.y()) : QPoint(from.x(), i))) drawn << i;
    return drawn;
}

// Across the frame from side to side and from top to bottom, away from the
// caption, only the border is drawn: a line at each end and white between.
TEST(Frame, DrawsEveryBorderAndIsWhiteInside) {
    const struct {
        QString caption;
        QFont font;
    } cases[] = {
        {" Format ", QFont("Liberation Sans", 8, QFont::Bold)},
        {" Notes ", QFont("Liberation Sans", 10)},
        {" Print ", QFont("Liberation Serif", 12, QFont::Bold)},
        {QString(), QFont("Liberation Sans", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString() + " " + c.font.toString().toStdString());
        platform::Frame frame;
        frame.setFont(c.font);
        frame.setCaption(c.caption);
        frame.setBackColor(0xFFFFFF);
        frame.resize(240, 120);
        const QImage image = frame.grab().toImage();
        const int column = 200, row = 80;
        const QList<int> down = drawnAlong(image, QPoint(column, 0), QPoint(column, image.height() - 1));
        const QList<int> across = drawnAlong(image, QPoint(0, row), QPoint(image.width() - 1, row));
        ASSERT_EQ(down.size(), 2) << "top and bottom lines, nothing between: " << QStringList(
            [&] { QStringList s; for (int y : down) s << QString::number(y); return s; }()).join(",").toStdString();
        EXPECT_LT(down.first(), 30) << "the top line";
        EXPECT_EQ(down.last(), image.height() - 1) << "the bottom line";
        ASSERT_EQ(across.size(), 2) << "the sides, nothing between";
        EXPECT_LE(across.first(), 1);
        EXPECT_EQ(across.last(), image.width() - 1);
    }
}

}  // namespace
