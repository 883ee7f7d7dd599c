#include "personPhotos.h"

#include "shared/program.h"

#include <QImageReader>
#include <QSaveFile>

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
    if (!kPictureFormats.contains(reader.format())) return {};
    return reader.read();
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

}  // namespace personPhotos
