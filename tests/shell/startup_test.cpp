#include "platform/dialogs.h"
#include "platform/form.h"
#include "programfolder.h"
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
