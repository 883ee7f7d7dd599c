#pragma once
// Twips, and colours stored as 0xBBGGRR.

#include <QColor>
#include <QRect>
#include <QWidget>
#include <cmath>

namespace platform {

constexpr int kTwipsPerPixel = 15;

// The colours the pages share.
constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kCream = 0xE9F9FF;  // the beige theme's background
constexpr unsigned kGold = 0x00CCFF;   // the background of a lit option
constexpr unsigned kReadOnlyTint = 0xD3F7FF;  // boxes that show but cannot be typed in

inline int twipsToPixels(double twips) { return int(std::lround(twips / kTwipsPerPixel)); }
inline int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

// Places a widget at a position and size given in twips within its parent.
inline void moveTwips(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// The one conversion of a stored 0xBBGGRR colour: 0xE9F9FF is #FFF9E9.
inline QColor bgr(unsigned value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
inline unsigned toBgr(const QColor& c) {
    return unsigned(c.red()) | (unsigned(c.green()) << 8) | (unsigned(c.blue()) << 16);
}

// Gives a widget a solid background of a stored 0xBBGGRR colour (buttons
// fill theirs with the button colour, other widgets with the window colour).
inline void fillBackground(QWidget* w, unsigned bgrColor) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, bgr(bgrColor));
    p.setColor(w->backgroundRole(), bgr(bgrColor));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

}  // namespace platform
