#pragma once
// Pictures the program draws itself.

#include <QPixmap>

namespace shell {

// The main page's small picture: an open book, a mug and reading glasses.
QPixmap bookPicture();

}  // namespace shell
