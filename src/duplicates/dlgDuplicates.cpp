/*
 * Finds groups of people who may be the same person, lists them, and lets the user merge a group,
 * set it aside as different people, or undo an earlier merge. Load starts find(), which runs the
 * search as a background job on its own database connection and posts progress back to the
 * window's thread; found() then fills the list. Choosing a group runs showGroup, which plans the
 * merge and lays the people out side by side; clicking a cell changes m_choice and showResult
 * redraws the Kept column. Merge and Undo are refused while any loaded window reports that it
 * holds the database.
 */
#include "duplicates/dlgDuplicates.h"

#include "platform/core/clock.h"
#include "platform/data/database.h"
#include "platform/data/job.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/twips.h"
#include "shared/program.h"

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QPointer>
#include <QTimer>
#include <utility>

using platform::Label;
using platform::moveTwips;

namespace {

// The finding shows its progress once it takes longer than this.
constexpr int kProgressAfterMs = 1000;
// The lines of a person's Notes shown beside the others'.
constexpr int kNotesLinesShown = 3;

// Keeps the first kNotesLinesShown lines and adds a line with an ellipsis when there were more.
// For example, five lines give three lines plus "…", while three or fewer come back whole.
QString firstLines(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString shown = lines.mid(0, kNotesLinesShown).join(QLatin1Char('\n'));
    if (lines.size() > kNotesLinesShown) shown += QStringLiteral("\n…");
    return shown;
}

// Each name is "first last" trimmed, so a missing part leaves no stray space, giving for example
// "Ann Lee, Ann Leigh (possible)".
QString groupCaption(const duplicates::Group& g) {
    QStringList names;
    for (const duplicates::FoundPerson& p : g.people) names << QStringLiteral("%1 %2").arg(p.first, p.last).trimmed();
    return names.join(QStringLiteral(", ")) + (g.possible() ? QStringLiteral(" (possible)") : QString());
}

}  // namespace

DlgDuplicates::DlgDuplicates() : Form(FormName, Kind::Dialog, 12000, 7800) {
    setWindowTitle(QStringLiteral("Find duplicates"));

    lstGroups = make<QListWidget>("lstGroups", this);
    // A line a group: the list is laid out without measuring each of
    // thousands of groups.
    lstGroups->setUniformItemSizes(true);
    moveTwips(lstGroups, 240, 240, 3360, 6060);

    lblWhy = make<Label>("lblWhy", this);
    lblWhy->setWordWrap(true);
    lblWhy->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    moveTwips(lblWhy, 3840, 240, 7920, 600);

    grdGroup = make<QTableWidget>("grdGroup", this);
    grdGroup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdGroup->setSelectionMode(QAbstractItemView::NoSelection);
    grdGroup->setWordWrap(true);
    moveTwips(grdGroup, 3840, 900, 7920, 5400);

    lblStatus = make<Label>("lblStatus", this);
    moveTwips(lblStatus, 240, 6480, 6000, 315);

    cmdCancel = make<QPushButton>("cmdCancel", this);
    cmdCancel->setText(QStringLiteral("Cancel"));
    moveTwips(cmdCancel, 6360, 6420, 1200, 375);
    // Cancel stays hidden until the progress timer fires, so it only appears for a search that
    // runs longer than kProgressAfterMs.
    cmdCancel->hide();

    cmdNotSame = make<QPushButton>("cmdNotSame", this);
    cmdNotSame->setText(QStringLiteral("Not the same person"));
    moveTwips(cmdNotSame, 240, 7020, 2400, 375);

    cmdMerge = make<QPushButton>("cmdMerge", this);
    cmdMerge->setText(QStringLiteral("&Merge"));
    moveTwips(cmdMerge, 2760, 7020, 1440, 375);

    cmdUndo = make<QPushButton>("cmdUndo", this);
    cmdUndo->setText(QStringLiteral("Undo a merge…"));
    moveTwips(cmdUndo, 4320, 7020, 2160, 375);

    cmdClose = make<QPushButton>("cmdClose", this);
    cmdClose->setText(QStringLiteral("&Close"));
    moveTwips(cmdClose, 10440, 7020, 1320, 375);

    // A single-shot delay: before it fires, progress is only stored in m_progress, and once it
    // fires the stored text and Cancel are shown.
    m_progressAfter = new QTimer(this);
    m_progressAfter->setSingleShot(true);

    connect(lstGroups, &QListWidget::currentRowChanged, this,
            [this](int row) { platform::guarded([&] { showGroup(row); }); });
    connect(grdGroup, &QTableWidget::cellClicked, this,
            [this](int row, int column) { platform::guarded([&] { pick(row, column); }); });
    platform::on(cmdCancel, &QPushButton::clicked, this, [this] { cancel(); });
    platform::on(cmdNotSame, &QPushButton::clicked, this, [this] { notTheSamePerson(); });
    platform::on(cmdMerge, &QPushButton::clicked, this, [this] { merge(); });
    platform::on(cmdUndo, &QPushButton::clicked, this, [this] { undo(); });
    platform::on(cmdClose, &QPushButton::clicked, this, [this] { platform::forms::unload(this); });
    platform::on(m_progressAfter, &QTimer::timeout, this, [this] {
        lblStatus->setText(m_progress);
        cmdCancel->show();
    });
}

