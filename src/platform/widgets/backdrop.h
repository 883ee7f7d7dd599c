#pragma once
// The back colour and background picture a window or a picture box shows.

#include <QPixmap>

class QWidget;

namespace platform {

// The colour fills the whole widget; the picture, if any, is drawn over it at
// the top left corner. The widget calls paintPicture from its paintEvent.
class Backdrop {
public:
    void setBackColor(unsigned bgrColor);
    unsigned backColor() const { return m_backColor; }
    const QPixmap& picture() const { return m_picture; }
    void setPicture(const QPixmap& p);
    void clearPicture();

protected:
    // The owner starts filled with the back colour.
    explicit Backdrop(QWidget* owner);
    void paintPicture();

private:
    QWidget* m_owner;
    unsigned m_backColor = 0xFFFFFF;
    QPixmap m_picture;
};

}  // namespace platform
