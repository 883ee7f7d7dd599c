/*
 * Holds a widget's back colour and picture: a new colour refills the owner at once, while a
 * picture change asks for a repaint that draws it.
 */
#include "platform/widgets/backdrop.h"

#include "platform/widgets/twips.h"

#include <QPainter>

namespace platform {

Backdrop::Backdrop(QWidget* owner) : m_owner(owner) { fillBackground(owner, m_backColor); }

void Backdrop::setBackColor(unsigned c) {
    m_backColor = c;
    fillBackground(m_owner, c);
}

void Backdrop::setPicture(const QPixmap& p) {
    m_picture = p;
    m_owner->update();
}

void Backdrop::clearPicture() {
    m_picture = QPixmap();
    m_owner->update();
}

void Backdrop::paintPicture() {
    // Without a picture the colour fill alone shows.
    if (m_picture.isNull()) return;
    QPainter p(m_owner);
    p.drawPixmap(0, 0, m_picture);
}

}  // namespace platform
