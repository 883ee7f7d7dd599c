#pragma once
// A check box whose caption wraps onto a second line when the box is narrow.

#include "platform/controls.h"

namespace shared {

class WrappingCheckBox : public platform::CheckBox {
public:
    explicit WrappingCheckBox(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace shared
