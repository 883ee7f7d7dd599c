/*
 * Builds the paths of person and couple pictures in the program's folders, and reads a picture
 * only when its content is BMP, JPEG, PNG or GIF. keptDrawing renders a pixmap at 2.5 times its
 * shown size over white, and writeBitmap stores an image as BMP through a QSaveFile, so a failed
 * write leaves any earlier file as it was.
 */
#include "personPhotos.h"

#include "shared/program.h"

#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <cmath>

namespace personPhotos {

QString photoPath(qint64 peopleId) {
    return shared::programFile(QStringLiteral("PeoplePics/%1.bmp").arg(peopleId));
}

QString couplePhotoPath(qint64 annId) {
    return shared::programFile(QStringLiteral("AnnPics/%1.bmp").arg(annId));
}

QImage readPicture(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    static const QList<QByteArray> kPictureFormats = {"bmp", "jpeg", "png", "gif"};
    // The format comes from the bytes, not the extension; anything else, or an unreadable file,
    // gives a null image.
    if (!kPictureFormats.contains(reader.format())) return {};
    return reader.read();
}

QImage keptDrawing(const QPixmap& picture, QSize shown) {
    // Shown 96×120 gives 240×300; an empty size or a null pixmap gives a null image.
    const QSize size(int(std::lround(shown.width() * 2.5)), int(std::lround(shown.height() * 2.5)));
    if (picture.isNull() || size.isEmpty()) return {};
    QImage drawing(size, QImage::Format_RGB32);
    // The white fill shows wherever the picture is transparent, since RGB32 keeps no alpha.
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
        // cancelWriting drops the temporary file; only commit() replaces the target.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace personPhotos
