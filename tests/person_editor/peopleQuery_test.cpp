// The person editor's browse set over the data layer, and its photo files.

#include "person_editor/peopleQuery.h"
#include "shared/personPhotos.h"
#include "platform/data/database.h"
#include "nameSorts.h"
#include "programfolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

namespace {

// Each test gets a new temporary program folder and a database opened on it. `db` is initialised
// from `folder`, so `folder` must stay declared first: members are built in declaration order.
class BrowseSetTest : public ::testing::Test {
protected:
    // Adds one person with gender Male and returns the new PeopleID. Passing a null QVariant for
    // `first` stores a NULL FirstName.
    qint64 add(const QVariant& first, const QVariant& last) {
        db->exec("INSERT INTO People (FirstName, LastName, Gender) VALUES (?, ?, 'Male')", {first, last});
        return db->lastInsertId();
    }
    // Moves the cursor from the first row to EOF, collecting FullName. The recordset is left at
    // EOF afterwards, so a caller must MoveFirst before reading a row.
    QStringList fullNames(platform::Recordset& rs) {
        QStringList out;
        for (rs.MoveFirst(); !rs.atEOF(); rs.MoveNext()) out << rs.text("FullName");
        return out;
    }

    // The browse set in the order of the list it is opened over.
    static platform::RecordsetDef browseSetInNameOrder() {
        // Replaces the browse set's own order with kLastNameSort, the order the name list is
        // sorted in.
        platform::RecordsetDef def = personEditor::browseSet();
        def.orderBy = kLastNameSort;
        return def;
    }

    TempProgramFolder folder;
    std::unique_ptr<platform::Database> db = folder.open();
};

// The expected order holds only if the last name is run straight into the first name and case is
// folded: smit < smithanna < smithebob < smithzoe. With the comma kept, "smith, zoe" would come
// before "smithe".
TEST_F(BrowseSetTest, OrdersByLastNameRunIntoFirstNameWithoutRegardToCase) {
    add("Zoe", "Smith");
    add("bob", "smithe");
    add("Anna", "SMITH");
    add(QVariant(), "Smit");  // no first name: FullName ends in ", "
    auto rs = platform::Recordset::query(*db, browseSetInNameOrder());
    EXPECT_EQ(fullNames(*rs), (QStringList{"Smit, ", "SMITH, Anna", "smithe, bob", "Smith, Zoe"}));
    // The quick-fill list must give the same names in the same order as the browse set. The loop
    // reads its rows by index up to size().
    const auto entries = personEditor::quickFillEntries(*db);
    QStringList names;
    for (std::size_t r = 0; r < entries.size(); ++r) names << entries.text(r);
    EXPECT_EQ(names, fullNames(*rs));
}

// Rows added or edited through the open recordset stay where they are until a requery sorts them
// again.
TEST_F(BrowseSetTest, AddedRowsGoToTheEndAndEditedRowsKeepTheirPlace) {
    add("B", "Baker");
    add("C", "Cole");
    auto rs = platform::Recordset::query(*db, browseSetInNameOrder());
    rs->AddNew();
    rs->setField("FirstName", "A");
    rs->setField("LastName", "Adams");
    rs->Update();
    rs->MoveFirst();
    rs->Edit();
    rs->setField("LastName", "Zed");
    rs->Update();
    // Adams was added last and stays at the end; Baker, now Zed, keeps the first place.
    // RecordCount includes the added row.
    EXPECT_EQ(fullNames(*rs), (QStringList{"Zed, B", "Cole, C", "Adams, A"}));
    EXPECT_EQ(rs->RecordCount(), 3);
    // The requery reads the rows again in kLastNameSort order: Adams, Cole, Zed.
    rs->requery();
    EXPECT_EQ(fullNames(*rs), (QStringList{"Adams, A", "Cole, C", "Zed, B"}));
}

// CompleteAnn joins three parts with single spaces, so all-NULL parts give two spaces. After the
// UPDATE, a plain MoveFirst with no requery shows the new values, with the unset middle part still
// empty.
TEST_F(BrowseSetTest, CompleteAnnJoinsTheAnniversaryPartsReadingNullAsEmpty) {
    const qint64 id = add("A", "Adams");
    auto rs = platform::Recordset::query(*db, browseSetInNameOrder());
    rs->MoveFirst();
    EXPECT_EQ(rs->text("CompleteAnn"), "  ");
    db->exec("UPDATE People SET AnnMonth = 'May', AnnYear = '1999' WHERE PeopleID = ?", {id});
    rs->MoveFirst();
    EXPECT_EQ(rs->text("CompleteAnn"), "May  1999");
}

// The quick-fill values are seven strings for one PeopleID, NULL read as "": Street first and
// Phone sixth here. An id with no row gives an empty optional, not a list of blanks.
TEST_F(BrowseSetTest, QuickFillValuesReadNullAsEmpty) {
    const qint64 id = add("A", "Adams");
    db->exec("UPDATE People SET Street = '1 Main St', Phone = '555' WHERE PeopleID = ?", {id});
    EXPECT_EQ(personEditor::quickFillValues(*db, id), (QStringList{"1 Main St", "", "", "", "", "555", ""}));
    EXPECT_FALSE(personEditor::quickFillValues(*db, id + 1).has_value());
}

// The counter has a leading space and says "people" even for a count of one.
TEST(RecordCounter, ReadsPositionOfCountPeople) {
    EXPECT_EQ(personEditor::recordCounter(7, 40), " 7 of 40 people");
    EXPECT_EQ(personEditor::recordCounter(1, 1), " 1 of 1 people");
    EXPECT_EQ(personEditor::recordCounter(0, 0), " 0 of 0 people");
}

// Each file is named .bmp but saved as BMP, JPEG or PNG, so a read that went by the file extension
// would fail two of the three cases.
TEST(PhotoFiles, PicturesAreReadByTheirContentWhateverTheirName) {
    QTemporaryDir dir;
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::blue);
    for (const char* format : {"BMP", "JPEG", "PNG"}) {
        SCOPED_TRACE(format);
        const QString path = dir.filePath(QStringLiteral("%1.bmp").arg(format));
        ASSERT_TRUE(img.save(path, format));
        EXPECT_EQ(personPhotos::readPicture(path).size(), QSize(8, 6));
    }
    // Text saved under a picture name and a file that does not exist both read as a null image.
    QFile text(dir.filePath("text.bmp"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_TRUE(personPhotos::readPicture(text.fileName()).isNull());
    EXPECT_TRUE(personPhotos::readPicture(dir.filePath("missing.bmp")).isNull());
}

// The second write replaces a file that already exists. The listing includes hidden files, so any
// temporary file left beside 17.bmp would fail the test.
TEST(PhotoFiles, BitmapReplacesTheOldFileAndLeavesNothingElse) {
    QTemporaryDir dir;
    const QString path = dir.filePath("17.bmp");
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(personPhotos::writeBitmap(path, small));
    QImage large(10, 5, QImage::Format_RGB32);
    large.fill(Qt::green);
    ASSERT_TRUE(personPhotos::writeBitmap(path, large));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "bmp");
    EXPECT_EQ(reader.size(), QSize(10, 5));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"17.bmp"});

    // A write that cannot be made leaves the stored file as it was.
    EXPECT_FALSE(personPhotos::writeBitmap(path, QImage()));
    // The parent folders do not exist, so the write cannot be made.
    EXPECT_FALSE(personPhotos::writeBitmap(dir.filePath("no/such/folder/17.bmp"), large));
    EXPECT_EQ(QImageReader(path).size(), QSize(10, 5));
}

