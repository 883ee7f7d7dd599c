// Couple photos: chosen, replaced and deleted on the page, written to
// AnnPics/<AnnID>.bmp only when the couple is saved, and brought back when a
// choice is cancelled or is no picture.

#include "annTest.h"

namespace {

class AnnPhotoTest : public AnnTest {
protected:
    void choosePicture(const QString& path) {
        dlg::answerFile(path);
        press("cmdAddPic");
    }
    QByteArray bytes(qint64 annId) {
        QFile f(photoPath(annId));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(AnnPhotoTest, PhotoChosenForANewCoupleIsWrittenAsABitmapWhenSaved) {
    woman("Mary", "Jones");
    man("John", "Jones");
    const QString jpeg = pictureFile("wedding.jpg", Qt::red, "JPEG");
    openPage();
    click("lstPartner1", "Jones, Mary");
    click("lstPartner2", "Jones, John");
    const TemporaryPicturesFolder pictures;
    choosePicture(jpeg);
    // The picker opens in the user's Pictures folder and offers images
    // first, then every file.
    ASSERT_FALSE(dlg::shown().isEmpty());
    EXPECT_EQ(dlg::shown().last().kind, "open");
    EXPECT_EQ(dlg::shown().last().directory, pictures.path());
    EXPECT_EQ(dlg::shown().last().filter, "Images (*.bmp *.jpg *.jpeg *.png *.gif);;All files (*)");
    EXPECT_TRUE(photo()->hasPicture());
    EXPECT_TRUE(QDir(folder.file("AnnPics")).isEmpty());  // nothing written before the save
    option(0);
    const qint64 annId = couples()[0][0].toLongLong();
    EXPECT_EQ(fileFormat(annId), "BM");
    const QImage stored(photoPath(annId));
    EXPECT_EQ(stored.size(), photo()->size() * 2.5);
    EXPECT_GT(fileColour(annId).red(), 200);
    EXPECT_TRUE(QDir(folder.file("AnnPics")).entryList(QDir::Files) == QStringList{QString("%1.bmp").arg(annId)});
}

TEST_F(AnnPhotoTest, ReplacedPhotoIsWrittenAndAnUnchangedOneIsLeftAlone) {
    const qint64 jones = marry(woman("Mary", "Jones"), man("John", "Jones"));
    givePhoto(jones, Qt::green, "PNG");  // a file the program did not write
    const QByteArray original = bytes(jones);
    openPage();
    click("lstPartner1", "Jones, Mary");
    EXPECT_EQ(shownColour(), QColor(Qt::green));
    setDate("May", "", "");
    option(0);
    EXPECT_EQ(bytes(jones), original);

    // The photo buttons wait for a partner to be chosen again.
    EXPECT_FALSE(enabled("cmdAddPic"));
    option(3);
    click("lstPartner2", "Jones, John");
    choosePicture(pictureFile("new.png", Qt::blue, "PNG"));
    option(0);
    EXPECT_EQ(fileFormat(jones), "BM");
    EXPECT_EQ(fileColour(jones), QColor(Qt::blue));
}

TEST_F(AnnPhotoTest, DeletedPhotoGoesOnlyWithTheUpdate) {
    const qint64 jones = marry(woman("Mary", "Jones"), man("John", "Jones"));
    givePhoto(jones, Qt::green);
    openPage();
    click("lstPartner1", "Jones, Mary");
    press("cmdDeletePic");
    EXPECT_FALSE(photo()->hasPicture());
    // Left without an Update: the file stays and shows again.
    option(1);
    EXPECT_TRUE(QFile::exists(photoPath(jones)));
    openPage();
    click("lstPartner1", "Jones, Mary");
    EXPECT_EQ(shownColour(), QColor(Qt::green));

    press("cmdDeletePic");
    option(0);
    EXPECT_FALSE(QFile::exists(photoPath(jones)));
    EXPECT_EQ(couples().size(), 1);

    // Deleted, then a new one chosen: the new photo under the same name.
    option(3);
    click("lstPartner2", "Jones, John");
    press("cmdDeletePic");
    choosePicture(pictureFile("new.bmp", Qt::blue, "BMP"));
    option(0);
    EXPECT_EQ(fileColour(jones), QColor(Qt::blue));
}

// Cancelling the file choice, or choosing a file that is no picture, brings
// back the photo of the couple on show, whatever row comes first in Ann.
TEST_F(AnnPhotoTest, CancelledOrInvalidChoiceBringsBackThisCouplesPhoto) {
    const qint64 first = marry(woman("Ann", "Able"), man("Abe", "Able"));
    const qint64 jones = marry(woman("Mary", "Jones"), man("John", "Jones"));
    givePhoto(first, Qt::red);
    givePhoto(jones, Qt::green);
    QFile text(folder.file("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    woman("Una", "Single");
    openPage();
    click("lstPartner1", "Jones, Mary");
    choosePicture(pictureFile("new.bmp", Qt::blue, "BMP"));
    EXPECT_EQ(shownColour(), QColor(Qt::blue));
    dlg::answerFile(std::nullopt);
    press("cmdAddPic");
    EXPECT_EQ(shownColour(), QColor(Qt::green));

    choosePicture(folder.file("notes.txt"));
    EXPECT_EQ(dlg::texts(), QStringList{"Sorry, that is not a valid image format"});
    EXPECT_EQ(shownColour(), QColor(Qt::green));
    EXPECT_TRUE(photo()->isVisibleTo(&page()));

    // The next Update keeps this couple's own photo, untouched.
    const QByteArray before = bytes(jones);
    option(0);
    EXPECT_EQ(bytes(jones), before);
    EXPECT_EQ(fileColour(first), QColor(Qt::red));

    // A person in no couple: the frame stays empty after a cancel.
    click("lstPartner1", "Single, Una");
    dlg::answerFile(std::nullopt);
    press("cmdAddPic");
    EXPECT_FALSE(photo()->hasPicture());
}

// A re-paired couple keeps the photo on show, never another couple's:
// here none is shown, as Carl is in no couple, so the file goes.
TEST_F(AnnPhotoTest, RepairedCoupleTakesThePhotoOnShow) {
    const qint64 mary = woman("Mary", "Jones");
    const qint64 jones = marry(mary, man("John", "Jones"));
    man("Carl", "Cole");
    givePhoto(jones, Qt::green);
    openPage();
    click("lstPartner2", "Cole, Carl");
    click("lstPartner1", "Jones, Mary");  // brings John and the photo
    list("lstPartner2")->setCurrentIndex(list("lstPartner2")->model()->index(items("lstPartner2").indexOf("Cole, Carl"), 0));
    EXPECT_FALSE(photo()->hasPicture());  // Carl is in no couple
    option(0);
    EXPECT_EQ(couples()[0][0].toLongLong(), jones);
    EXPECT_EQ(couples()[0][4], "Carl");
    EXPECT_FALSE(QFile::exists(photoPath(jones)));
}

// A photo that cannot be written leaves the saved couple and says so.
TEST_F(AnnPhotoTest, PhotoThatCannotBeWrittenIsReported) {
    woman("Mary", "Jones");
    man("John", "Jones");
    openPage();
    click("lstPartner1", "Jones, Mary");
    click("lstPartner2", "Jones, John");
    choosePicture(pictureFile("new.bmp", Qt::blue, "BMP"));
    ASSERT_TRUE(QDir(folder.file("AnnPics")).removeRecursively());
    option(0);
    EXPECT_EQ(dlg::texts(),
              QStringList{"The couple is saved, but its photo could not be saved."});
    EXPECT_EQ(couples().size(), 1);
    EXPECT_TRUE(doneShown());
}

}  // namespace
