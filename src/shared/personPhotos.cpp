#include "personPhotos.h"

#include "platform/core/userFile.h"
#include "shared/program.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QPainter>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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

QImage readPicture(const QString& path, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    QFile file;
    if (!platform::openUserFile(file, path)) return {};
    QImageReader reader(&file);
    return readFrom(reader, tooLarge);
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

bool writeNewBitmap(const QString& path, const QImage& picture) {
    if (picture.isNull()) return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) &&
           writeBitmapTo(file, picture) && ::fdatasync(file.handle()) == 0;
}

bool flushPhotoFolder() {
    const QByteArray folder = QFile::encodeName(QFileInfo(photoPath(0)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

namespace {

void appendToPng(png_structp png, png_bytep data, png_size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void flushPng(png_structp) {}

}  // namespace

// An RGB32 picture, every photo the program keeps, is written through
// libpng with the one filter "up" and zlib's fastest level; the image writer
// tries every filter on every row, which for a photo cost as much as the
// compression itself, for a file some 5 % smaller. Any other picture, or one
// with a colour space or texts of its own, goes through the image writer,
// which writes those too.
QByteArray pngOf(const QImage& picture) {
    if (picture.isNull()) return {};
    if (picture.format() != QImage::Format_RGB32 || picture.colorSpace().isValid() || !picture.textKeys().isEmpty()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The quality 80 is zlib's fastest level to the image writer.
        return picture.save(&buffer, "PNG", 80) ? bytes : QByteArray();
    }
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    // libpng gives up (out of memory) by jumping back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, appendToPng, flushPng);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, png_uint_32(picture.width()), png_uint_32(picture.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // The resolution as the image writer gives it, read back into the same bitmap.
    if (picture.dotsPerMeterX() > 0 || picture.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(picture.dotsPerMeterX()), png_uint_32(picture.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // An RGB32 pixel in memory: blue, green, red and an unused byte where
    // the machine is little-endian; the unused byte first where it is big.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    for (int y = 0; y < picture.height(); ++y) png_write_row(png, picture.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

}  // namespace personPhotos
