/*
 * A QComboBox that locks by blocking typing, keys, the wheel and the popup. A hash from text to
 * row is built on first lookup and dropped on any model change.
 */
#include "lockableComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace shared {

LockableComboBox::LockableComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // With no insert policy, typed text stays out of the list; with no completer, typed text is
    // not filled in from the list.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    watchRows();
}

void LockableComboBox::setModel(QAbstractItemModel* model) {
    QComboBox::setModel(model);
    m_rows.reset();
    watchRows();
}

void LockableComboBox::watchRows() {
    const auto forget = [this] { m_rows.reset(); };
    QAbstractItemModel* items = model();
    connect(items, &QAbstractItemModel::rowsInserted, this, forget);
    connect(items, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(items, &QAbstractItemModel::rowsMoved, this, forget);
    connect(items, &QAbstractItemModel::dataChanged, this, forget);
    connect(items, &QAbstractItemModel::layoutChanged, this, forget);
    connect(items, &QAbstractItemModel::modelReset, this, forget);
}

// The first row holding exactly this text, or -1; a list of many thousand
// names is looked through once, not at every text put in.
int LockableComboBox::rowOf(const QString& text) {
    if (!m_rows) {
        m_rows.emplace();
        m_rows->reserve(count());
        // The hash is filled from the last row up, so the first of several equal texts overwrites
        // the later ones: if rows 2 and 5 both hold "Ann", the lookup gives 2.
        for (int row = count() - 1; row >= 0; --row) m_rows->insert(itemText(row), row);
    }
    return m_rows->value(text, -1);
}

void LockableComboBox::setLocked(bool on) {
    m_locked = on;
    lineEdit()->setReadOnly(on);
}

void LockableComboBox::setText(const QString& text) {
    // The index is set first because choosing a row replaces the edit text; setting the text
    // afterwards keeps what was given, listed or not.
    setCurrentIndex(text.isEmpty() ? -1 : rowOf(text));
    setEditText(text);
}

void LockableComboBox::showPopup() {
    if (!m_locked) QComboBox::showPopup();
}

void LockableComboBox::keyPressEvent(QKeyEvent* e) {
    // Tab and Backtab still pass through, so focus can leave a locked box.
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

}  // namespace shared
