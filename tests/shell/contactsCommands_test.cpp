// Database > Import contacts… and Export contacts…, and the command line,
// which runs the same code without a window.

#include "platform/data/database.h"
#include "platform/desktop/system.h"
#include "platform/widgets/dialogs.h"
#include "commandLineRun.h"
#include "programfolder.h"
#include "progressShown.h"
#include "userInput.h"
#include "shell/app.h"
#include "shell/commandLine.h"
#include "shell/contactsCommands.h"
#include "shell/mdiAlmanor.h"
#include "platform/widgets/form.h"
#include "exchange/bookIdentity.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTemporaryDir>
#include <QTextStream>

namespace test = platform::dialogs::test;
using platform::dialogs::Answer;

namespace {

QString cards(const char* name) { return QStringLiteral(KINFOLIO_TEST_CARDS "/") + QLatin1String(name); }

// A file of `count` cards, each with the line given (%1: the card's number).
QString manyCards(const QString& path, int count, const QString& line) {
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    for (int i = 0; i < count; ++i)
        out.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Last%1;First%1;;;\r\n%2\r\nEND:VCARD\r\n")
                      .arg(i)
                      .arg(QString(line).replace("%1", QString::number(i)))
                      .toUtf8());
    return path;
}

// Shows an import's or an export's progress at once, and presses its Cancel
// as soon as it is shown.
struct CancelOnceShown {
    explicit CancelOnceShown(const char* name) {
        QObject::connect(&timer, &QTimer::timeout, [this, name] {
            auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!progress || !progress->isVisible() || shown) return;
            shown = true;
            EXPECT_EQ(progress->objectName(), name);
            userInput::click(progress->findChild<QPushButton*>());
        });
        timer.start(1);
    }
    ProgressShownAtOnce shownAtOnce;
    QTimer timer;
    bool shown = false;
};

class ContactsMenuTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(startProgram());
        test::clear();
    }
    qint64 people() { return folder.open()->scalar("SELECT COUNT(*) FROM People").toLongLong(); }
    // Apple's cards and Evolution's in one file: two couples whose cards give no gender.
    QString appleAndEvolutionCards() {
        QFile both(scratch.filePath("both.vcf"));
        EXPECT_TRUE(both.open(QIODevice::WriteOnly));
        for (const char* file : {"apple30.vcf", "evolution30.vcf"}) {
            QFile in(cards(file));
            EXPECT_TRUE(in.open(QIODevice::ReadOnly));
            QByteArray text = in.readAll();
            if (text.startsWith("\xEF\xBB\xBF")) text = text.mid(3);  // the byte order mark, at the start only
            both.write(text + "\r\n");
        }
        return both.fileName();
    }
    QTemporaryDir scratch;
};

TEST_F(ContactsMenuTest, TheItemsFollowBackUpBehindASeparatorWithTheirOwnAccessKeys) {
    QMenu* database = qobject_cast<QMenu*>(menu("mnuBackup")->associatedObjects().value(0));
    ASSERT_TRUE(database);
    QStringList captions;
    for (QAction* a : database->actions()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, QStringList({"&Personal records", "&Anniversaries", "-", "&Compact database",
                                     "&Back up database", "-", "&Import contacts…", "E&xport contacts…",
                                     "Export &dates to a calendar file…", "S&ync with a server…",
                                     "&Find duplicates…"}));
}

TEST_F(ContactsMenuTest, ImportsTheChosenFileAndSaysWhatItDid) {
    test::answerFile(cards("kde30.vcf"));
    menu("mnuImportContacts")->trigger();
    ASSERT_EQ(test::texts().size(), 1);
    EXPECT_EQ(test::texts()[0], QString("Imported from %1:\n2 people added\n0 cards already in the book\n1 couple made")
                                    .arg(cards("kde30.vcf")));
    EXPECT_EQ(people(), 2);
}

TEST_F(ContactsMenuTest, AFileThatTakesNoChangeRefusesTheImportWithTheWordsOfEveryRefusedChange) {
    kinfolio::stop();
    UnwritableDatabase unwritable(folder.database(), Unwritable::File);
    ASSERT_TRUE(startProgram());
    test::clear();
    test::answerFile(cards("kde30.vcf"));
    menu("mnuImportContacts")->trigger();
    EXPECT_EQ(test::texts(), QStringList{notSavedMessage(folder.database())});
    EXPECT_EQ(people(), 0);
}

