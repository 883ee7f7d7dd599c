#include "personPhotos.h"

#include "shared/program.h"

#include <QImageReader>
#include <QPainter>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>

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
    QImageReader reader(path);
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

bool writeBitmap(const QString& path, const QImage& picture) {
    if (picture.isNull()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!picture.save(&file, "BMP")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writeNewBitmap(const QString& path, const QImage& picture) {
    if (picture.isNull()) return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && picture.save(&file, "BMP") && file.flush();
}

bool flushPhotosToDisk() {
    const QByteArray folder = QFile::encodeName(QFileInfo(photoPath(0)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = ::syncfs(fd) == 0;
    ::close(fd);
    return flushed;
}

}  // namespace personPhotos