DlgDuplicates::~DlgDuplicates() = default;

void DlgDuplicates::Load() { find(); }

// Drops any running job and restores the wait cursor if a search left it set.
void DlgDuplicates::Unload() {
    m_finding.reset();
    endWait();
}

// Merge and Undo write the people an editor may show: offered only while no
// editor holds the file open, as Import contacts is.
bool DlgDuplicates::mayChange() const {
    for (platform::Window* w : platform::forms::loaded())
        if (w->holdsDatabase()) return false;
    return true;
}

void DlgDuplicates::enableCommands() {
    // A group counts only when the current row indexes m_groups. While searching, every command
    // here is off.
    const bool aGroup = !m_searching && lstGroups->currentRow() >= 0 && lstGroups->currentRow() < m_groups.size();
    cmdNotSame->setEnabled(aGroup);
    cmdMerge->setEnabled(aGroup && mayChange());
    cmdUndo->setEnabled(!m_searching && mayChange());
}

void DlgDuplicates::find() {
    // Everything is cleared first, so a repeated find (after an undo) starts from an empty list
    // and grid.
    m_finding.reset();
    m_groups.clear();
    lstGroups->clear();
    grdGroup->clear();
    grdGroup->setRowCount(0);
    grdGroup->setColumnCount(0);
    lblWhy->clear();
    lblStatus->clear();
    m_progress = QStringLiteral("Looking for duplicates…");
    // The override cursor is pushed only once, however often find runs, so the single restore in
    // endWait balances it.
    if (!m_waitShown) QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waitShown = true;
    m_progressAfter->start(kProgressAfterMs);
    m_searching = true;
    struct Found {
        QList<duplicates::Group> groups;
        QStringList captions;
        QString failure;
    };
    // Shared by the job and the finish callback, so the results filled on the job's thread reach
    // found() on the window's thread.
    auto result = std::make_shared<Found>();
    // A progress message queued after the dialog is gone finds self null and does nothing.
    QPointer<DlgDuplicates> self(this);
    m_finding = std::make_unique<platform::Job>(
        "duplicates",
        [result, self, path = shared::databasePath()](platform::JobRun& run) {
            try {
                platform::Database db(path);
                result->groups = duplicates::findDuplicates(
                    db,
                    [self](int done, int total) {
                        // Progress arrives on the job's thread and is queued onto the dialog's
                        // thread before any widget is touched.
                        QMetaObject::invokeMethod(
                            self.data(),
                            [self, done, total] {
                                if (!self) return;
                                // For example, 250 done of 1000 gives 25%. std::max keeps a total
                                // of 0 from dividing by zero.
                                self->m_progress =
                                    QStringLiteral("Looking for duplicates… %1%").arg(done * 100 / std::max(total, 1));
                                // While the delay is still pending, the label is left alone and
                                // the timeout shows the latest text.
                                if (!self->m_progressAfter->isActive()) self->lblStatus->setText(self->m_progress);
                            },
                            Qt::QueuedConnection);
                    },
                    run.stopToken());
                // The list's lines are made here, so that the window's
                // thread only shows them.
                for (const duplicates::Group& g : result->groups) result->captions << groupCaption(g);
            } catch (const platform::DbError& e) {
                // A database failure is kept as text and shown by found() in place of the count.
                result->failure = e.message();
            }
        },
        this, [this, result] { found(result->groups, result->captions, result->failure); });
    enableCommands();
}

void DlgDuplicates::endWait() {
    m_searching = false;
    m_progressAfter->stop();
    cmdCancel->hide();
    // Restores only what find pushed, so an extra endWait (from Cancel, then Unload) never pops
    // the cursor twice.
    if (m_waitShown) QApplication::restoreOverrideCursor();
    m_waitShown = false;
}

void DlgDuplicates::cancel() {
    if (m_finding) m_finding->stop();
    endWait();
    // The job is told to stop. The status says so at once, without waiting for the job to end.
    lblStatus->setText(QStringLiteral("The search was cancelled."));
    enableCommands();
}

