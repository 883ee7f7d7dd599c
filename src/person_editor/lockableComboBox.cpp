/*
 * An editable combo box that can be locked: while locked its text is read-only and the popup,
 * wheel and every key but Tab and Backtab are refused, so the focus can still pass through it.
 */
#include "lockableComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace personEditor {

LockableComboBox::LockableComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
}

void LockableComboBox::setLocked(bool on) {
    m_locked = on;
    lineEdit()->setReadOnly(on);
}

void LockableComboBox::setText(const QString& text) {
    // findText gives -1 when no item matches, which clears the selection; setEditText then still
    // shows the text, so a value outside the list appears as typed.
    setCurrentIndex(findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    setEditText(text);
}

void LockableComboBox::showPopup() {
    if (!m_locked) QComboBox::showPopup();
}

void LockableComboBox::keyPressEvent(QKeyEvent* e) {
    const bool moves = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
    if (m_locked && !moves) {
        e->ignore();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void LockableComboBox::wheelEvent(QWheelEvent* e) {
    if (m_locked) {
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

}  // namespace personEditor
