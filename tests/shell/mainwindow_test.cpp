// The main window: start-up refusals, stored state, closing, size, sound timer.

#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/sound/sound.h"
#include "platform/desktop/system.h"
#include "programfolder.h"
#include "reminders/frmTextNotice.h"
#include "reminders/modTextNotices.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"
#include "userInput.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QExposeEvent>
#include <QWindow>
#include <QScreen>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QThread>
#include <QMdiArea>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;

namespace {

const QString kDateRefusal = "Sorry, but Kinfolio will not operate at your current PC date setting.";
const QString kSecondCopy = "Sorry, but Kinfolio is already running. You can't open it a second time.";
const QString kBusy = "Please finish adding or editing your record before exiting";

MdiAlmanor* mainWindow() { return forms::ifLoaded<MdiAlmanor>(); }

class MainWindowTest : public ProgramTest {};

TEST_F(MainWindowTest, YearsOutsideNineteenHundredToTwentyFiftyAreRefused) {
    struct Case {
        int year;
        bool starts;
    };
    for (const Case c : {Case{1899, false}, Case{1900, true}, Case{2050, true}, Case{2051, false}}) {
        SCOPED_TRACE(c.year);
        dlg::clear();
        now = QDateTime(QDate(c.year, 6, 1), QTime(12, 0));
        EXPECT_EQ(startProgram(), c.starts);
        EXPECT_EQ(kinfolio::running(), c.starts);
        EXPECT_EQ(dlg::texts(), c.starts ? QStringList() : QStringList{kDateRefusal});
        kinfolio::stop();
    }
}

TEST_F(MainWindowTest, SecondCopyIsRefusedAndLeavesTheStoredStateAlone) {
    setOption("WindowState", 1);
    QLockFile other(lockPath);
    ASSERT_TRUE(other.tryLock(0));
    EXPECT_FALSE(startProgram());
    EXPECT_EQ(dlg::texts(), QStringList{kSecondCopy});
    // Above the first copy's start-up notice, which stays on top.
    EXPECT_TRUE(dlg::shown().value(0).onTop);
    EXPECT_EQ(mainWindow(), nullptr);
    EXPECT_EQ(option("WindowState").toInt(), 1);
    other.unlock();
    EXPECT_TRUE(startProgram());
}

// The lock files a kill can leave (none; empty or cut short, the kill
// coming while the lock was taken; one naming a finished process) hold no
// start back for more than a few seconds; one held by a live copy of the
// program refuses the start however old it is, and once that copy is killed
// its file is taken over.
TEST_F(MainWindowTest, ALockFileThatNamesNoLiveCopyIsTakenOver) {
    const auto age = [this](int seconds) {
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
    };
    const auto write = [&](const QByteArray& bytes, int secondsOld) {
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        age(secondsOld);
    };
    QProcess finished;
    finished.start("true");
    ASSERT_TRUE(finished.waitForFinished());
    const QByteArray finishedPid = QByteArray::number(finished.processId());
    const struct {
        const char* name;
        QByteArray bytes;  // null: no file
        int secondsOld;
    } cases[] = {{"no file", QByteArray(), 0},
                 {"an empty file", "", 60},
                 {"an empty file made just now", "", 0},
                 {"a number cut short", "4", 60},
                 {"a finished process's number only", finishedPid + "\n", 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(lockPath);
        if (!c.bytes.isNull()) write(c.bytes, c.secondsOld);
        EXPECT_TRUE(startProgram());
        EXPECT_EQ(dlg::texts(), QStringList());
        kinfolio::stop();
        EXPECT_FALSE(QFile::exists(lockPath));
        dlg::clear();
    }

    // A live copy of the program, holding its lock for a minute.
    QFile::remove(lockPath);
    QProcess running;
    running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    running.start(QStringLiteral(KINFOLIO_CLOSING_CHILD), {folder.path(), lockPath, QStringLiteral("60000")});
    qint64 owner = 0;
    QString host, application;
    for (int waited = 0; waited < 30000 && !QLockFile(lockPath).getLockInfo(&owner, &host, &application); waited += 50)
        QThread::msleep(50);
    ASSERT_EQ(owner, running.processId());
    age(60);
    EXPECT_FALSE(startProgram());
    EXPECT_EQ(dlg::texts(), QStringList{kSecondCopy});
    dlg::clear();
    running.kill();
    running.waitForFinished();
    ASSERT_TRUE(QLockFile(lockPath).getLockInfo(&owner, &host, &application)) << "the kill left no file to take over";
    EXPECT_TRUE(startProgram());
    EXPECT_EQ(dlg::texts(), QStringList());
}

// A copy refused as a second one writes nothing to the file, even started in
// another language than the running copy's: the names stay indexed in the
// running copy's order.
TEST_F(MainWindowTest, ASecondCopyInAnotherLanguageWritesNothing) {
    for (const char* last : {"Östberg", "Oakes", "Zola"}) folder.addPerson("Ann", last);
    {
        LocaleScope english("en_US");
        ASSERT_TRUE(startProgram());
        kinfolio::stop();
    }
    const QByteArray before = folder.databaseBytes();
    QLockFile other(lockPath);
    ASSERT_TRUE(other.tryLock(0));
    LocaleScope swedish("sv_SE");
    dlg::clear();
    EXPECT_FALSE(startProgram());
    EXPECT_EQ(dlg::texts(), QStringList{kSecondCopy});
    EXPECT_TRUE(folder.databaseBytes() == before);
}

TEST_F(MainWindowTest, MissingDatabaseIsNamedAndTheProgramEnds) {
    QFile::remove(folder.database());
    EXPECT_FALSE(startProgram());
    ASSERT_EQ(dlg::texts().size(), 1);
    EXPECT_TRUE(dlg::texts()[0].contains(folder.database()));
    EXPECT_FALSE(QFile::exists(folder.database()));  // no empty database made behind the user's back
    EXPECT_FALSE(kinfolio::running());
}

TEST_F(MainWindowTest, DatabaseThatCannotBeOpenedIsNamedAndLeftAsItWas) {
    const QByteArray junk(4096, 'x');
    QFile::remove(folder.database());
    QFile file(folder.database());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(junk);
    file.close();
    EXPECT_FALSE(startProgram());
    ASSERT_EQ(dlg::texts().size(), 1);
    EXPECT_TRUE(dlg::texts()[0].contains(folder.database()));
    EXPECT_FALSE(kinfolio::running());
    EXPECT_TRUE(forms::loaded().isEmpty());
    EXPECT_EQ(folder.databaseBytes(), junk);
}

TEST_F(MainWindowTest, ScreenOf640PixelsWarnsAndGoesOn) {
    platform::setScreenWidthOverride(640);
    EXPECT_TRUE(startProgram());
    EXPECT_EQ(dlg::texts(), QStringList{"Kinfolio may not function as expected at your current screen resolution of "
                                        "640 x 480 pixels. Please increase the resolution."});
    kinfolio::stop();
    dlg::clear();
    platform::setScreenWidthOverride(800);
    EXPECT_TRUE(startProgram());
    EXPECT_TRUE(dlg::texts().isEmpty());
}

TEST_F(MainWindowTest, StoredWindowStateIsRestoredAndStoredAgainOnClose) {
    setOption("WindowState", 1);
    ASSERT_TRUE(startProgram());
    EXPECT_EQ(mainWindow()->WindowState(), MdiAlmanor::Maximized);
    mainWindow()->setWindowStateVb(MdiAlmanor::Normal);
    mainWindow()->close();
    EXPECT_FALSE(kinfolio::running());
    EXPECT_EQ(option("WindowState").toInt(), 0);
    settle();

    // Closing while minimised stores nothing.
    setOption("WindowState", 1);
    ASSERT_TRUE(startProgram());
    mainWindow()->setWindowStateVb(MdiAlmanor::Minimized);
    mainWindow()->close();
    EXPECT_EQ(option("WindowState").toInt(), 1);
}

TEST_F(MainWindowTest, NullWindowStateLeavesTheDesignedState) {
    setOption("WindowState", QVariant());
    ASSERT_TRUE(startProgram());
    EXPECT_EQ(mainWindow()->WindowState(), MdiAlmanor::Normal);
}

TEST_F(MainWindowTest, CloseIsRefusedWhileThePersonEditorIsBusy) {
    ASSERT_TRUE(startProgram());
    menu("mnuPersonal")->trigger();
    auto* editor = forms::loadedByName("frmNew");
    ASSERT_NE(editor, nullptr);
    auto* add = editor->ctl<QWidget>("fraAdd");
    add->show();
    mainWindow()->close();
    EXPECT_TRUE(kinfolio::running());
    EXPECT_EQ(dlg::texts(), QStringList{kBusy});
    add->hide();
    mainWindow()->close();
    EXPECT_FALSE(kinfolio::running());
}

// The minimum and the centring hold for the whole window with its frame.
TEST(MainWindowGeometry, MinimumAndCentringCountTheFrame) {
    const QMargins frame(4, 24, 4, 4);
    const struct {
        QSize client;
        QMargins frame;
        QSize result;
    } cases[] = {
        {{500, 400}, frame, {759, 578}},    // outer 767 x 606: 11505 x 9090 twips
        {{500, 400}, {}, {767, 606}},
        {{758, 700}, frame, {759, 700}},    // outer 766 (11490 twips): too narrow
        {{759, 578}, frame, {759, 578}},    // outer 767 x 606: at the minimum
        {{900, 700}, frame, {900, 700}},
        {{900, 560}, frame, {900, 578}},    // outer 588 (8820 twips): too low
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::clientSizeAtLeastMinimum(c.client, c.frame), c.result) << c.client.width() << "x"
                                                                               << c.client.height();
    EXPECT_EQ(shell::centredFrame(QRect(0, 20, 1024, 748), QSize(767, 634)), QPoint(128, 77));
}

TEST_F(MainWindowTest, NormalWindowIsNeverSmallerThanItsMinimum) {
    ASSERT_TRUE(startProgram());
    auto* main = mainWindow();
    main->setWindowStateVb(MdiAlmanor::Normal);
    main->resize(500, 400);
    EXPECT_EQ(main->frameGeometry().width(), 767);   // 11505 twips
    EXPECT_EQ(main->frameGeometry().height(), 606);  // 9090 twips
    main->resize(900, 700);
    EXPECT_EQ(main->width(), 900);
    EXPECT_EQ(main->height(), 700);

    // Restored from minimised, at a size below the minimum.
    main->setWindowStateVb(MdiAlmanor::Minimized);
    main->resize(600, 500);
    main->setWindowStateVb(MdiAlmanor::Normal);
    EXPECT_EQ(main->frameGeometry().width(), 767);
    EXPECT_EQ(main->frameGeometry().height(), 606);
}

// The window manager frames the window only after it shows. Once framed, the
// first window is sized and centred for its whole outer size: the designed
// client area with the frame is below the minimum height, which then holds
// for the window with its frame, and the frame stands in the middle.
TEST_F(MainWindowTest, FirstWindowIsSizedAndCentredAgainOnceTheFrameArrives) {
    struct FrameGoesBack {
        ~FrameGoesBack() { platform::test::setFrameMargins(std::nullopt); }
    } frameGoesBack;
    platform::test::setFrameMargins(QMargins());  // not framed yet
    ASSERT_TRUE(startProgram());
    auto* main = mainWindow();
    ASSERT_EQ(main->WindowState(), MdiAlmanor::Normal);
    EXPECT_EQ(main->size(), QSize(768, 606)) << "unframed, the client area is the whole window";

    const QMargins frame(1, 24, 1, 1);
    platform::test::setFrameMargins(frame);
    QExposeEvent framed(QRegion(main->rect()));  // the framed window is shown
    QApplication::sendEvent(main->windowHandle(), &framed);
    const QSize outer = main->size().grownBy(frame);
    EXPECT_EQ(outer, QSize(770, 606)) << "11550 x 9090 twips";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(main->pos(), QPoint(area.x() + (area.width() - 770) / 2, area.y() + (area.height() - 606) / 2));

    // Framed once, the window keeps the place and size the user gives it.
    main->move(main->pos() + QPoint(40, 30));
    main->resize(900, 700);
    QApplication::sendEvent(main->windowHandle(), &framed);
    EXPECT_EQ(main->size(), QSize(900, 700));
}

// Started maximised, the window is framed while maximised. Restored by the
// user, it stands where a normal start puts it, at the same size, also where
// the window manager hands back the geometry it was first shown with only
// after the program has placed it.
TEST_F(MainWindowTest, RestoredAfterAMaximisedStartTheWindowIsPlacedAsANormalStartPlacesIt) {
    struct FrameGoesBack {
        ~FrameGoesBack() { platform::test::setFrameMargins(std::nullopt); }
    } frameGoesBack;
    const QMargins frame(1, 24, 1, 1);
    const auto startFramed = [&](bool maximised) {
        setOption("WindowState", maximised);
        platform::test::setFrameMargins(QMargins());  // not framed yet
        EXPECT_TRUE(startProgram());
        auto* main = mainWindow();
        platform::test::setFrameMargins(frame);
        QExposeEvent framed(QRegion(main->rect()));
        QApplication::sendEvent(main->windowHandle(), &framed);
        settle();
        return main;
    };
    // The frame's place and size, as the window system reports them.
    const auto outer = [&](const MdiAlmanor* w) { return QRect(w->pos(), w->size().grownBy(frame)); };
    const QRect normalStart = outer(startFramed(false));
    ASSERT_EQ(normalStart.size(), QSize(770, 606));
    mainWindow()->close();
    settle();

    for (const bool managerRestoresLast : {false, true}) {
        SCOPED_TRACE(managerRestoresLast ? "the window manager restores last" : "restored at once");
        auto* main = startFramed(true);
        ASSERT_EQ(main->WindowState(), MdiAlmanor::Maximized);
        const QRect firstShown = main->normalGeometry();
        ASSERT_FALSE(firstShown.isEmpty());
        main->showNormal();  // as the window manager's restore does
        settle();
        if (managerRestoresLast) {
            main->windowHandle()->setGeometry(firstShown);
            settle();
        }
        ASSERT_EQ(main->WindowState(), MdiAlmanor::Normal);
        EXPECT_EQ(outer(main), normalStart);
        main->close();
        settle();
    }
}

// Started again and again in one process, the window is framed each time as
// the first was, though the window system reports a passing frame while the
// window manager frames it: one measured against the manager's frame window
// before that is sized (1 x 1 pixels), or against a container over the whole
// screen; or though the manager hands back the unframed place a moment after
// the window was placed framed. The user's place and size of the run before
// come back in none.
TEST_F(MainWindowTest, EveryStartInOneProcessPlacesTheWindowAsTheFirstDid) {
    struct FrameGoesBack {
        ~FrameGoesBack() { platform::test::setFrameMargins(std::nullopt); }
    } frameGoesBack;
    const QMargins frame(1, 24, 1, 1);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    enum Passing { None, UnsizedFrameWindow, ScreenContainer, LateUnframedPlace };
    const auto reportFrame = [](MdiAlmanor* main, QMargins reported) {
        platform::test::setFrameMargins(reported);
        QExposeEvent exposed(QRegion(main->rect()));
        QApplication::sendEvent(main->windowHandle(), &exposed);
        settle();
    };
    const auto startFramed = [&](Passing passing) {
        setOption("WindowState", false);
        platform::test::setFrameMargins(QMargins());  // not framed yet
        EXPECT_TRUE(startProgram());
        auto* main = mainWindow();
        const QRect client = main->geometry();
        if (passing == UnsizedFrameWindow)
            reportFrame(main, QMargins(0, 0, 1 - client.width(), 1 - client.height()));
        if (passing == ScreenContainer)
            reportFrame(main, QMargins(client.left() - screen.left(), client.top() - screen.top(),
                                       screen.right() - client.right(), screen.bottom() - client.bottom()));
        reportFrame(main, frame);
        if (passing == LateUnframedPlace) {
            main->windowHandle()->setGeometry(QRect(client.topLeft(), main->size()));
            settle();
        }
        return main;
    };
    const auto outer = [&](const MdiAlmanor* w) { return QRect(w->pos(), w->size().grownBy(frame)); };
    const auto useAndClose = [&](MdiAlmanor* main) {
        main->move(main->pos() + QPoint(35, 20));
        main->resize(main->size() + QSize(120, 90));
        settle();
        main->close();
        settle();
    };

    MdiAlmanor* main = startFramed(None);
    const QRect first = outer(main);
    ASSERT_EQ(first.size(), QSize(770, 606));
    useAndClose(main);
    for (int round = 0; round < 12; ++round) {
        const Passing passing = Passing(round % 4);
        SCOPED_TRACE(round);
        main = startFramed(passing);
        ASSERT_EQ(main->WindowState(), MdiAlmanor::Normal);
        EXPECT_EQ(outer(main), first);
        useAndClose(main);
    }
}

// Started minimised under a start-up notice, the window comes back from
// "View Kinfolio" no smaller than its minimum.
TEST_F(MainWindowTest, RestoredFromTheStartUpNoticeTheWindowKeepsItsMinimum) {
    folder.addPerson("Ann", "Doe", {{"BirthMonth", "December"}, {"BirthDate", 14}});
    folder.open()->exec("UPDATE Options SET BirthAudio = 1, BirthOnce = 0, BirthMany = 1, BirthLength = 0, "
                        "WindowState = 0, TextMessage = 1, ReminderOnStart = 1");
    ASSERT_TRUE(startProgram());
    ASSERT_EQ(mainWindow()->WindowState(), MdiAlmanor::Minimized);
    auto& notice = frmTextNotice();
    ASSERT_TRUE(notice.isShown());
    userInput::click(notice.ctl<platform::Label>("lblOptions", 0));
    auto* main = mainWindow();
    ASSERT_EQ(main->WindowState(), MdiAlmanor::Normal);
    EXPECT_GE(main->frameGeometry().width(), 767);
    EXPECT_GE(main->frameGeometry().height(), 606);
}

TEST_F(MainWindowTest, UnhandledErrorInACommandIsReportedAndTheProgramGoesOn) {
    ASSERT_TRUE(startProgram());
    folder.open()->exec("DROP TABLE Options");
    menu("mnuTheme(2)")->trigger();
    EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});
    EXPECT_TRUE(kinfolio::running());
    menu("mnuPersonal")->trigger();
    EXPECT_TRUE(forms::isLoaded("frmNew"));
}