TEST_F(ContactsMenuTest, ExportsEveryoneAndSaysWhereOrWhyNot) {
    folder.addPerson("Ann", "Example");
    const QString target = scratch.filePath("all.vcf");
    test::answerFile(target);
    menu("mnuExportContacts")->trigger();
    EXPECT_EQ(test::texts(), QStringList{QString("1 person exported to %1.").arg(target)});
    EXPECT_TRUE(QFile::exists(target));
    test::clear();
    test::answerFile(scratch.filePath("none/all.vcf"));
    menu("mnuExportContacts")->trigger();
    EXPECT_EQ(test::texts(), QStringList{QString("Sorry, your contacts could not be written to %1: its folder does not exist.")
                                             .arg(scratch.filePath("none/all.vcf"))});
    test::clear();
    test::answerFile(folder.database());
    menu("mnuExportContacts")->trigger();
    EXPECT_EQ(test::texts(), QStringList{"An export cannot replace the database. Please choose another file."});
}

// On a damaged file the menu's export says so, and how many people it holds.
TEST_F(ContactsMenuTest, AnExportOfADamagedFileSaysSoAndHowManyPeopleItHolds) {
    kinfolio::stop();
    ASSERT_TRUE(folder.damageALeafOfManyPeople());
    platform::forgetNotWritten();
    ASSERT_TRUE(startProgram());
    test::clear();
    const QString target = scratch.filePath("all.vcf");
    test::answerFile(target);
    menu("mnuExportContacts")->trigger();
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const qsizetype cards = written.readAll().count("BEGIN:VCARD");
    EXPECT_GT(cards, 0);
    EXPECT_EQ(test::texts().value(test::texts().size() - 1),
              QString("The database file %1 is damaged. The export to %2 holds the %3 people that could be read.\n")
                      .arg(folder.database(), target)
                      .arg(cards) +
                  exchange::identityNotKeptText());
}

TEST_F(ContactsMenuTest, ALongImportShowsItsProgressAndItsCancelWritesNothing) {
    const QString file = manyCards(scratch.filePath("many.vcf"), 5000, "TEL;TYPE=CELL:%1");
    CancelOnceShown cancel("dlgImportProgress");
    test::answerFile(file);
    menu("mnuImportContacts")->trigger();
    EXPECT_TRUE(cancel.shown);
    EXPECT_EQ(test::texts(), QStringList{QString("The import from %1 was cancelled: nothing was imported.").arg(file)});
    EXPECT_EQ(people(), 0);
}

// An export shows its progress as the import does, and its Cancel leaves
// the target as it was, with nothing beside it.
TEST_F(ContactsMenuTest, ALongExportShowsItsProgressAndItsCancelWritesNothingAtItsTarget) {
    folder.open()->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                        "INSERT INTO People (FirstName, LastName, Mobile) SELECT 'First' || i, 'Last' || i, i FROM n");
    const QString target = scratch.filePath("all.vcf");
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier export");
    }
    CancelOnceShown cancel("dlgExportProgress");
    test::answerFile(target);
    menu("mnuExportContacts")->trigger();
    EXPECT_TRUE(cancel.shown);
    EXPECT_EQ(test::texts(), QStringList{QString("The export to %1 was cancelled: nothing was written.").arg(target)});
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "an earlier export");
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"all.vcf"});
}

TEST_F(ContactsMenuTest, AFileGivenAloneIsImportedOnceTheUserAgrees) {
    test::answer(Answer::No);
    shell::OfferImport(cards("kde30.vcf"));
    EXPECT_EQ(people(), 0);
    test::clear();
    test::answer(Answer::Yes);
    shell::OfferImport(cards("kde30.vcf"));
    EXPECT_EQ(test::texts().value(0), QString("Import the contacts of %1 into Kinfolio?").arg(cards("kde30.vcf")));
    EXPECT_EQ(people(), 2);
}

