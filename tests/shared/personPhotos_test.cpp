// A person's photo read ahead beside the window is shown only while its file
// is as it was read.

#include "shared/personPhotos.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

void writePicture(const QString& path, QSize size, QColor color) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    ASSERT_TRUE(picture.save(path, "BMP"));
}

TEST(PersonPhotos, APictureReadAheadIsTakenOnlyWhileItsFileIsAsItWasRead) {
    QTemporaryDir folder;
    const QString path = folder.filePath("1.bmp");
    writePicture(path, {40, 20}, Qt::red);
    std::thread([&] { personPhotos::readPictureAhead(path); }).join();
    EXPECT_EQ(personPhotos::readPicture(path).pixelColor(0, 0), QColor(Qt::red));

    // Another photo kept since (as the editor keeps one) is the one read.
    std::thread([&] { personPhotos::readPictureAhead(path); }).join();
    writePicture(path, {40, 30}, Qt::blue);
    const QImage shown = personPhotos::readPicture(path);
    EXPECT_EQ(shown.size(), QSize(40, 30));
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::blue));
}

}  // namespace
