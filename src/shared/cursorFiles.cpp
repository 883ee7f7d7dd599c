#include "cursorFiles.h"

#include <QBuffer>
#include <QFile>
#include <QPixmap>
#include <QSaveFile>

namespace shared {

namespace {

// The header word that tells an icon file (1) from a cursor file (2), and the
// two words of the first picture's entry that a cursor file uses for its hot
// spot where an icon file keeps its planes and bit count.
constexpr int kTypeAt = 2;
constexpr int kHotXAt = 10;
constexpr int kHotYAt = 12;

quint16 wordAt(const QByteArray& data, int at) {
    return quint16(quint8(data[at]) | (quint8(data[at + 1]) << 8));
}

void setWordAt(QByteArray& data, int at, quint16 value) {
    data[at] = char(value & 0xFF);
    data[at + 1] = char(value >> 8);
}

}  // namespace

QCursor readCursorFile(const QString& path, Qt::CursorShape fallback) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QCursor(fallback);
    QByteArray data = file.readAll();
    if (data.size() < 22 || wordAt(data, 0) != 0 || wordAt(data, kTypeAt) != 2) return QCursor(fallback);
    const QPoint hotSpot(wordAt(data, kHotXAt), wordAt(data, kHotYAt));
    setWordAt(data, kTypeAt, 1);
    setWordAt(data, kHotXAt, 1);
    setWordAt(data, kHotYAt, 32);
    const QImage picture = QImage::fromData(data, "ICO");
    if (picture.isNull()) return QCursor(fallback);
    return QCursor(QPixmap::fromImage(picture), hotSpot.x(), hotSpot.y());
}

bool writeCursorFile(const QString& path, const QImage& picture, QPoint hotSpot) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "ICO") || data.size() < 22) return false;
    setWordAt(data, kTypeAt, 2);
    setWordAt(data, kHotXAt, quint16(hotSpot.x()));
    setWordAt(data, kHotYAt, quint16(hotSpot.y()));
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

}  // namespace shared
