#include "personPhotos.h"

#include "platform/core/background.h"
#include "platform/core/userFile.h"
#include "shared/program.h"

#include <QImageReader>
#include <QPainter>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <future>
#include <mutex>
#include <system_error>
#include <utility>

namespace personPhotos {

QString photoPath(qint64 peopleId) {
    return shared::programFile(QStringLiteral("PeoplePics/%1.bmp").arg(peopleId));
}

QString couplePhotoPath(qint64 annId) {
    return shared::programFile(QStringLiteral("AnnPics/%1.bmp").arg(annId));
}

namespace {

QImage readFrom(QImageReader& reader, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    reader.setDecideFormatFromContent(true);
    static const QList<QByteArray> kPictureFormats = {"bmp", "jpeg", "png", "gif"};
    if (!kPictureFormats.contains(reader.format())) return {};
    const QSize size = reader.size();
    const double limit = double(QImageReader::allocationLimit()) * 1024 * 1024;  // 0: none
    const double bytes = 4.0 * size.width() * size.height();
    const bool large = limit > 0 && size.isValid() && bytes > limit;
    if (large) {
        // A reader may decode at up to twice the asked size each way before
        // it scales: the asked size leaves room for that.
        const double shrink = std::sqrt(limit / bytes) / 2 * 0.95;
        reader.setScaledSize(QSize(std::max(1, int(size.width() * shrink)), std::max(1, int(size.height() * shrink))));
    }
    QImage picture = reader.read();
    if (picture.isNull() && tooLarge) *tooLarge = large;
    return picture;
}

}  // namespace

namespace {

// A file's size and time of its last change: a file written again since has
// other ones.
struct FileStamp {
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path) {
    const QFileInfo file(path);
    return file.exists() ? FileStamp{file.size(), file.lastModified()} : FileStamp{};
}

struct PictureReadAhead {
    std::mutex guard;
    QString path;
    FileStamp stamp;
    std::future<QImage> picture;  // still being decoded, or decoded
};

PictureReadAhead& pictureReadAhead() {
    static PictureReadAhead kept;
    return kept;
}

QImage decodeFile(const QString& path, bool* tooLarge = nullptr) {
    QFile file;
    if (!platform::openUserFile(file, path)) return {};
    QImageReader reader(&file);
    return readFrom(reader, tooLarge);
}

// The picture read ahead of this file, taken; a null image where there is
// none, or the file changed since.
QImage takePictureReadAhead(const QString& path) {
    PictureReadAhead& ahead = pictureReadAhead();
    std::future<QImage> picture;
    FileStamp stamp;
    {
        const std::lock_guard<std::mutex> lock(ahead.guard);
        if (ahead.path.isEmpty()) return {};
        const bool same = ahead.path == path;
        stamp = ahead.stamp;
        picture = std::exchange(ahead.picture, {});
        ahead.path.clear();
        if (!same || !picture.valid()) return {};
    }
    QImage decoded;
    try {
        decoded = picture.get();  // waits for the rest of its decoding
    } catch (...) {
        return {};  // read where it is shown
    }
    return stampOf(path) == stamp ? decoded : QImage();
}

}  // namespace

void readPictureAhead(const QString& path) {
    const FileStamp stamp = stampOf(path);
    if (stamp.size < 0) return;
    // Decoded on a thread of its own: what read it ahead goes on meanwhile
    // (a list's rows handed over while their first person's photo decodes).
    std::future<QImage> picture;
    try {
        picture = platform::inBackground<QImage>([path](const platform::StopToken& stop) {
            return stop.stopRequested() ? QImage() : decodeFile(path);
        });
    } catch (const std::system_error&) {
        return;  // no thread to spare: the picture is read where it is shown
    }
    PictureReadAhead& ahead = pictureReadAhead();
    const std::lock_guard<std::mutex> lock(ahead.guard);
    ahead.path = path;
    ahead.stamp = stamp;
    ahead.picture = std::move(picture);
}

QImage readPicture(const QString& path, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    if (QImage ahead = takePictureReadAhead(path); !ahead.isNull()) return ahead;
    return decodeFile(path, tooLarge);
}

QImage readPicture(QIODevice* device, bool* tooLarge) {
    QImageReader reader(device);
    return readFrom(reader, tooLarge);
}

QImage keptDrawing(const QPixmap& picture, QSize shown) {
    // Never less than a pixel, however thin the fitted picture.
    const QSize size(std::max(1, int(std::lround(shown.width() * 2.5))),
                     std::max(1, int(std::lround(shown.height() * 2.5))));
    if (picture.isNull()) return {};
    QImage drawing(size, QImage::Format_RGB32);
    drawing.fill(Qt::white);
    QPainter painter(&drawing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(QPoint(0, 0), size), picture);
    painter.end();
    return drawing;
}

namespace {

void putLittleEndian(uchar*& at, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) *at++ = uchar(value >> (8 * i));
}

// Writes the picture to the file as a bitmap. An RGB32 picture, every photo
// the program keeps, is written here as the image writer writes it (24 bits
// a pixel, rows from the bottom up, each padded with zeros to four bytes,
// the picture's resolution in the header), straight from its scan lines in
// a few large writes: the image writer goes through a data stream row by
// row, which for a 480 x 640 photo cost more than the decoding of its JPEG.
// Any other picture goes through the image writer.
bool writeBitmapTo(QFileDevice& file, const QImage& picture) {
    if (picture.format() != QImage::Format_RGB32) return picture.save(&file, "BMP");
    const int width = picture.width(), height = picture.height();
    const qint64 rowBytes = (qint64(width) * 3 + 3) / 4 * 4;
    const qint64 fileSize = 54 + rowBytes * height;
    if (fileSize > std::numeric_limits<qint32>::max()) return false;
    // The rows go out in blocks of some 256 KB (and a byte to spare: a pixel
    // is copied four bytes at a time, its fourth overwritten by the next).
    const qint64 rowsABlock = std::max<qint64>(1, (256 * 1024) / rowBytes);
    const qint64 blockBytes = std::min<qint64>(fileSize, 54 + rowBytes * rowsABlock);
    QByteArray block(int(blockBytes + 1), '\0');
    uchar* at = reinterpret_cast<uchar*>(block.data());
    *at++ = 'B';
    *at++ = 'M';
    putLittleEndian(at, quint32(fileSize), 4);
    putLittleEndian(at, 0, 4);   // reserved
    putLittleEndian(at, 54, 4);  // where the rows start
    putLittleEndian(at, 40, 4);  // the size of the information header
    putLittleEndian(at, quint32(width), 4);
    putLittleEndian(at, quint32(height), 4);  // positive: rows from the bottom up
    putLittleEndian(at, 1, 2);                // planes
    putLittleEndian(at, 24, 2);               // bits a pixel
    putLittleEndian(at, 0, 4);                // no compression
    putLittleEndian(at, quint32(rowBytes * height), 4);
    putLittleEndian(at, quint32(picture.dotsPerMeterX()), 4);
    putLittleEndian(at, quint32(picture.dotsPerMeterY()), 4);
    putLittleEndian(at, 0, 4);  // colours used
    putLittleEndian(at, 0, 4);  // important colours
    const uchar* blockStart = reinterpret_cast<const uchar*>(block.constData());
    for (int y = height - 1; y >= 0; --y) {
        const QRgb* pixel = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        uchar* row = at;
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            // In memory an RGB32 pixel is blue, green, red and 0xff.
            for (int x = 0; x < width; ++x, row += 3) std::memcpy(row, pixel + x, 4);
        } else {
            for (int x = 0; x < width; ++x, row += 3) {
                row[0] = uchar(qBlue(pixel[x]));
                row[1] = uchar(qGreen(pixel[x]));
                row[2] = uchar(qRed(pixel[x]));
            }
        }
        for (uchar* pad = row; pad < at + rowBytes; ++pad) *pad = 0;
        at += rowBytes;
        if (at + rowBytes > blockStart + blockBytes || y == 0) {
            const qint64 length = at - blockStart;
            if (file.write(block.constData(), length) != length) return false;
            at = reinterpret_cast<uchar*>(block.data());
            blockStart = at;
        }
    }
    return true;
}

}  // namespace

bool writeBitmap(const QString& path, const QImage& picture) {
    if (picture.isNull()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    if (!writeBitmapTo(file, picture)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writeBitmapBytes(const QString& path, const QByteArray& bitmap) {
    if (bitmap.isEmpty()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bitmap) != bitmap.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writeNewBitmap(const QString& path, const QImage& picture) {
    if (picture.isNull()) return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) || !writeBitmapTo(file, picture))
        return false;
    // The disk starts on it now; flushPhotoFolder() waits for it.
    ::sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
    return true;
}

bool flushPhotoFolder() {
    const QByteArray folder = QFile::encodeName(QFileInfo(photoPath(0)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // One flush of the file system the folder is on: the data of every file
    // written there and their names, where a flush of each file would wait
    // for the disk once a file.
    const bool flushed = ::syncfs(fd) == 0;
    ::close(fd);
    return flushed;
}

}  // namespace personPhotos
