#pragma once
// A second real client beside Kinfolio, standing for a phone: vdirsyncer
// syncs one CardDAV address book with a folder of .vcf files, and khard lists,
// adds, edits and removes the contacts in that folder as its user would. Both
// run with config files in a temporary folder of their own; the password
// reaches vdirsyncer through its environment, never a file or argv.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <map>

class PhoneClient {
public:
    PhoneClient(const QUrl& bookUrl, const QString& user, const QString& password);

    // Syncs the folder with the server both ways (vdirsyncer discover the
    // first time, then sync). False with output() holding what it said.
    bool sync();
    QString output() const { return m_output; }

    // A card saved on the phone as given (its UID names the file); the UID,
    // empty when the text has none. Reaches the server at the next sync().
    QString addContact(const QByteArray& vcard);
    // A contact made through khard's template: "First name", "Last name" and
    // so on as khard's template names them. The new contact's UID.
    QString newContact(const std::map<QString, QString>& fields);
    // One field of khard's template set for the contact with this UID.
    bool edit(const QString& uid, const QString& field, const QString& value);
    bool remove(const QString& uid);

    // The cards in the folder, by UID.
    std::map<QString, QByteArray> cards() const;
    // What `khard list --parsable` shows: "uid<TAB>name<TAB>book" lines.
    QStringList khardList();

    QString folder() const;

private:
    bool run(const QString& program, const QStringList& arguments, const QByteArray& input = {});
    QTemporaryDir m_dir;
    QString m_password;
    bool m_discovered = false;
    QString m_output;   // what the last program said, both channels
    QString m_stdout;
};