// A later start hands its files to the copy that runs (handOverChild, as
// main() does); what it exits with, once the window has taken the files.
int handOver(const QString& programFolder, const QString& lockPath, const QStringList& files) {
    QProcess later;
    later.start(QStringLiteral(KINFOLIO_HAND_OVER_CHILD), QStringList{programFolder, lockPath} + files);
    EXPECT_TRUE(later.waitForStarted(30000));
    // The running copy answers from its event loop.
    QElapsedTimer waited;
    waited.start();
    while (later.state() != QProcess::NotRunning && !waited.hasExpired(30000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        later.waitForFinished(5);
    }
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    return later.exitCode();
}

// A vCard file opened while Kinfolio runs goes to the running copy, which
// offers it as a file given at start; a copy of another program folder, or a
// copy whose window has closed, takes nothing, and the later start goes on
// as any second start does.
TEST_F(ContactsMenuTest, AFileOpenedWhileKinfolioRunsIsOfferedByTheRunningCopy) {
    test::answer(Answer::Yes);
    EXPECT_EQ(handOver(folder.path(), lockPath, {cards("kde30.vcf")}), 0);
    settle();
    EXPECT_EQ(test::texts().value(0), QString("Import the contacts of %1 into Kinfolio?").arg(cards("kde30.vcf")));
    EXPECT_EQ(people(), 2);

    test::clear();
    EXPECT_EQ(handOver(scratch.path(), lockPath, {cards("kde30.vcf")}), 1);
    settle();
    EXPECT_TRUE(test::texts().isEmpty());

    platform::forms::unload(&mdiAlmanor());
    EXPECT_EQ(handOver(folder.path(), lockPath, {cards("kde30.vcf")}), 1);
    settle();
    EXPECT_TRUE(test::texts().isEmpty());
    EXPECT_EQ(people(), 2);
}

// Couples whose cards give no gender (Apple's, Evolution's) are asked
// about once, in one dialog listing them all; the answer makes them.
TEST_F(ContactsMenuTest, CouplesWithoutAGenderAreAskedAboutOnceAndMadeAsAnswered) {
    test::answerFile(appleAndEvolutionCards());
    // Apple's couple swapped (the second named is the wife), Evolution's left as it is.
    test::answerChoices(QList<int>{2, 0});
    menu("mnuImportContacts")->trigger();
    const auto shown = test::shown();
    QStringList kinds;
    for (const auto& s : shown) kinds << s.kind;
    EXPECT_EQ(kinds, QStringList({"open", "choices", "msgbox"}));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[1].title, "Couples in the imported cards");
    EXPECT_EQ(shown[1].text.section('\n', 1),
              "Lucía García and Pedro Ruiz: Leave as they are | Lucía García is the wife, Pedro Ruiz the husband | "
              "Pedro Ruiz is the wife, Lucía García the husband\n"
              "Mary Smith and John Smith: Leave as they are | Mary Smith is the wife, John Smith the husband | "
              "John Smith is the wife, Mary Smith the husband");
    EXPECT_TRUE(shown[2].text.contains("1 couple made")) << shown[2].text.toStdString();
    EXPECT_TRUE(shown[2].text.contains("Mary Smith and John Smith: their cards give no gender; left as they are"))
        << shown[2].text.toStdString();
    auto db = folder.open();
    EXPECT_EQ(db->rows("SELECT Spouse1First, Spouse2First, AnnMonth, AnnDate, AnnYear FROM Ann"),
              QList<QVariantList>({{"Pedro", "Lucía", "May", "1", "1999"}}));
    EXPECT_EQ(db->rows("SELECT FirstName, Gender FROM People WHERE LastName IN ('García', 'Ruiz') ORDER BY FirstName"),
              QList<QVariantList>({{"Lucía", "Male"}, {"Pedro", "Female"}}));
    EXPECT_TRUE(db->scalar("SELECT Notes FROM People WHERE FirstName = 'John'").toString().endsWith(
        "Spouse: Mary Smith\nAnniversary: 2005-09-10"));
}

// The couples question comes active and in front of the main window, the
// progress of the run undone before it closed: the dialogs as the user
// meets them, the progress shown as soon as it may be.
TEST_F(ContactsMenuTest, TheCouplesQuestionIsActiveInFrontWithTheImportsProgressClosed) {
    const QString file = appleAndEvolutionCards();
    ProgressShownAtOnce progressShown;
    struct Seen {
        QString modal;  // the active modal widget's name
        bool active;
        bool progressVisible;
    };
    std::optional<Seen> seen;
    QElapsedTimer asked;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* question = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "dlgImportCouples" && w->isVisible()) question = w;
        if (question) {
            // Past the second after which a progress shows itself.
            if (!asked.isValid()) asked.start();
            if (!asked.hasExpired(1200)) return;
            auto* progress = mdiAlmanor().findChild<QProgressDialog*>("dlgImportProgress");
            QWidget* modal = QApplication::activeModalWidget();
            seen = Seen{modal ? modal->objectName() : QString(), question->isActiveWindow(),
                        progress && progress->isVisible()};
            EXPECT_EQ(question->parentWidget(), &mdiAlmanor());
            EXPECT_EQ(question->windowTitle(), "Couples in the imported cards");
            userInput::click(question->findChild<QPushButton*>("cmdOK"));
        } else if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (!box->buttons().isEmpty()) userInput::click(box->buttons().first());
        }
    });
    user.start(1);
    test::enable(false);
    const auto testModeAgain = qScopeGuard([] { test::enable(true); });
    shell::ImportContactsFrom(file);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->modal, "dlgImportCouples");
    EXPECT_TRUE(seen->active);
    EXPECT_FALSE(seen->progressVisible);
    EXPECT_EQ(people(), 4);
}

