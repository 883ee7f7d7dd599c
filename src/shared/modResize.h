#pragma once
// Proportional layout: each control's position and size kept as fractions of
// the window's inner size in its Tag, and re-applied on every resize.

#include <QRect>
#include <QString>
#include <array>

class QWidget;

namespace platform {
class Window;
}

namespace modResize {

// The layout text: four fractions (left, top, width, height), each written
// with a full stop and four decimals and no digit before the point when it is
// 0 ("0.25" is ".2500"), one after another: ".0000.0000.2500.2500". A value of
// 1 or more keeps its whole part ("1.0000") and a negative one its sign, so
// every field is read back exactly.
QString formatLayout(double left, double top, double width, double height);
// Reads the four fractions back. Any other text is read as four slices of five
// characters, each giving the number it starts with, or 0.
std::array<double, 4> parseLayout(const QString& text);
QString formatFraction(double value);

void InitControlsToResize(platform::Window& frm);
void ResizeControls(platform::Window& frm);
// Where a control's layout record puts it in the window's current size; its
// present place where it has no record yet.
QRect PlaceOf(platform::Window& frm, const QWidget& control);

}  // namespace modResize
