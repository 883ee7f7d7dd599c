#pragma once
// Database > Find duplicates…: the groups of people who are probably one
// person, each with why, and each group's people side by side with the
// person the merge keeps. The finding reads the book beside the window (the
// wait pointer, its progress past a second, Cancel). In a group the user
// picks, field by field, whose value is kept (a click on the value), merges
// it or answers "Not the same person"; "Undo a merge…" lists the merges,
// newest first. Merge and Undo are offered only while no editor holds the
// file open.

#include "duplicates/findDuplicates.h"
#include "duplicates/mergePeople.h"
#include "platform/widgets/form.h"

#include <memory>

class QListWidget;
class QPushButton;
class QTableWidget;
class QTimer;

namespace platform {
class Job;
class Label;
}  // namespace platform

class DlgDuplicates : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "dlgDuplicates";

    DlgDuplicates();
    ~DlgDuplicates() override;
    void Load() override;
    void Unload() override;

private:
    void find();
    void found(const QList<duplicates::Group>& groups, const QStringList& captions, const QString& failure);
    void endWait();
    void cancel();
    void showGroup(int row);
    void showResult();
    void pick(int row, int column);
    void merge();
    void notTheSamePerson();
    void undo();
    void takeGroupAway();
    void enableCommands();
    bool mayChange() const;

    QListWidget* lstGroups;
    platform::Label* lblWhy;
    QTableWidget* grdGroup;
    platform::Label* lblStatus;
    QPushButton* cmdCancel;
    QPushButton* cmdNotSame;
    QPushButton* cmdMerge;
    QPushButton* cmdUndo;
    QPushButton* cmdClose;
    QTimer* m_progressAfter;

    std::unique_ptr<platform::Job> m_finding;
    bool m_waitShown = false;
    bool m_searching = false;
    QString m_progress;
    QString m_said;  // said before the next finding's count
    QList<duplicates::Group> m_groups;
    duplicates::MergePlan m_plan;
    duplicates::MergeChoice m_choice;
};

inline DlgDuplicates& dlgDuplicates() { return platform::forms::instance<DlgDuplicates>(); }