class ContactsCommandTest : public CommandLineTest {
protected:
    qint64 people() { return folder.open()->scalar("SELECT COUNT(*) FROM People").toLongLong(); }
    QTemporaryDir scratch;
};

TEST_F(ContactsCommandTest, ExitsWithZeroOneOrTwo) {
    EXPECT_EQ(run({"--help"}), shell::kDone);
    EXPECT_TRUE(output.contains("--import <FILE.vcf>")) << output.toStdString();
    EXPECT_TRUE(output.contains("--export <FILE.vcf>"));
    EXPECT_EQ(run({"--frobnicate"}), shell::kUsageError);
    EXPECT_TRUE(errors.contains("Unknown option 'frobnicate'")) << errors.toStdString();
    EXPECT_EQ(run({"--export"}), shell::kUsageError);
    EXPECT_EQ(run({"--export", "a.vcf", "b.vcf"}), shell::kUsageError);

    EXPECT_EQ(run({"--import", cards("thunderbird40.vcf"), cards("kde30.vcf")}), shell::kDone) << errors.toStdString();
    EXPECT_EQ(people(), 4);
    EXPECT_TRUE(output.contains("2 people added\n0 cards already in the book\n1 couple made")) << output.toStdString();
    // A card that cannot be read is something not done.
    QFile bad(scratch.filePath("bad.vcf"));
    bad.open(QIODevice::WriteOnly);
    bad.write("BEGIN:VCARD\nVERSION:3.0\nN:Cut;Off;;;\n");
    bad.close();
    EXPECT_EQ(run({"--import", bad.fileName()}), shell::kRefused);
    EXPECT_EQ(run({"--import", scratch.filePath("missing.vcf")}), shell::kRefused);
    EXPECT_TRUE(errors.contains("Nothing was imported from")) << errors.toStdString();

    EXPECT_EQ(run({"--export", scratch.filePath("out.vcf")}), shell::kDone);
    EXPECT_EQ(output, QString("4 people exported to %1.\n").arg(scratch.filePath("out.vcf")));
    EXPECT_EQ(run({"--export", scratch.filePath("no/out.vcf")}), shell::kRefused);
    EXPECT_TRUE(errors.contains("could not be written to")) << errors.toStdString();
}

// Imported again, a file whose couples are in the book refuses nothing.
// Couples whose cards give no gender are left as they are, and it says so.
TEST_F(ContactsCommandTest, AReImportExitsWithZeroAndCouplesWithoutAGenderAreLeftAsTheyAre) {
    EXPECT_EQ(run({"--import", cards("kde30.vcf")}), shell::kDone) << errors.toStdString();
    EXPECT_EQ(run({"--import", cards("kde30.vcf")}), shell::kDone) << errors.toStdString();
    EXPECT_TRUE(output.contains("2 cards already in the book\n0 couples made\n1 couple already in the book"))
        << output.toStdString();
    EXPECT_EQ(run({"--import", cards("apple30.vcf")}), shell::kRefused);
    EXPECT_TRUE(output.contains("Lucía García and Pedro Ruiz: their cards give no gender; left as they are (an import "
                                "in the window asks which is the wife and which the husband)"))
        << output.toStdString();
    // Left as it is, the couple keeps its lines in both partners' Notes:
    // imported again, it is there already, and nothing is refused.
    EXPECT_EQ(run({"--import", cards("apple30.vcf")}), shell::kDone) << output.toStdString() << errors.toStdString();
    EXPECT_TRUE(output.contains("2 cards already in the book\n0 couples made\n1 couple already in the book"))
        << output.toStdString();
    EXPECT_FALSE(output.contains("not made")) << output.toStdString();
}

