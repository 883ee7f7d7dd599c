#pragma once
// Cursor files (.cur): a picture with its hot spot, in the icon file layout.

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QString>

namespace shared {

// The cursor in the file; the given standard shape when the file is missing
// or holds no cursor that can be read.
QCursor readCursorFile(const QString& path, Qt::CursorShape fallback);
bool writeCursorFile(const QString& path, const QImage& picture, QPoint hotSpot);

}  // namespace shared
