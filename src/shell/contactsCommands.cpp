#include "contactsCommands.h"

#include "exchange/bookIdentity.h"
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
// An import or an export that takes longer than this shows its progress.
constexpr int kShowProgressAfterMs = 1000;

// Asks, once, which partner of each couple whose cards give no gender is
// the wife and which the husband; Cancel leaves them all as they are.
QList<exchange::CoupleAnswer> askWifeAndHusband(const QList<exchange::CoupleToAsk>& couples) {
    platform::dialogs::ChoiceList d;
    d.objectName = QStringLiteral("dlgImportCouples");
    d.title = QStringLiteral("Couples in the imported cards");
    d.owner = &mdiAlmanor();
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

// The progress of an import or an export, shown once it takes over a second,
// with Cancel; the window is given its events every 20 ms meanwhile.
class Progress {
public:
    Progress(const QString& text, const QString& name)
        : m_dialog(text, QStringLiteral("Cancel"), 0, 1000, &mdiAlmanor()) {
        m_dialog.setObjectName(name);
        m_dialog.setWindowTitle(platform::dialogs::defaultTitle());
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(kShowProgressAfterMs);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setValue(0);
        m_sinceEvents.start();
    }
    ~Progress() { m_dialog.close(); }
    // Asks the user between two runs of the work: the dialog is closed
    // meanwhile (its timer to show itself stopped too), and shows again once
    // the next run has taken over a second.
    template <class Ask>
    auto closedWhile(const Ask& ask) {
        m_dialog.close();
        m_dialog.reset();
        auto answer = ask();
        m_dialog.setValue(0);
        m_sinceEvents.restart();
        return answer;
    }
    // Told how far the work is; false once the user cancelled.
    bool operator()(qint64 done, qint64 total) {
        if (m_sinceEvents.elapsed() >= kEventsEveryMs) {
            // Shown, the dialog is modal: the window takes its events and no
            // input but the dialog's. Until then it repaints and takes no input.
            // (setValue runs the events itself only when the value moves, and
            // the last steps, the couples and the photos' flush, do not move it.)
            m_dialog.setValue(total > 0 ? int(std::min<qint64>(999, done * 1000 / total)) : 0);
            QCoreApplication::processEvents(m_dialog.isVisible() ? QEventLoop::AllEvents
                                                                 : QEventLoop::ExcludeUserInputEvents);
            m_sinceEvents.restart();
        }
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
    QElapsedTimer m_sinceEvents;
};

}  // namespace

QString exportSummary(const exchange::ExportResult& done, const QString& database, const QString& target) {
    if (done.cancelled) return QStringLiteral("The export to %1 was cancelled: nothing was written.").arg(target);
    const QString people = done.people == 1 ? QStringLiteral("1 person") : QStringLiteral("%1 people").arg(done.people);
    const QString identity = done.identityKept ? QString() : QLatin1Char('\n') + exchange::identityNotKeptText();
    if (done.failure == platform::BackupFailure::None && !done.damaged.isEmpty())
        return platform::fileSentence(done.damaged, platform::FileTrouble::Damaged) +
               QStringLiteral(" The export to %1 holds the %2 that could be read.").arg(target, people) + identity;
    if (done.failure == platform::BackupFailure::None)
        return QStringLiteral("%1 exported to %2.").arg(people, target) + identity;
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
    exchange::ImportSummary summary;
    {
        Progress progress(QStringLiteral("Importing contacts from %1…").arg(QFileInfo(file).fileName()),
                          QStringLiteral("dlgImportProgress"));
        // The question comes between a run undone and the run with its
        // answers: the undone run's progress is not left over it.
        summary = exchange::importContacts(db, file, std::ref(progress),
                                           [&progress](const QList<exchange::CoupleToAsk>& couples) {
                                               return progress.closedWhile([&] { return askWifeAndHusband(couples); });
                                           });
    }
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
    if (ExportContactsTo(*target).failure != platform::BackupFailure::SameFile) dialog.fileName = *target;
}

exchange::ExportResult ExportContactsTo(const QString& target) {
    const QString database = shared::databasePath();
    platform::Database db(database);
    exchange::ExportResult done;
    {
        Progress progress(QStringLiteral("Exporting contacts to %1…").arg(QFileInfo(target).fileName()),
                          QStringLiteral("dlgExportProgress"));
        done = exchange::exportContacts(db, target, std::ref(progress));
    }
    msgBox(exportSummary(done, database, target));
    return done;
}

}  // namespace shell
