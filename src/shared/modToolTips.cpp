/*
 * Sets a window's tips on load: when the global gToolTipsOff is set every control's tip is
 * emptied, otherwise the window supplies its own texts through setTips.
 */
#include "modToolTips.h"

#include "globals.h"
#include "platform/widgets/form.h"

#include <QWidget>

namespace modToolTips {

void ClearTips(platform::Window& frm) {
    for (QObject* c : frm.controls())
        if (auto* w = qobject_cast<QWidget*>(c)) w->setToolTip(QString());
}

void ApplyTipsOnLoad(platform::Window& frm) {
    if (gToolTipsOff)
        ClearTips(frm);
    else
        frm.setTips();
}

}  // namespace modToolTips