// A photo is written as the image writer writes a bitmap, byte for byte:
// rows padded to four bytes or not, the picture's resolution in the header,
// a picture not in RGB32 (through the image writer itself), a write replacing
// a file and a new file alike.
TEST(PhotoFiles, ABitmapHoldsTheBytesTheImageWriterWrites) {
    // Each case is written twice: once over 1.bmp, which exists from the second case on, and once
    // with writeNewBitmap to 2.bmp, which is removed first. Both results are compared with what
    // QImage::save writes to memory.
    QTemporaryDir dir;
    struct Case {
        int width, height;
        QImage::Format format;
        int dotsPerMeter;  // 0: as the picture is made
    };
    // The cases vary the width (odd widths and multiples of four), the height, the pixel format
    // and the dots per meter stored in the header.
    const Case cases[] = {{1, 1, QImage::Format_RGB32, 0},     {3, 2, QImage::Format_RGB32, 0},
                          {4, 5, QImage::Format_RGB32, 2835},  {5, 3, QImage::Format_RGB32, 3779},
                          {480, 640, QImage::Format_RGB32, 0}, {7, 900, QImage::Format_RGB32, 0},
                          {6, 4, QImage::Format_ARGB32, 0},    {5, 5, QImage::Format_Indexed8, 0}};
    // A fixed seed gives the same pixels on every run. The quint32 arithmetic wraps modulo 2^32,
    // which is defined for unsigned values.
    quint32 seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2, format %3").arg(c.width).arg(c.height).arg(c.format).toStdString());
        QImage picture(c.width, c.height, c.format);
        // seed >> 31 is 0 or 1, an index into this two-entry colour table.
        if (c.format == QImage::Format_Indexed8) picture.setColorTable({qRgb(1, 2, 3), qRgb(250, 128, 7)});
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Only ARGB32 gets a varying alpha; the other formats use 255, so no transparency
                // is involved.
                seed = seed * 1103515245 + 12345;
                if (c.format == QImage::Format_Indexed8)
                    picture.setPixel(x, y, seed >> 31);
                else
                    picture.setPixel(x, y, qRgba(seed >> 8, seed >> 16, seed >> 24, c.format == QImage::Format_ARGB32 ? seed : 255));
            }
        // Y is set one higher than X, so a header that swapped or repeated the two values would
        // not match.
        if (c.dotsPerMeter) {
            picture.setDotsPerMeterX(c.dotsPerMeter);
            picture.setDotsPerMeterY(c.dotsPerMeter + 1);
        }
        QByteArray expected;
        QBuffer buffer(&expected);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(picture.save(&buffer, "BMP"));
        // Reads a missing file as an empty array, which then fails the comparison instead of
        // aborting the test.
        auto bytesOf = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QString replaced = dir.filePath("1.bmp"), made = dir.filePath("2.bmp");
        ASSERT_TRUE(personPhotos::writeBitmap(replaced, picture));
        EXPECT_EQ(bytesOf(replaced), expected);
        QFile::remove(made);
        ASSERT_TRUE(personPhotos::writeNewBitmap(made, picture));
        EXPECT_EQ(bytesOf(made), expected);
    }
}

