/*
 * Builds a page's clickable option labels and can restyle one as a gold box. The click and hover
 * handlers are wired when the label is made, so nothing needs connecting afterwards.
 */
#include "optionLabel.h"

#include "modMouseMove.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/twips.h"

namespace shared {

using platform::Label;

Label* makeOptionLabel(platform::Window& page, QWidget* parent, int index, const QString& caption, int leftTwips,
                       int topTwips, int widthTwips, int litByBackStyle, std::function<void(int)> onClick) {
    auto* option = new Label(parent);
    page.addControl(option, QStringLiteral("lblOptions"), index);
    option->setText(caption);
    option->setFontSpec("Arial", 9.75, true);
    option->setCursor(Qt::PointingHandCursor);
    // Every option starts 255 twips tall; boxInGold later makes it 315.
    platform::moveTwips(option, leftTwips, topTwips, widthTwips, 255);
    platform::on(option, &Label::clicked, page.widget(), [onClick, index] { onClick(index); });
    // The page is captured by reference, so it must outlive the label. The option whose index
    // equals litByBackStyle goes to OptionsMouseOver, and every other option goes to
    // OptionsColorMouseOver.
    platform::on(option, &Label::mouseMoved, page.widget(), [&page, index, litByBackStyle] {
        if (index == litByBackStyle)
            modMouseMove::OptionsMouseOver(page, index);
        else
            modMouseMove::OptionsColorMouseOver(page, index);
    });
    return option;
}

void boxInGold(Label* option) {
    option->setBackColor(platform::kGold);
    option->setFrameShape(QFrame::Box);
    option->setAlignment(Qt::AlignCenter);
    option->resize(option->width(), platform::twipsToPixels(315));
}

}  // namespace shared
