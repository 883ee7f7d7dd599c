// Lays out the files of a program folder that the build makes: the database
// (from the schema, only when the folder has none), the program's icon,
// the hand cursor, the theme pictures and the reminder clips.
//   makeprogramfolder SCHEMA.sql FOLDER

#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include "platform/data/database.h"
#include "shared/cursorFiles.h"
#include "shell/dialogPictures.h"
#include "noticeclips.h"
#include "themepictures.h"

namespace {

// An existing database is left as it is and counts as success; a new one is built under a ".new"
// name and renamed only once creation has worked, so the real path never holds a partial file.
bool makeDatabase(const QString& schemaPath, const QString& dbPath) {
    if (QFile::exists(dbPath)) return true;
    QFile schema(schemaPath);
    if (!schema.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(schemaPath));
        return false;
    }
    const QString temp = dbPath + ".new";
    // Drops any file a failed earlier run left, so each attempt starts with no file at the
    // temporary path.
    QFile::remove(temp);
    QString error;
    bool ok = platform::createDatabase(temp, QString::fromUtf8(schema.readAll()), &error);
    if (!ok) std::fprintf(stderr, "schema: %s\n", qPrintable(error));
    // The rename only happens after a successful create; on either failure the temporary file is
    // removed and false returned.
    ok = ok && QFile::rename(temp, dbPath);
    if (!ok) QFile::remove(temp);
    return ok;
}

// The program's icon: a small open address book with a heart.
QImage drawIcon(int size) {
    // The drawing is laid out on a 32-unit grid and scaled to the size asked for: size 16 gives a
    // scale of 0.5, size 256 a scale of 8.
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(0, 80, 80), 1.2));
    p.setBrush(QColor(0, 128, 128));
    p.drawRoundedRect(QRectF(3, 4, 26, 24), 3, 3);
    p.setBrush(QColor(255, 249, 233));
    p.drawRect(QRectF(6, 6, 9.5, 20));
    p.drawRect(QRectF(16.5, 6, 9.5, 20));
    QPainterPath heart;
    heart.moveTo(21.25, 20);
    heart.cubicTo(15.5, 15.5, 18, 10.5, 21.25, 13.5);
    heart.cubicTo(24.5, 10.5, 27, 15.5, 21.25, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(209, 60, 65));
    p.drawPath(heart);
    p.setPen(QPen(QColor(120, 120, 120), 0.8));
    // Five text lines on the left page, at y = 10, 13, 16, 19 and 22.
    for (double y = 10; y < 24; y += 3) p.drawLine(QPointF(7.5, y), QPointF(14, y));
    return img;
}

// An icon file holding one 32-bit image for each size, each stored as a
// device-independent bitmap with its mask, as every icon reader takes them.
bool writeIcon(const QString& path, const QList<int>& sizes) {
    // ICO layout: a 6-byte header (reserved 0, type 1, image count), one 16-byte directory entry
    // per image, then the image data; with 7 sizes the first image starts at 6 + 16 × 7 = 118.
    QByteArray directory, images;
    QDataStream head(&directory, QIODevice::WriteOnly);
    head.setByteOrder(QDataStream::LittleEndian);
    head << quint16(0) << quint16(1) << quint16(sizes.size());
    quint32 offset = 6 + 16 * sizes.size();
    for (int size : sizes) {
        const QImage img = drawIcon(size).convertToFormat(QImage::Format_ARGB32);
        // Each mask row is padded to a whole number of 32-bit words: size 24 gives 4 bytes, size
        // 48 gives 8.
        const int maskStride = ((size + 31) / 32) * 4;
        QByteArray bitmap;
        QDataStream out(&bitmap, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        // A 40-byte BITMAPINFOHEADER whose height is doubled because the colour rows and the mask
        // rows are stacked; the image-size field for size 16 is 16·16·4 + 4·16 = 1088.
        out << quint32(40) << qint32(size) << qint32(2 * size) << quint16(1) << quint16(32) << quint32(0)
            << quint32(size * size * 4 + maskStride * size) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
        // Rows go bottom-up, and each pixel is written as blue, green, red, alpha.
        for (int y = size - 1; y >= 0; --y) {
            const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < size; ++x)
                out << quint8(qBlue(row[x])) << quint8(qGreen(row[x])) << quint8(qRed(row[x])) << quint8(qAlpha(row[x]));
        }
        // The mask: a set bit is a transparent pixel.
        for (int y = size - 1; y >= 0; --y) {
            QByteArray bits(maskStride, '\0');
            const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < size; ++x)
                if (qAlpha(row[x]) == 0) bits[x / 8] = char(bits[x / 8] | (0x80 >> (x % 8)));
            out.writeRawData(bits.constData(), bits.size());
        }
        // A width or height byte of 0 stands for 256 in an icon directory; the entry gives 1
        // plane, 32 bits, the bitmap's size and its offset.
        head << quint8(size >= 256 ? 0 : size) << quint8(size >= 256 ? 0 : size) << quint8(0) << quint8(0)
             << quint16(1) << quint16(32) << quint32(bitmap.size()) << quint32(offset);
        offset += bitmap.size();
        images += bitmap;
    }
    QFile file(path);
    // Succeeds only when the file opens and every byte of directory and images is written.
    return file.open(QIODevice::WriteOnly) && file.write(directory + images) == directory.size() + images.size();
}

}  // namespace

int main(int argc, char* argv[]) {
    // QGuiApplication is created so painting and the cursor's pixmap can work, and the offscreen
    // platform lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Exit code 2 means wrong arguments; 1 means a step failed after printing why.
    if (argc != 3) {
        std::fprintf(stderr, "usage: makeprogramfolder SCHEMA.sql FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(folder);
    // The two picture subfolders are made empty beside the database.
    for (const char* sub : {"PeoplePics", "AnnPics"}) QDir(folder).mkpath(sub);
    if (!makeDatabase(QString::fromLocal8Bit(argv[1]), folder + "/almanor2002.mdb")) return 1;
    // Seven sizes go into the one icon file, from 16 up to 256 pixels.
    if (!writeIcon(folder + "/animp.ico", {16, 24, 32, 48, 64, 128, 256})) {
        std::fprintf(stderr, "cannot write the icon\n");
        return 1;
    }
    // The same icon for the desktop's application menu (the launcher).
    if (!drawIcon(256).save(folder + "/kinfolio.png", "PNG")) {
        std::fprintf(stderr, "cannot write the launcher's icon\n");
        return 1;
    }
    // The cursor file takes the cursor's pixmap and its hot spot, so the click point stays where
    // the cursor defines it.
    const QCursor hand = shell::pointingHandCursor();
    if (!shared::writeCursorFile(folder + "/hand.cur", hand.pixmap().toImage(), hand.hotSpot())) {
        std::fprintf(stderr, "cannot write the hand cursor\n");
        return 1;
    }
    // Both writers print their own message before returning false, so main only has to exit with
    // 1.
    if (!writeThemePictures(folder + "/themes")) return 1;
    if (!writeNoticeClips(folder + "/notices")) return 1;
    return 0;
}
