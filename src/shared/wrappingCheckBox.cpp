/*
 * Paints the check box's indicator through the style with the caption taken out, then draws the
 * caption itself, word-wrapped, in the style's contents rectangle.
 */
#include "wrappingCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace shared {

WrappingCheckBox::WrappingCheckBox(QWidget* parent) : platform::CheckBox(parent) {
    setProperty("wordWrap", true);  // read as QLabel's: the caption may take more than one line
}

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // Without clearing the text, the style would draw the caption on a single line under the
    // wrapped one.
    option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option);
    const QRect room = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    // The caption starts two pixels right of the contents rectangle and is centred vertically when
    // it takes fewer lines than the rectangle holds.
    painter.drawText(room.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, caption);
}

}  // namespace shared
