#pragma once
// Which key presses type a character into a box, as the pages' key filters
// judge them.

class QKeyEvent;

namespace shared {

bool isEnter(const QKeyEvent& key);
// Printable keys, Enter, Escape, Backspace and Ctrl with a letter type a
// character; the arrows, Delete, Tab and the like do not.
bool typesCharacter(const QKeyEvent& key);

}  // namespace shared
