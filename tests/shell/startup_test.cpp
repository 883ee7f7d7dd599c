#include <QFile>
#include "platform/dialogs.h"
#include "platform/form.h"
#include "programfolder.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"

namespace forms = platform::forms;

TEST_F(ProgramTest, StartsWithMainWindowAndMainPage) {
    ASSERT_TRUE(startProgram());
    auto* main = forms::ifLoaded<MdiAlmanor>();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->windowTitle(), "Kinfolio");
    EXPECT_TRUE(main->isVisible());
    auto* intro = forms::ifLoaded<FrmIntro>();
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(intro->isShown());
    EXPECT_TRUE(platform::dialogs::test::texts().isEmpty());
}

// A database file that is missing, is not a database or is cut short stops
// the start with one message naming it, and no empty database is made.
TEST_F(ProgramTest, ADatabaseThatCannotBeOpenedEndsTheStartNamingTheFile) {
    for (int i = 0; i < 200; ++i) folder.addPerson(QStringLiteral("Person %1").arg(i), "Lee");
    QFile whole(folder.database());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    struct Case {
        const char* what;
        QByteArray contents;  // none: no file
    };
    const Case cases[] = {
        {"missing", {}},
        {"not a database", QByteArray(8192, 'x')},
        {"cut short", bytes.left(bytes.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(folder.database());
        if (!c.contents.isEmpty()) {
            QFile file(folder.database());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.contents);
        }
        platform::dialogs::test::clear();
        EXPECT_FALSE(startProgram());
        EXPECT_FALSE(kinfolio::running());
        EXPECT_EQ(platform::dialogs::test::texts(),
                  QStringList{QStringLiteral("The database file %1 is missing or cannot be opened. Kinfolio will close.")
                                  .arg(folder.database())});
        EXPECT_EQ(QFile::exists(folder.database()), !c.contents.isEmpty());
    }
}
