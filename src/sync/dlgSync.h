#pragma once
// Database > Sync with a server…: the one sync account of the book (the
// server's address, the user name and password, the address book where the
// server has several), "Sync now", the time of the last sync and what it
// did, and "Remove account". Finding the address book runs as a job beside
// the window; the sync itself is the automatic sync's (autoSync.h).

#include "platform/widgets/form.h"
#include "sync/accountSetup.h"

#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace platform {
class Job;
class Label;
}  // namespace platform

class DlgSync : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "dlgSync";

    DlgSync();
    ~DlgSync() override;
    void Load() override;
    void Unload() override;

private:
    void syncNow();
    void findBook(cardSync::Account account, const QString& password, const QString& bookName);
    void found(const cardSync::Setup& setup, const QString& password);
    void removeAccount();
    // A sync the user asked for met a certificate other than the one
    // trusted: asks whether to trust the new one, and syncs again if so.
    void trustChanged(const platform::dav::Trouble& trouble);
    // Shows the stored account, and gives it.
    std::optional<cardSync::Account> showAccount();
    // The status line, under what the dialog says until it closes.
    void showStatus(const QString& text);
    void showHeldRemovals();
    void cancelFinding();

    QLineEdit* txtAddress;
    QLineEdit* txtUser;
    QLineEdit* txtPassword;
    QComboBox* cboAddressBook;
    platform::Label* lblAddressBook;
    QPushButton* cmdSyncNow;
    QPushButton* cmdCancel;
    QPushButton* cmdRemove;
    QPushButton* cmdClose;
    // Where a sync was held for its removals: the user's two ways on.
    QPushButton* cmdRemoveHere;
    QPushButton* cmdRemoveTheAccount;
    platform::Label* lblLastSync;
    platform::Label* lblStatus;
    std::unique_ptr<platform::Job> m_finding;
    std::vector<platform::dav::AddressBook> m_books;
    QString m_note;  // said until the dialog closes: the password was not kept
    bool m_syncAsked = false;  // the sync under way is the one "Sync now" started
};

inline DlgSync& dlgSync() { return platform::forms::instance<DlgSync>(); }