// The stored file's bytes are kept from before the failing write, so the check after it is exact.
TEST(PhotoFiles, AWriteThatFailsPartWayKeepsTheOldFileByteForByte) {
    QTemporaryDir dir;
    const QString path = dir.filePath("17.bmp");
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(personPhotos::writeBitmap(path, small));
    QFile stored(path);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    stored.close();

    QImage large(200, 200, QImage::Format_RGB32);  // about 120 KB as a bitmap
    large.fill(Qt::green);
    {
        // The limit lives only inside the braces, so the later read of the file is not restricted.
        // 16 × 1024 = 16384 bytes is far below the bitmap's size.
        FileSizeLimit limit(16 * 1024);
        EXPECT_FALSE(personPhotos::writeBitmap(path, large));
    }
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), before);
    // No temporary or partial file may be left beside the stored one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"17.bmp"});
}

// Beyond the image reader's memory limit a picture is read scaled down where
// its format allows (JPEG, PNG), and is otherwise reported as too large, not
// as no picture (BMP).
TEST(PhotoFiles, APictureBeyondTheReadersMemoryLimitIsScaledOrTooLarge) {
    // At 1 MB, a 1200×900 RGB32 picture (1200 × 900 × 4 = 4,320,000 bytes) is over the limit. The
    // scaled result must fit within 1,048,576 bytes at 4 bytes a pixel and keep the 4:3 shape
    // within 0.05.
    QTemporaryDir dir;
    QImage img(1200, 900, QImage::Format_RGB32);  // 4.3 MB in memory
    img.fill(Qt::blue);
    const int previous = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);  // MB
    for (const char* format : {"JPEG", "PNG"}) {
        SCOPED_TRACE(format);
        const QString path = dir.filePath(format);
        ASSERT_TRUE(img.save(path, format));
        // The flag starts true, so the test shows that readPicture clears it.
        bool tooLarge = true;
        const QImage scaled = personPhotos::readPicture(path, &tooLarge);
        EXPECT_FALSE(tooLarge);
        ASSERT_FALSE(scaled.isNull());
        EXPECT_LE(qint64(scaled.width()) * scaled.height() * 4, 1024 * 1024);
        EXPECT_NEAR(double(scaled.width()) / scaled.height(), 4.0 / 3.0, 0.05);
    }
    const QString bmp = dir.filePath("BMP");
    ASSERT_TRUE(img.save(bmp, "BMP"));
    // Here the flag starts false, so the test shows that readPicture sets it for the BMP.
    bool tooLarge = false;
    EXPECT_TRUE(personPhotos::readPicture(bmp, &tooLarge).isNull());
    EXPECT_TRUE(tooLarge);

    QFile junk(dir.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    // `tooLarge` is still true from the BMP read. Expecting false shows that a file which is no
    // picture resets the flag.
    EXPECT_TRUE(personPhotos::readPicture(junk.fileName(), &tooLarge).isNull());
    EXPECT_FALSE(tooLarge);
    // Restores the allocation limit so later tests read at the normal limit.
    QImageReader::setAllocationLimit(previous);
}

}  // namespace
