#pragma once
// The clickable options of the pages: labels of the array lblOptions in bold
// Arial with a hand pointer. One option of a page ("<< Main") lights up by
// its background, the others by their text colour.

#include <QString>
#include <functional>

class QWidget;

namespace platform {
class Label;
class Window;
}  // namespace platform

namespace shared {

platform::Label* makeOptionLabel(platform::Window& page, QWidget* parent, int index, const QString& caption,
                                 int leftTwips, int topTwips, int widthTwips, int litByBackStyle,
                                 std::function<void(int)> onClick);

// Makes an option a button-like box: gold, framed, its caption centred, 315 twips tall.
void boxInGold(platform::Label* option);

}  // namespace shared
