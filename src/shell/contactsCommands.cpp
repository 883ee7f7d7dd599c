#include "contactsCommands.h"

#include "platform/data/database.h"
#include "platform/desktop/desktop.h"
#include "platform/widgets/dialogs.h"
#include "shared/program.h"
#include "shell/maintenanceCommands.h"
#include "shell/mdiAlmanor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>

namespace shell {

using platform::dialogs::msgBox;

namespace {

platform::dialogs::FileDialog& contactsDialog() {
    static platform::dialogs::FileDialog d = [] {
        platform::dialogs::FileDialog f;
        f.directory = platform::desktop::documentsFolder();
        f.fileName = QStringLiteral("contacts.vcf");
        f.filter = QStringLiteral("vCard files (*.vcf *.vcard);;All files (*)");
        f.defaultSuffix = QStringLiteral("vcf");
        return f;
    }();
    return d;
}

// The window is given its events at least this often while an import runs.
constexpr int kEventsEveryMs = 20;
// An import that takes longer than this shows its progress.
constexpr int kShowProgressAfterMs = 1000;

// Asks, once, which partner of each couple whose cards give no gender is
// the wife and which the husband; Cancel leaves them all as they are.
QList<exchange::CoupleAnswer> askWifeAndHusband(const QList<exchange::CoupleToAsk>& couples) {
    platform::dialogs::ChoiceList d;
    d.objectName = QStringLiteral("dlgImportCouples");
    d.prompt = QStringLiteral("These couples' cards give no gender. Choose the wife and the husband of each, "
                              "or leave them as they are: their spouse and wedding date are then kept in their Notes.");
    for (const exchange::CoupleToAsk& c : couples)
        d.rows.append({QStringLiteral("%1 and %2").arg(c.first, c.second),
                       {QStringLiteral("Leave as they are"), QStringLiteral("%1 is the wife, %2 the husband").arg(c.first, c.second),
                        QStringLiteral("%1 is the wife, %2 the husband").arg(c.second, c.first)}});
    const std::optional<QList<int>> picked = platform::dialogs::chooseEach(d);
    QList<exchange::CoupleAnswer> answers;
    if (!picked) return answers;
    for (int choice : *picked)
        answers.append(choice == 1   ? exchange::CoupleAnswer::FirstIsTheWife
                       : choice == 2 ? exchange::CoupleAnswer::SecondIsTheWife
                                     : exchange::CoupleAnswer::LeaveAsTheyAre);
    return answers;
}

}  // namespace

QString exportSummary(const exchange::ExportResult& done, const QString& database, const QString& target) {
    const QString people = done.people == 1 ? QStringLiteral("1 person") : QStringLiteral("%1 people").arg(done.people);
    if (done.failure == platform::BackupFailure::None && !done.damaged.isEmpty())
        return platform::fileSentence(done.damaged, platform::FileTrouble::Damaged) +
               QStringLiteral(" The export to %1 holds the %2 that could be read.").arg(target, people);
    if (done.failure == platform::BackupFailure::None)
        return QStringLiteral("%1 exported to %2.").arg(people, target);
    if (done.failure == platform::BackupFailure::SameFile)
        return QStringLiteral("An export cannot replace the database. Please choose another file.");
    if (const QString why = whyDatabaseUnread(done.failure, database); !why.isEmpty()) return why;
    return QStringLiteral("Sorry, your contacts could not be written to %1: %2.")
        .arg(target, whyNotWritten(done.failure, target));
}

void ImportContacts() {
    auto& dialog = contactsDialog();
    dialog.title = QStringLiteral("Import contacts");
    const auto file = platform::dialogs::openFile(dialog);
    if (!file) return;
    dialog.fileName = *file;
    ImportContactsFrom(*file);
}

void OfferImport(const QString& file) {
    if (msgBox(QStringLiteral("Import the contacts of %1 into Kinfolio?").arg(file),
               platform::dialogs::Buttons::YesNo) != platform::dialogs::Answer::Yes)
        return;
    ImportContactsFrom(file);
}

void ImportContactsFrom(const QString& file) {
    platform::Database db(shared::databasePath());
    QProgressDialog progress(QStringLiteral("Importing contacts from %1…").arg(QFileInfo(file).fileName()),
                             QStringLiteral("Cancel"), 0, 1000, &mdiAlmanor());
    progress.setObjectName(QStringLiteral("dlgImportProgress"));
    progress.setWindowTitle(platform::dialogs::defaultTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(kShowProgressAfterMs);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const exchange::ImportSummary summary = exchange::importContacts(db, file, [&](qint64 done, qint64 total) {
        if (sinceEvents.elapsed() >= kEventsEveryMs) {
            // Shown, the dialog is modal: the window takes its events and no
            // input but the dialog's. Until then it repaints and takes no input.
            // (setValue runs the events itself only when the value moves, and
            // the last steps, the couples and the photos' flush, do not move it.)
            progress.setValue(total > 0 ? int(std::min<qint64>(999, done * 1000 / total)) : 0);
            QCoreApplication::processEvents(progress.isVisible() ? QEventLoop::AllEvents
                                                                 : QEventLoop::ExcludeUserInputEvents);
            sinceEvents.restart();
        }
        return !progress.wasCanceled();
    }, askWifeAndHusband);
    progress.close();
    msgBox(summary.text(file));
}

void ExportContacts() {
    const QString database = shared::databasePath();
    if (const QString why = databaseUnreadable(database); !why.isEmpty()) {
        msgBox(why);
        return;
    }
    auto& dialog = contactsDialog();
    dialog.title = QStringLiteral("Export contacts");
    const auto target = platform::dialogs::saveFile(dialog);
    if (!target) return;
    platform::Database db(database);
    const exchange::ExportResult done = exchange::exportContacts(db, *target);
    if (done.failure != platform::BackupFailure::SameFile) dialog.fileName = *target;
    msgBox(exportSummary(done, database, *target));
}

}  // namespace shell