TEST_F(ContactsCommandTest, IsRefusedWhileKinfolioRunsAndChangesNothing) {
    platform::InstanceLock running;
    ASSERT_TRUE(running.acquire(folder.file("lock")));
    const QByteArray before = folder.databaseBytes();
    EXPECT_EQ(run({"--import", cards("kde30.vcf")}), shell::kRefused);
    EXPECT_EQ(errors, "Kinfolio is running: close it, then run the command again. Nothing was changed.\n");
    EXPECT_EQ(run({"--export", scratch.filePath("out.vcf")}), shell::kRefused);
    EXPECT_FALSE(QFile::exists(scratch.filePath("out.vcf")));
    EXPECT_EQ(folder.databaseBytes(), before);
}

TEST_F(ContactsCommandTest, ImportRefusedOnAFileThatTakesNoChangeUsesTheSameWords) {
    UnwritableDatabase unwritable(folder.database(), Unwritable::File);
    EXPECT_EQ(run({"--import", cards("kde30.vcf")}), shell::kRefused);
    EXPECT_EQ(errors, notSavedMessage(folder.database()) + "\n");
}

// A People page that no longer reads as SQLite wrote it, among many.
class DamagedCommandLineTest : public ContactsCommandTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.damageALeafOfManyPeople());
    }
    void TearDown() override {
        platform::Database::closeAll();
        platform::forgetNotWritten();
    }
    // The cards a file holds.
    static qsizetype cardsIn(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count("BEGIN:VCARD") : -1;
    }
};

// An import that meets the damage, or a disk with no room, is refused in the
// words every refused change gets, and changes nothing.
TEST_F(DamagedCommandLineTest, AnImportRefusedByTheFileSaysSoInTheWordsOfEveryChange) {
    const QByteArray damaged = folder.databaseBytes();
    EXPECT_EQ(run({"--import", cards("kde30.vcf")}), shell::kRefused);
    EXPECT_EQ(errors, QString("The database file %1 is damaged. Your change was not saved.\n").arg(folder.database()));
    EXPECT_EQ(folder.databaseBytes(), damaged);
}

TEST_F(ContactsCommandTest, AnImportOntoAFullDiskSaysSoInTheWordsOfEveryChange) {
    const QString file = manyCards(scratch.filePath("many.vcf"), 3000, "NOTE:" + QString(200, QChar('n')));
    const QByteArray before = folder.databaseBytes();
    for (const qint64 room : {qint64(100), qint64(0)}) {  // part of a page, or none, left
        SCOPED_TRACE(room);
        {
            FileSizeLimit full(before.size() + 8 * 4096 + room);
            EXPECT_EQ(run({"--import", file}), shell::kRefused);
        }
        EXPECT_EQ(errors, QString("The database file %1 cannot grow: its disk is full. Your change was not saved.\n")
                              .arg(folder.database()));
        EXPECT_EQ(people(), 0);
    }
}

// An export of a damaged file writes what can be read, and says that the
// file is damaged and how many people the export holds; as not all was
// done, the command exits with 1.
TEST_F(DamagedCommandLineTest, AnExportOfADamagedFileSaysSoAndHowManyPeopleItHolds) {
    const QString target = scratch.filePath("out.vcf");
    EXPECT_EQ(run({"--export", target}), shell::kRefused);
    const qsizetype written = cardsIn(target);
    EXPECT_GT(written, 0);
    EXPECT_EQ(errors, QString("The database file %1 is damaged. The export to %2 holds the %3 people that could be "
                              "read.\n")
                          .arg(folder.database(), target)
                          .arg(written));
    EXPECT_EQ(output, "");
}

TEST(CommandLineRead, AFileAloneStartsTheProgramAndOffersItForImport) {
    const auto line = shell::readCommandLine({"Almanor", "/tmp/a.vcf"});
    EXPECT_FALSE(line.command);
    EXPECT_EQ(line.offerImport, QStringList{"/tmp/a.vcf"});
    EXPECT_FALSE(shell::readCommandLine({"Almanor"}).command);
    EXPECT_TRUE(shell::readCommandLine({"Almanor", "--export", "x.vcf"}).command);
    EXPECT_TRUE(shell::readCommandLine({"Almanor", "--nonsense"}).command);
}

}  // namespace