void DlgDuplicates::found(const QList<duplicates::Group>& groups, const QStringList& captions,
                          const QString& failure) {
    endWait();
    m_groups = groups;
    lstGroups->addItems(captions);
    if (!failure.isEmpty())
        lblStatus->setText(failure);
    else
        lblStatus->setText(QStringList{std::exchange(m_said, {}),
                                       groups.isEmpty()      ? QStringLiteral("No duplicates found.")
                                       : groups.size() == 1 ? QStringLiteral("1 group found.")
                                                            : QStringLiteral("%1 groups found.").arg(groups.size())}
                               .join(QLatin1Char(' '))
                               .trimmed());
    // Selecting the first group emits currentRowChanged, which shows it.
    if (!groups.isEmpty()) lstGroups->setCurrentRow(0);
    enableCommands();
}

void DlgDuplicates::showGroup(int row) {
    // Runs before the bounds check, so a cleared list (row -1) still disables the group commands.
    enableCommands();
    if (row < 0 || row >= m_groups.size()) return;
    const duplicates::Group& g = m_groups[row];
    lblWhy->setText((g.possible() ? QStringLiteral("Possible: ") : QStringLiteral("Why: ")) +
                    g.why.join(QStringLiteral("; ")));
    platform::passOver([&] {
        platform::Database db(shared::databasePath());
        m_plan = duplicates::planMerge(db, g.ids());
    });
    // The choice starts from the plan's own picks, so earlier clicks on another group do not carry
    // over.
    m_choice = m_plan.choice;
    const QList<duplicates::MergeField>& fields = duplicates::mergeFields();
    grdGroup->clear();
    // One column per person plus Kept. The rows are each merge field, then the photo, Couple and
    // Notes; two people and ten fields give 3 columns and 13 rows.
    grdGroup->setColumnCount(int(m_plan.people.size()) + 1);
    grdGroup->setRowCount(int(fields.size()) + 3);
    QStringList columns, rows;
    for (const duplicates::MergedPerson& p : m_plan.people) columns << QStringLiteral("%1 (%2)").arg(p.name).arg(p.id);
    columns << QStringLiteral("Kept");
    for (const duplicates::MergeField& f : fields) rows << QLatin1String(f.label);
    rows << QLatin1String(duplicates::kPhotoLabel) << QStringLiteral("Couple") << QStringLiteral("Notes");
    grdGroup->setHorizontalHeaderLabels(columns);
    grdGroup->setVerticalHeaderLabels(rows);
    for (int c = 0; c < m_plan.people.size(); ++c) {
        const duplicates::MergedPerson& p = m_plan.people[c];
        const QStringList own = duplicates::fieldTexts(p);
        for (int f = 0; f < fields.size(); ++f) grdGroup->setItem(f, c, new QTableWidgetItem(own.value(f)));
        grdGroup->setItem(int(fields.size()), c, new QTableWidgetItem(p.hasPhoto ? QStringLiteral("Photo") : QString()));
        grdGroup->setItem(int(fields.size()) + 1, c, new QTableWidgetItem(p.couple));
        grdGroup->setItem(int(fields.size()) + 2, c, new QTableWidgetItem(firstLines(p.notes)));
    }
    // The plan's refusal text is shown in the status line.
    if (!m_plan.refused.isEmpty()) lblStatus->setText(m_plan.refused);
    showResult();
}

// The kept person as the merge will save them, and whose value each field
// takes (in bold).
void DlgDuplicates::showResult() {
    const QList<duplicates::MergeField>& fields = duplicates::mergeFields();
    const int kept = int(m_plan.people.size());
    const duplicates::MergeResult result = duplicates::mergeResult(m_plan, m_choice, platform::clock::today());
    // The bound f <= fields.size() takes in the photo row as well. value() leaves a cell empty
    // where the result has no text.
    for (int f = 0; f <= fields.size(); ++f) {
        grdGroup->setItem(f, kept, new QTableWidgetItem(result.fields.value(f)));
        for (int c = 0; c < kept; ++c) {
            if (QTableWidgetItem* item = grdGroup->item(f, c)) {
                QFont font = item->font();
                // Bold marks the person whose value the kept field takes for that row.
                font.setBold(m_choice.from.value(f) == c);
                item->setFont(font);
            }
        }
    }
    QString couple;
    // The last person with a non-empty Couple supplies the kept Couple.
    for (const duplicates::MergedPerson& p : m_plan.people)
        if (!p.couple.isEmpty()) couple = p.couple;
    grdGroup->setItem(int(fields.size()) + 1, kept, new QTableWidgetItem(couple));
    grdGroup->setItem(int(fields.size()) + 2, kept, new QTableWidgetItem(result.notes));
    grdGroup->resizeRowsToContents();
}

