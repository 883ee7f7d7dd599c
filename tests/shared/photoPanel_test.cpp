// The photo box that the person editor and the anniversary editor share:
// each page treats a chosen file the same way.

#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "programfolder.h"
#include "userInput.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPushButton>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;

namespace {

struct Editor {
    const char* page;
    const char* menu;
    // Makes the photo buttons usable on the open page: an edit begun, or a
    // wife chosen.
    void (*ready)(platform::Form& page);
};

void PrintTo(const Editor& editor, std::ostream* os) { *os << editor.page; }

void startEditing(platform::Form& page) { userInput::click(page.ctl<platform::Label>("lblOptions", 7)); }

void chooseWife(platform::Form& page) {
    auto* wives = page.ctl<QAbstractItemView>("lstPartner1");
    ASSERT_EQ(wives->model()->rowCount(), 1);
    userInput::clickRow(wives, wives->model()->index(0, 0));
}

const Editor kEditors[] = {
    {"frmNew", "mnuPersonal", startEditing},
    {"frmAnn", "mnuAnn", chooseWife},
};

class PhotoPanelTest : public ProgramTest, public ::testing::WithParamInterface<Editor> {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        const qint64 wife = folder.addPerson("Mary", "Jones", {{"Gender", "Female"}});
        const qint64 husband = folder.addPerson("Zak", "Zeller", {{"Gender", "Male"}});
        auto db = folder.open();
        db->exec("INSERT INTO Ann (Spouse1ID, Spouse1First, Spouse2ID, Spouse2First) VALUES (?, 'Mary', ?, 'Zak')",
                 {wife, husband});
        // The page's record on show has a red photo of its own.
        QDir(folder.path()).mkpath("PeoplePics");
        givePicture(QStringLiteral("PeoplePics/%1.bmp").arg(wife), {40, 20}, "BMP");
        givePicture(QStringLiteral("AnnPics/%1.bmp").arg(db->lastInsertId()), {40, 20}, "BMP");
    }
    void TearDown() override {
        QImageReader::setAllocationLimit(m_limit);
        ProgramTest::TearDown();
    }

    platform::Form& openPage() {
        EXPECT_TRUE(startProgram());
        menu(GetParam().menu)->trigger();
        auto* page = dynamic_cast<platform::Form*>(forms::loadedByName(GetParam().page));
        EXPECT_NE(page, nullptr);
        GetParam().ready(*page);
        return *page;
    }
    QString givePicture(const QString& name, QSize size, const char* format, QColor colour = Qt::red) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        EXPECT_TRUE(img.save(folder.file(name), format));
        return folder.file(name);
    }
    void choose(platform::Form& page, const QString& path) {
        dlg::clear();
        dlg::answerFile(path);
        userInput::click(page.ctl<QPushButton>("cmdAddPic"));
    }
    // The colour in the middle of the shown photo; invalid when none shows.
    static QColor shown(platform::Form& page) {
        const auto* photo = page.ctl<platform::Image>("imgPerson");
        if (!photo->hasPicture() || !photo->isVisibleTo(&page)) return {};
        const QImage picture = photo->picture().toImage();
        return picture.pixelColor(picture.width() / 2, picture.height() / 2);
    }

    int m_limit = QImageReader::allocationLimit();
};

// A picture larger than the reader may hold is refused by its name, and the
// stored photo comes back in place of one chosen before; one whose format
// reads scaled down is taken.
TEST_P(PhotoPanelTest, APictureTooLargeToReadIsCalledSoAndTheStoredPhotoReturns) {
    const QString blue = givePicture("blue.png", {30, 30}, "PNG", Qt::blue);
    const QString bitmap = givePicture("big.bmp", {1200, 900}, "BMP", Qt::blue);
    const QString jpeg = givePicture("big.jpg", {1200, 900}, "JPEG", Qt::blue);
    QImageReader::setAllocationLimit(1);  // MB
    platform::Form& page = openPage();
    ASSERT_EQ(shown(page), QColor(Qt::red));
    choose(page, blue);
    ASSERT_EQ(shown(page), QColor(Qt::blue));

    choose(page, bitmap);
    EXPECT_EQ(dlg::texts(), QStringList{"Sorry, that picture is too large to be read"});
    EXPECT_EQ(shown(page), QColor(Qt::red));

    choose(page, jpeg);
    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_GT(shown(page).blue(), 200);
}

INSTANTIATE_TEST_SUITE_P(BothEditors, PhotoPanelTest, ::testing::ValuesIn(kEditors),
                         [](const auto& info) { return std::string(info.param.menu); });

}  // namespace