TEST_F(MainWindowTest, SoundTimerPlaysQueuedClipsOneAfterAnother) {
    ASSERT_TRUE(startProgram());
    auto* main = mainWindow();
    const QString a = folder.file("notices/hapbirth.wav"), b = folder.file("notices/wmfade2.wav");
    modTextNotices::soundQueue() = QStringList{a, b};
    gSoundIndex = 0;
    modTextNotices::PlayNextNotice();
    EXPECT_TRUE(main->tmrTimer->enabled());
    EXPECT_TRUE(frmTextNotice().ctl<platform::Image>("imgNote", 0)->isVisibleTo(&frmTextNotice()));

    main->tmrTimer->fire();  // still playing: nothing happens
    EXPECT_EQ(sound->commands().count("play mp3"), 1);

    sound->finish();
    main->tmrTimer->fire();  // first clip done: the second starts
    EXPECT_EQ(sound->commands().count("play mp3"), 2);
    EXPECT_TRUE(sound->commands().contains("open \"" + b + "\" alias mp3"));

    sound->finish();
    main->tmrTimer->fire();  // the queue is done: timer stops and rewinds
    EXPECT_FALSE(main->tmrTimer->enabled());
    EXPECT_EQ(gSoundIndex, 0);
    EXPECT_EQ(sound->commands().last(), "close mp3");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(frmTextNotice().ctl<platform::Image>("imgNote", i)->isVisibleTo(&frmTextNotice()));
}

TEST_F(MainWindowTest, SoundQueueNeverBringsAClosedMainWindowBack) {
    ASSERT_TRUE(startProgram());
    mainWindow()->close();
    ASSERT_FALSE(kinfolio::running());
    settle();
    const int sent = int(sound->commands().size());
    modTextNotices::soundQueue() = QStringList{"a.wav"};
    gSoundIndex = 0;
    modTextNotices::PlayNextNotice();
    EXPECT_TRUE(forms::loaded().isEmpty());
    EXPECT_EQ(sound->commands().size(), sent);
}

}  // namespace
