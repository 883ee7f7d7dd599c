#pragma once
// The controls the pages are built from, with the properties the pages use:
// BackStyle, BackColor, ForeColor and FontUnderline on labels, fill and
// border on shapes, stretched pictures, enabled timers.

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <initializer_list>

#include "platform/widgets/backdrop.h"

class QListWidget;
class QRadioButton;

namespace platform {

// The selected entry of a list (its ListIndex), -1 for none. A list's current
// entry is not its selection: a list that takes the focus makes its first
// entry current without selecting it.
int selectedRow(const QListWidget* list);

// Whether a pointer move that reached container lies over its own surface (or
// a shape drawn on it) rather than over one of its controls: a control that
// lets a move pass on (a button, a check box) keeps it, while a disabled
// control, which takes no moves, counts as the surface.
bool movedOverSurface(const QWidget* container, const QMouseEvent* e);

// The designed system font (MS Sans Serif 8.25 pt), drawn in Liberation Sans:
// the font of every control that has none of its own.
QFont systemFont();
// A font by its design name (Arial, Times New Roman, MS Sans Serif) and size,
// in the Liberation family that serves it.
QFont designedFont(const QString& family, double points, bool bold = false);
// Arial at that size, as designedFont gives it.
QFont arial(double points, bool bold = false);
// Makes the system font the program's own, for what no form holds: menus,
// tips and the standard dialogs.
void useSystemFontEverywhere();
// The text a label draws: markup read as the label reads it, plain text as it is.
QString shownText(const QLabel& label);

// A caption that can light up: transparent or opaque background, underline,
// text colour; it reports clicks and mouse movement.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    int backStyle() const { return m_backStyle; }   // 0 transparent, 1 opaque
    void setBackStyle(int style);
    unsigned backColor() const { return m_backColor; }
    void setBackColor(unsigned bgrColor);
    unsigned foreColor() const { return m_foreColor; }
    void setForeColor(unsigned bgrColor);
    bool fontUnderline() const { return font().underline(); }
    void setFontUnderline(bool on);
    // A font by its design name (Arial, Times New Roman, MS Sans Serif),
    // drawn in the Liberation family that serves it.
    void setFontSpec(const QString& family, double points, bool bold = false);

signals:
    void clicked();
    void mouseMoved();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void applyPalette();
    int m_backStyle = 0;
    unsigned m_backColor = 0xFFFFFF;
    unsigned m_foreColor = 0x000000;
    bool m_pressed = false;
};

// A caption that shows a long text whole: it wraps at a blank where it can,
// anywhere in a word where it must, and grows downwards from its designed
// height as far as the text needs.
class WrappingLabel : public Label {
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget* parent = nullptr);
    // Shows the text and fits the height to it.
    void showText(const QString& text);
    // The designed height, which a shorter text keeps.
    void setDesignedHeight(int pixels);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Takes the designed height again, or more when the text needs it.
    void fitHeight();
    int wrappedHeight() const;
    int m_designedHeight = 0;
};

// A rectangle or circle, filled or not, with or without a border line.
class Shape : public QWidget {
    Q_OBJECT
public:
    enum Kind { Rectangle = 0, Square = 1, Oval = 2, Circle = 3, RoundedRectangle = 4 };
    explicit Shape(QWidget* parent = nullptr, Kind kind = Rectangle);

    Kind kind() const { return m_kind; }
    void setKind(Kind k);
    bool filled() const { return m_filled; }
    unsigned fillColor() const { return m_fillColor; }
    void setFill(unsigned bgrColor);          // solid fill
    int borderStyle() const { return m_borderStyle; }  // 0 none, 1 solid
    void setBorderStyle(int style);
    void setBorderColor(unsigned bgrColor);
    int backStyle() const { return m_backStyle; }
    void setBackStyle(int style);            // 1: the background colour fills the shape
    unsigned backColor() const { return m_backColor; }
    void setBackColor(unsigned bgrColor);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    Kind m_kind;
    bool m_filled = false;
    unsigned m_fillColor = 0;
    int m_borderStyle = 1;
    unsigned m_borderColor = 0;
    int m_backStyle = 0;
    unsigned m_backColor = 0xFFFFFF;
};

// A picture, drawn at its own size or stretched to the control.
class Image : public QWidget {
    Q_OBJECT
public:
    explicit Image(QWidget* parent = nullptr);
    const QPixmap& picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }
    void setPicture(const QPixmap& p);
    void clearPicture();
    bool stretch() const { return m_stretch; }
    void setStretch(bool on);

signals:
    void mouseMoved();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QPixmap m_picture;
    bool m_stretch = false;
};

// A frame: a caption and the controls inside it. A frame without a border
// shows neither line nor caption; it keeps its caption all the same. Border
// style 0 is the one way to ask for that: Fusion draws a flat group box's
// frame all the same, so setFlat is not offered.
class Frame : public QGroupBox {
    Q_OBJECT
public:
    explicit Frame(QWidget* parent = nullptr);
    void setBackColor(unsigned bgrColor);
    unsigned backColor() const { return m_backColor; }
    int borderStyle() const { return m_borderStyle; }  // 0 none, 1 single
    void setBorderStyle(int style);
    QString caption() const { return m_borderStyle ? title() : m_caption; }
    void setCaption(const QString& caption);
    void setFlat(bool) = delete;

signals:
    void mouseMoved();

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    unsigned m_backColor = 0xFFFFFF;
    int m_borderStyle = 1;
    QString m_caption;
};

// A picture box: a container with an inner area, a background colour and
// an optional picture of its own.
class PictureBox : public QWidget, public Backdrop {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

signals:
    void mouseMoved();
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// A check box with a background colour of its own.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr);
    void setBackColor(unsigned bgrColor);
    unsigned backColor() const { return m_backColor; }

private:
    unsigned m_backColor = 0xFFFFFF;
};

// A check box whose caption wraps onto a second line when the box is narrow;
// a click anywhere on it ticks it.
class WrappingCheckBox : public CheckBox {
    Q_OBJECT
public:
    explicit WrappingCheckBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// Unselects every option of a group from code: an option button that a
// user clicks is only ever selected, but code may leave a group with none.
// Unselecting reports no click.
void unselectOptions(std::initializer_list<QRadioButton*> options);

// A timer with an interval and an enabled state, as the pages use it.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    int interval() const { return m_timer.interval(); }
    void setInterval(int ms);
    // Runs one tick at once (tests step the animation and the sound queue).
    void fire() { emit tick(); }

signals:
    void tick();

private:
    QTimer m_timer;
    bool m_enabled = false;
};

}  // namespace platform
