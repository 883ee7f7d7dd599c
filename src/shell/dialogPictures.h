#pragma once
// Pictures and the pointer the about box and the autostart dialog draw for
// themselves.

#include <QCursor>
#include <QPixmap>

namespace shell {

// 32 x 32: three figures side by side, the program's family emblem.
QPixmap threeFiguresIcon();
// 350 x 71: the makers' logo, a small family tree beside the makers' name.
QPixmap makerLogo();
// 32 x 32 pointing hand whose hot spot is the fingertip (12, 2).
QCursor pointingHandCursor();

}  // namespace shell