void DlgDuplicates::pick(int row, int column) {
    const QList<duplicates::MergeField>& fields = duplicates::mergeFields();
    // Only a person's column and rows up to the photo row can be picked. Clicks on Kept, Couple or
    // Notes are ignored.
    if (column < 0 || column >= m_plan.people.size() || row < 0 || row > fields.size()) return;
    // Fields the plan fixes cannot be switched to another person.
    if (row < fields.size() && m_plan.fixed.contains(QLatin1String(fields[row].label))) return;
    // The photo can only come from someone who has one.
    if (row == fields.size() && !m_plan.people[column].hasPhoto) return;
    m_choice.from[row] = column;
    showResult();
}

void DlgDuplicates::takeGroupAway() {
    const int row = lstGroups->currentRow();
    if (row < 0 || row >= m_groups.size()) return;
    // The group leaves m_groups and the list together, so list rows keep indexing m_groups.
    m_groups.removeAt(row);
    delete lstGroups->takeItem(row);
    // With no group left, the grid and reason are cleared, since no selection would redraw them.
    if (m_groups.isEmpty()) {
        grdGroup->clear();
        grdGroup->setRowCount(0);
        grdGroup->setColumnCount(0);
        lblWhy->clear();
    }
    enableCommands();
}

void DlgDuplicates::merge() {
    if (!mayChange() || lstGroups->currentRow() < 0) return;
    QString refused;
    std::optional<qint64> merged;
    try {
        platform::Database db(shared::databasePath());
        // When mergePeople returns nothing, it has filled refused with the reason, which the
        // message box then shows.
        merged = duplicates::mergePeople(db, m_choice, &refused);
    } catch (const platform::DbError&) {
        platform::showFailure();
        return;
    }
    if (!merged) {
        platform::dialogs::msgBox(refused);
        return;
    }
    // The name is taken before takeGroupAway, while m_plan still describes the merged group;
    // value() gives an empty name for an empty plan.
    const QString kept = m_plan.people.value(0).name;
    takeGroupAway();
    lblStatus->setText(QStringLiteral("Merged into %1.").arg(kept));
}

void DlgDuplicates::notTheSamePerson() {
    const int row = lstGroups->currentRow();
    if (row < 0 || row >= m_groups.size()) return;
    try {
        platform::Database db(shared::databasePath());
        // Records the answer for this group, then drops the group from the list.
        duplicates::answerNotTheSamePerson(db, m_groups[row]);
    } catch (const platform::DbError&) {
        platform::showFailure();
        return;
    }
    takeGroupAway();
}

void DlgDuplicates::undo() {
    if (!mayChange()) return;
    QList<duplicates::MergeRecord> merges;
    platform::passOver([&] {
        platform::Database db(shared::databasePath());
        // The merges that can be undone are read first; with none, the user only gets a message.
        merges = duplicates::mergesToUndo(db);
    });
    if (merges.isEmpty()) {
        platform::dialogs::msgBox(QStringLiteral("There is no merge to undo."));
        return;
    }
    platform::dialogs::ChoiceList d;
    d.objectName = QStringLiteral("dlgUndoMerge");
    d.prompt = QStringLiteral("Choose the merge to undo. Everyone it merged comes back as they were.");
    platform::dialogs::ChoiceRow choices;
    choices.text = QStringLiteral("Merge");
    for (const duplicates::MergeRecord& m : merges) choices.choices << m.line();
    d.rows << choices;
    const std::optional<QList<int>> picked = platform::dialogs::chooseEach(d);
    if (!picked || picked->isEmpty()) return;
    // Only the first picked index of the single choice row is used.
    const duplicates::MergeRecord& chosen = merges.value(picked->first());
    duplicates::UndoOutcome outcome = duplicates::UndoOutcome::Gone;
    try {
        platform::Database db(shared::databasePath());
        outcome = duplicates::undoMerge(db, chosen.id);
    } catch (const platform::DbError&) {
        platform::showFailure();
        return;
    }
    // ChangedSince leaves the data as it was and explains why. Any other outcome is reported as
    // undone.
    if (outcome == duplicates::UndoOutcome::ChangedSince) {
        platform::dialogs::msgBox(duplicates::undoRefusedWords(chosen));
        return;
    }
    m_said = QStringLiteral("The merge of %1 was undone.").arg(chosen.names.join(QStringLiteral(", ")));
    // A fresh search follows, because the undone people may form groups again; found() shows
    // m_said before the new count.
    find();
}
