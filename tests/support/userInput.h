#pragma once
// Input delivered where the window system delivers it: keys to the widget
// that holds the keyboard focus after the user focused a control, clicks and
// pointer moves to whichever widget lies at a point of the window (a label
// drawn over a button gets the click, a combo box's inner line edit gets the
// keys only when it is the focus widget).

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace userInput {

// Gives control the keyboard focus as a user's click or Tab would, with its
// window active.
inline void focus(QWidget* control) {
    QWidget* window = control->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    control->setFocus(Qt::OtherFocusReason);
}

// The widget that gets the keys now.
inline QWidget* keyTarget() {
    QWidget* target = QApplication::focusWidget();
    EXPECT_NE(target, nullptr) << "no widget has the keyboard focus";
    return target;
}

// Types text into control, one key at a time, after focusing it.
inline void type(QWidget* control, const QString& text) {
    focus(control);
    for (QChar c : text) QTest::keyClicks(keyTarget(), QString(c));
}

// Presses a key with control focused.
inline void press(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    focus(control);
    QTest::keyClick(keyTarget(), key, modifiers);
}

// Presses a key in window once it is active, as the keyboard does: the key
// goes to the widget that has the focus in it, or to the window itself.
inline void pressIn(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QWidget* target = window->focusWidget();
    QTest::keyClick(target ? target : window, key, modifiers);
}

// Presses a key where the focus is now.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(keyTarget(), key, modifiers);
}

// Commits text composed in an input method (a dead key, a character picker)
// where the focus is now, as the input method hands it over.
inline void compose(const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(keyTarget(), &commit);
}

// The deepest visible widget of window at point (window coordinates).
inline QWidget* widgetAt(QWidget* window, QPoint point) {
    QWidget* hit = window->childAt(point);
    return hit ? hit : window;
}

// Clicks the point of window (window coordinates) with the left button: the
// press and release go to the widget that lies there.
inline QWidget* clickAt(QWidget* window, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* hit = widgetAt(window, point);
    QTest::mouseClick(hit, Qt::LeftButton, modifiers, hit->mapFrom(window, point));
    return hit;
}

// Clicks the point of control (its own coordinates; its centre by default)
// where the user aims, though another widget may lie over it there.
inline QWidget* click(QWidget* control, QPoint local = QPoint(-1, -1)) {
    if (local == QPoint(-1, -1)) local = control->rect().center();
    QWidget* window = control->window();
    return clickAt(window, control->mapTo(window, local));
}

// Clicks a check box or option button on its box or circle, where a user aims
// (its centre may lie past the end of a short caption, where Qt takes no hit).
inline QWidget* clickBox(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    const QRect box = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
    return click(button, box.center());
}

// Moves the pointer to point of window (window coordinates): the move goes
// to the widget that lies there.
inline QWidget* moveTo(QWidget* window, QPoint point) {
    QWidget* hit = widgetAt(window, point);
    const QPoint local = hit->mapFrom(window, point);
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(hit->mapToGlobal(local)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(hit, &move);
    return hit;
}

// Moves the pointer over control (its own coordinates; its centre by default).
inline QWidget* moveOver(QWidget* control, QPoint local = QPoint(-1, -1)) {
    if (local == QPoint(-1, -1)) local = control->rect().center();
    QWidget* window = control->window();
    return moveTo(window, control->mapTo(window, local));
}

// Clicks the point of control (its own coordinates) with another button than
// the left one; the press and release go to the widget that lies there.
inline QWidget* clickWith(Qt::MouseButton button, QWidget* control, QPoint local) {
    QWidget* window = control->window();
    const QPoint point = control->mapTo(window, local);
    QWidget* hit = widgetAt(window, point);
    QTest::mouseClick(hit, button, Qt::NoModifier, hit->mapFrom(window, point));
    return hit;
}

// The point of a list's row that a user clicks: the middle of the part of
// the row in sight (a row wider than the list reaches past its edge).
inline QPoint rowPoint(QAbstractItemView* list, const QModelIndex& index) {
    list->scrollTo(index);
    return list->visualRect(index).intersected(list->viewport()->rect()).center();
}

// Clicks a row of a list, scrolled into view first.
inline void clickRow(QAbstractItemView* list, const QModelIndex& index) { click(list->viewport(), rowPoint(list, index)); }

// Picks row of combo's drop-down list as a user does with the mouse: a click
// on the arrow drops the list, the pointer moves to the row (scrolled into
// view) and clicks it.
inline void choose(QComboBox* combo, int row) {
    click(combo, QPoint(combo->width() - 6, combo->height() / 2));
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible()) << "the list did not drop down";
    const QModelIndex index = list->model()->index(row, combo->modelColumn(), combo->rootModelIndex());
    const QPoint at = rowPoint(list, index);
    moveOver(list->viewport(), at);  // the pointer travels from the arrow to the row
    click(list->viewport(), at);
}

// A point of container (its own coordinates) that none of its controls
// covers: its background, or a shape drawn on it. Fails the test when there
// is none.
inline QPoint bareSpot(QWidget* container) {
    for (int y = 1; y < container->height(); y += 3)
        for (int x = 1; x < container->width(); x += 3) {
            const QWidget* hit = container->childAt(x, y);
            if (!hit || qstrcmp(hit->metaObject()->className(), "platform::Shape") == 0) return QPoint(x, y);
        }
    ADD_FAILURE() << "no bare spot on " << container->objectName().toStdString();
    return QPoint(0, 0);
}

// Moves the pointer onto container's own background.
inline QWidget* moveOverBackground(QWidget* container) { return moveOver(container, bareSpot(container)); }

}  // namespace userInput
