#pragma once
// A person's photo file, PeoplePics/<PeopleID>.bmp in the program folder.

#include <QImage>
#include <QPixmap>
#include <QString>

class QIODevice;
class QImageReader;

namespace personPhotos {

QString photoPath(qint64 peopleId);
// A couple's photo file, AnnPics/<AnnID>.bmp.
QString couplePhotoPath(qint64 annId);

// The picture in a file, whatever its name says: BMP, JPEG, PNG or GIF. One
// larger than the image reader's memory limit is read scaled down to fit it
// where its format allows. A null image when the file is missing, is no
// regular file (a fifo or a device is not read: platform::openUserFile) or
// holds no picture that can be read; tooLarge then tells whether its size
// was the cause.
QImage readPicture(const QString& path, bool* tooLarge = nullptr);
// Reads the picture of a file beside the window's thread, for the next
// readPicture of that file there (the first person a page shows once its
// list is read): that read takes it, while the file is as it was when read
// ahead. Only the last picture read ahead is kept.
void readPictureAhead(const QString& path);
// The same, from a device open for reading.
QImage readPicture(QIODevice* device, bool* tooLarge = nullptr);

// A photo as it is kept: the picture drawn at 2.5 times the size at which it
// is shown. A null image when there is nothing to draw.
QImage keptDrawing(const QPixmap& picture, QSize shown);

// Writes the picture as a bitmap through a temporary file that is then
// renamed over the old one, so a failed write leaves the old file whole.
// An RGB32 picture gives the same bytes as QImage::save() as "BMP".
bool writeBitmap(const QString& path, const QImage& picture);
// Bitmap bytes already made (a card's picture as the book keeps it),
// written as writeBitmap writes: through a file renamed over the old one.
bool writeBitmapBytes(const QString& path, const QByteArray& bitmap);
// The same bitmap written straight to a new file, its way to the disk begun:
// for many photos at once (an import), each on the thread that made it;
// flushPhotoFolder() then makes sure of them all before what names them is
// committed.
bool writeNewBitmap(const QString& path, const QImage& picture);
// Flushes the photo folder to the disk: the files written in it and their
// names.
bool flushPhotoFolder();

}  // namespace personPhotos
