/*
 * Sorts key events for the pages' key filters by Qt key code, modifiers and the text each event
 * produces.
 */
#include "typedKeys.h"

#include <QKeyEvent>

namespace shared {

bool isEnter(const QKeyEvent& key) { return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter; }

bool typesCharacter(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
        return true;
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        break;
    }
    // Ctrl with a letter counts as typing whatever text it carries. Past this point only keys that
    // produce text count, so arrows and function keys return false.
    if ((key.modifiers() & Qt::ControlModifier) && key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) return true;
    return !key.text().isEmpty();
}

}  // namespace shared
