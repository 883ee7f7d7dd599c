// Every page with control arrays opened and closed again and again at random
// moments: events run or not between the steps, a step that still holds a
// closed page (a late Show or Hide) comes before or after its deletion, and
// the next opening may come while the last one is still being deleted. The
// seed is printed; KINFOLIO_SEED replays a run.

#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "programfolder.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"
#include "userInput.h"

#include <QAction>
#include <QCheckBox>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;

namespace {

class PagesOpenCloseTest : public ProgramTest {};

TEST_F(PagesOpenCloseTest, EveryPageWithControlArraysOpensAndClosesAtRandomMoments) {
    for (const char* last : {"Adams", "Baker"}) folder.addPerson("Ann", last);
    ASSERT_TRUE(startProgram());
    const quint32 seed = qEnvironmentVariableIsSet("KINFOLIO_SEED") ? quint32(qEnvironmentVariableIntValue("KINFOLIO_SEED"))
                                                                    : QRandomGenerator::global()->generate();
    std::printf("KINFOLIO_SEED=%u\n", seed);
    std::fflush(stdout);
    RecordProperty("seed", std::to_string(seed));
    QRandomGenerator random(seed);
    const auto now = [&] {
        switch (random.bounded(4)) {
        case 0:
            break;
        case 1:
            QCoreApplication::processEvents();
            break;
        case 2:
            QTest::qWait(int(random.bounded(3)));
            break;
        default:
            settle();
        }
    };
    const auto intro = [](int option) {
        return [option] { clickLabel(frmIntro().ctl<platform::Label>("lblOptions", option)); };
    };
    const auto command = [this](const char* name) { return [this, name] { menu(name)->trigger(); }; };
    const struct {
        const char* name;
        std::function<void()> open;
        bool modal;
    } pages[] = {
        {"frmAlmanor", intro(0), false},       {"frmSpecial", intro(1), false},
        {"frmCharts", intro(2), false},        {"frmReminders", intro(3), false},
        {"frmNew", command("mnuPersonal"), false}, {"frmAnn", command("mnuAnn"), false},
        {"frmNotice", command("mnuSetReminders"), true}, {"frmAbout", command("mnuAbout"), true},
        {"frmAutoStart", command("mnuAutostart"), true},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        QPointer<QWidget> closed;
        platform::Window* closedWindow = nullptr;
        for (int round = 0; round < 200; ++round) {
            dlg::clear();
            const auto closeIt = [&] {
                platform::Window* w = forms::loadedByName(page.name);
                ASSERT_NE(w, nullptr) << "round " << round;
                if (!page.modal) now();
                // A hover over the page's arrays, then its close.
                for (QObject* c : w->controls())
                    if (auto* label = qobject_cast<platform::Label*>(c); label && random.bounded(8) == 0)
                        moveMouseOver(label);
                now();
                closed = w->widget();
                closedWindow = w;
                w->widget()->close();
                EXPECT_FALSE(forms::isLoaded(page.name)) << "round " << round;
                if (!page.modal) frmIntro().Show();  // as the page's way back to the main page does
                now();
                // A step that still holds the closed page.
                if (closed && random.bounded(2)) (random.bounded(2) ? closedWindow->Show() : closedWindow->Hide());
            };
            if (page.modal) QTimer::singleShot(int(random.bounded(3)), closeIt);
            page.open();
            if (!page.modal) closeIt();
            now();
            for (platform::Window* w : forms::loaded())
                ASSERT_FALSE(closed && w == closedWindow) << "a closed page is loaded again, round " << round;
            if (::testing::Test::HasFailure()) return;
        }
        settle();
        frmIntro().Show();
    }
}

}  // namespace
