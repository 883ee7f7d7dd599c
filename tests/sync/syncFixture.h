#pragma once
// A book (a fresh program folder) and a Radicale address book beside it, with
// the helpers the sync's tests share: the people here, the cards there, a
// card's text.

#include "platform/data/database.h"
#include "platform/data/job.h"
#include "programfolder.h"
#include "radicaleServer.h"
#include "shared/program.h"
#include "sync/syncRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>

class SyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.addUser("ann", "secret");
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        book = server.makeAddressBook("ann", "contacts", "Contacts");
        shared::setProgramFolder(folder.path());
    }

    cardSync::Summary sync(const QString& password = "secret") { return syncOf(folder, password); }
    cardSync::Summary syncOf(const TempProgramFolder& f, const QString& password = "secret") {
        shared::setProgramFolder(f.path());
        const cardSync::Summary s = cardSync::syncBook(f.database(), {book, "ann", password, {}});
        shared::setProgramFolder(folder.path());
        return s;
    }

    // The sync as the program runs it, in a job of its own whose stop is the
    // sync's; `summary` holds what it did once the job has finished.
    std::unique_ptr<platform::Job> syncInAJob(cardSync::Summary& summary) {
        return std::make_unique<platform::Job>("sync", [this, &summary](platform::JobRun&) {
            summary = cardSync::syncBook(folder.database(), {book, "ann", "secret", {}});
        });
    }
    // Waits up to 30 s for the flag a sync's step watcher sets.
    static bool waitUntil(const std::atomic_bool& flag) {
        QElapsedTimer took;
        took.start();
        while (!flag && took.elapsed() < 30000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return flag;
    }

    // Everyone here, "First Last" -> their columns, read through a fresh
    // connection (namesHere() shows namesakes).
    static QMap<QString, QVariantMap> peopleOf(const TempProgramFolder& f) {
        QMap<QString, QVariantMap> out;
        auto db = f.open();
        platform::Statement s(*db, "SELECT * FROM People");
        while (s.step()) {
            QVariantMap row;
            for (int i = 0; i < s.columnCount(); ++i) row.insert(s.columnName(i), s.value(i));
            const QString name = row["FirstName"].toString() + " " + row["LastName"].toString();
            out.insert(name, row);
        }
        return out;
    }
    QMap<QString, QVariantMap> people() const { return peopleOf(folder); }

    // Everyone's names here and on the server, sorted, namesakes each time.
    QStringList namesHere() const { return namesOf(folder); }
    static QStringList namesOf(const TempProgramFolder& f) {
        QStringList out;
        auto db = f.open();
        for (const QVariantList& row : db->rows("SELECT FirstName || ' ' || LastName FROM People")) out << row[0].toString();
        out.sort();
        return out;
    }
    QStringList namesThere() const {
        QStringList out;
        static const QRegularExpression fn("^FN:(.*?)\\r?$", QRegularExpression::MultilineOption);
        const QDir dir(server.bookFolder("ann", "contacts"));
        for (const QString& name : dir.entryList({"*.vcf"}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly)) out << fn.match(QString::fromUtf8(file.readAll())).captured(1);
        }
        out.sort();
        return out;
    }

    // Every card on the server, by its FN (namesThere() shows namesakes).
    QMap<QString, QByteArray> cards() const {
        QMap<QString, QByteArray> out;
        static const QRegularExpression fn("^FN[;:][^\\r\\n]*?:?([^:\\r\\n]*)\\r?$", QRegularExpression::MultilineOption);
        const QDir dir(server.bookFolder("ann", "contacts"));
        for (const QString& name : dir.entryList({"*.vcf"}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray text = file.readAll();
            const QString shown = fn.match(QString::fromUtf8(text)).captured(1).trimmed();
            out.insert(shown, text);
        }
        return out;
    }

    // The file of the card with this FN in the server's storage.
    QString fileOf(const QString& shown) const {
        const QDir dir(server.bookFolder("ann", "contacts"));
        for (const QString& name : dir.entryList({"*.vcf"}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(("FN:" + shown + "\r\n").toUtf8()))
                return name;
        }
        return {};
    }
    static QString uidOf(const QByteArray& text) {
        static const QRegularExpression uid("^UID:(.*?)\\r?$", QRegularExpression::MultilineOption);
        return uid.match(QString::fromUtf8(text)).captured(1);
    }
    // The card with this FN on the server changed by the phone: its lines
    // added before its end.
    void addToCard(const QString& shown, const QStringList& lines) const {
        QByteArray text = cards()[shown];
        text.replace("END:VCARD", (lines.join("\r\n") + "\r\nEND:VCARD").toUtf8());
        putOnServer(fileOf(shown), text);
    }

    // A card put straight into the server's storage, as another client
    // would have sent it.
    void putOnServer(const QString& fileName, const QByteArray& text) const {
        QFile file(server.bookFolder("ann", "contacts") + "/" + fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Cards "PersonN Many" (a cell phone each, N from 0) laid into the
    // server's storage and read once by Radicale, which reads the cards laid
    // into its folder at the first request: that read is the test's, not the
    // sync's.
    void putManyCards(int count) const {
        for (int i = 0; i < count; ++i)
            putOnServer(QString("c%1.vcf").arg(i), card(QString("c%1").arg(i), QString("Person%1").arg(i), "Many",
                                                          {QString("TEL;TYPE=CELL:555 %1").arg(i)}));
        platform::dav::Client warm({book, "ann", "secret", {}});
        warm.setLimits({std::chrono::minutes(5)});
        ASSERT_TRUE(warm.listEtags({book, {}, true, {}}).ok());
    }

    // A vCard 3.0 with the names and the lines given (CRLF ends each line).
    static QByteArray card(const QString& uid, const QString& first, const QString& last,
                           const QStringList& lines = {}) {
        QStringList all{"BEGIN:VCARD", "VERSION:3.0", "UID:" + uid, "N:" + last + ";" + first + ";;;",
                        "FN:" + first + " " + last};
        all += lines;
        all += "END:VCARD";
        return (all.join("\r\n") + "\r\n").toUtf8();
    }

    RadicaleServer server;
    QUrl book;
    TempProgramFolder folder;
};
