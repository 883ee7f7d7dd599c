// The sync with a CardDAV server, on Radicale started by the benchmark with an
// address book of 5,000 cards as a phone writes them, 500 with a photo and one
// in five married to the card beside, laid in its storage once a run: the
// first sync into an empty book from the server's address (discovery and login
// included) beside vdirsyncer's own first sync of the same book into a folder,
// each side as whole processes; a sync with nothing changed on either side, as
// `Almanor --sync` runs it in a fresh process, beside a floor that makes the
// same request and reads the same record; the write lock's longest hold by a
// sync and a save's wait beside it, from a second connection; and the window's
// longest gap while the running program's automatic sync pulls the whole book
// in.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=Sync

#include "benchprogram.h"
#include "keyringSession.h"
#include "radicaleServer.h"

#include "contacts/frmAlmanor.h"
#include "platform/data/database.h"
#include "platform/widgets/controls.h"
#include "shared/program.h"
#include "shell/app.h"
#include "shell/commandLine.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"
#include "platform/data/job.h"
#include "platform/desktop/system.h"
#include "sync/accountSetup.h"
#include "sync/autoSync.h"
#include "sync/syncAccount.h"
#include "sync/syncRun.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <QPointer>
#include <QWindow>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// BENCH_SYNC_CARDS gives another size of book (50000: SyncBesideSave at
// 50,000 people), still with 500 photos; BENCH_SYNC_ROUNDS the rounds of
// each benchmark.
const int kCards = qEnvironmentVariableIsSet("BENCH_SYNC_CARDS") ? qEnvironmentVariableIntValue("BENCH_SYNC_CARDS") : 5000;
const int kEveryPhoto = kCards / 500;  // at 5,000 cards, every tenth has a photo
const int kRounds = qEnvironmentVariableIsSet("BENCH_SYNC_ROUNDS") ? qEnvironmentVariableIntValue("BENCH_SYNC_ROUNDS") : 3;
const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("bench-Pa55word");

// A card as a phone writes it: names, two phones, e-mail, a home address, a
// birthday, a note on some, and the phone's own lines (an organisation, a
// second e-mail, a revision) on others; a photo on some. One person in five
// is married to the card beside (4 to 5, 14 to 15, ...): a woman and a man,
// the spouse named in the phone's labelled form, with the wedding date.
QByteArray phoneCard(int i, const QString& uid, const QByteArray& photoBase64) {
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Bench Phone//Contacts 2.1//EN\r\nUID:" + uid.toUtf8() +
                      "\r\n" + phoneCardLines(i);
    if (i % 10 == 4 || i % 10 == 5) {
        const bool wife = i % 10 == 4;
        const int spouse = wife ? i + 1 : i - 1;
        card += QStringLiteral("X-GENDER:%1\r\nitem1.X-ABRELATEDNAMES:Given%2 Surname%2\r\n"
                               "item1.X-ABLabel:_$!<Spouse>!$_\r\nX-ANNIVERSARY:19%3-06-%4\r\n")
                    .arg(wife ? QStringLiteral("Female") : QStringLiteral("Male"))
                    .arg(spouse)
                    .arg(70 + (i / 10) % 30)
                    .arg(1 + (i / 10) % 28, 2, 10, QLatin1Char('0'))
                    .toUtf8();
    }
    if (i % 3 == 0) card += QStringLiteral("NOTE:Met at the club\\, %1\r\n").arg(i).toUtf8();
    if (i % 5 == 0)
        card += QStringLiteral("ORG:Works %1 Ltd\r\nEMAIL;TYPE=INTERNET,WORK:g%1@works.example.com\r\n").arg(i).toUtf8();
    if (!photoBase64.isEmpty()) card += photoLines(photoBase64);
    card += "REV:2026-11-02T09:30:00Z\r\nEND:VCARD\r\n";
    return card;
}

// Radicale with the user's address book of 5,000 cards, each written into
// its storage as Radicale keeps a card (one file, named by its resource),
// then started and asked once for every card's ETag, so that its cache is
// built before anything is measured. Once a run; it ends with the process.
struct Server {
    RadicaleServer radicale;
    QUrl book;
    QString error;
    qint64 cardBytes = 0;
};

Server& server() {
    static Server* made = [] {
        auto* s = new Server;
        s->radicale.addUser(kUser, kPassword);
        s->radicale.makeAddressBook(kUser, QStringLiteral("contacts"), QStringLiteral("Contacts"));
        const QString folder = s->radicale.bookFolder(kUser, QStringLiteral("contacts"));
        QList<QByteArray> photos;
        for (int i = 0; i < 10; ++i) photos.append(phonePhoto(i).toBase64());
        const QUuid space = QUuid::fromString(QStringLiteral("{6c1d5e2a-3f7b-4a5e-9c41-2b8e7d0f1a93}"));
        for (int i = 0; i < kCards; ++i) {
            const QString uid = QUuid::createUuidV5(space, QString::number(i)).toString(QUuid::WithoutBraces);
            QFile file(folder + QLatin1Char('/') + uid + QStringLiteral(".vcf"));
            const QByteArray text = phoneCard(i, uid, i % kEveryPhoto == 0 ? photos[i / kEveryPhoto % 10] : QByteArray());
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) s->error = "cannot write the cards";
            s->cardBytes += text.size();
        }
        if (!s->radicale.start()) {
            s->error = s->radicale.error();
            return s;
        }
        // Its port is known once it runs.
        s->book = s->radicale.url().resolved(QUrl(QStringLiteral("/%1/contacts/").arg(kUser)));
        // Every card listed and fetched once: neither the measured syncs
        // nor their floor pays for a cold cache.
        platform::dav::Client warm({s->book, kUser, kPassword, {}});
        // Radicale thinks for minutes over a cold book of 50,000 cards.
        warm.setLimits({std::chrono::minutes(30)});
        const platform::dav::AddressBook book{s->book, {}, false, {}};
        const auto listed = warm.listEtags(book);
        std::vector<QString> hrefs;
        for (const auto& card : listed.value) hrefs.push_back(card.href);
        const auto fetched = warm.fetch(book, hrefs);
        if (!listed.ok() || !fetched.ok() || fetched.value.size() != size_t(kCards))
            s->error = QStringLiteral("Radicale gives %1 cards: %2")
                           .arg(fetched.value.size())
                           .arg((listed.ok() ? fetched.trouble : listed.trouble).sentence());
        return s;
    }();
    return *made;
}

// Ends the benchmark with the reason (kept: the library takes a pointer).
void skip(benchmark::State& state, const QString& why) {
    static std::string kept;
    kept = why.toStdString();
    state.SkipWithError(kept.c_str());
}

// The account as --add-account URL --user NAME sets it up: the server's
// address as the user types it.
cardSync::Account accountTyped() {
    cardSync::Account account;
    account.address = server().radicale.url().toString();
    account.user = kUser;
    return account;
}

// The password goes where the program keeps it: a keyring of the
// benchmark's own, in a D-Bus session of its own (never the user's).
bool keyringReady(benchmark::State& state) {
    if (KeyringSession::useInThisProcess().started()) return true;
    skip(state, "no keyring session: " + KeyringSession::useInThisProcess().error());
    return false;
}

bool serverReady(benchmark::State& state) {
    if (server().error.isEmpty()) return true;
    skip(state, server().error);
    return false;
}

qint64 peopleIn(const QString& folder) {
    platform::Database db(folder + "/almanor2002.mdb");
    return db.rows("SELECT COUNT(*) FROM People").value(0).value(0).toLongLong();
}

// Kinfolio's first sync from the server's address into the empty book in
// the folder, as --add-account takes it: the book found and the login
// checked, the account and its password kept, one sync.
cardSync::Summary addAccountAndSync(const QString& folder) {
    shared::setProgramFolder(folder);
    platform::Database db(shared::databasePath());
    const cardSync::Setup setup = cardSync::findAddressBook(accountTyped(), kPassword, {});
    if (setup.outcome != cardSync::Setup::Outcome::Found) {
        cardSync::Summary failed;
        failed.failure = cardSync::setupTrouble(setup);
        return failed;
    }
    cardSync::replaceAccount(db, setup.account);
    cardSync::keepPassword(setup.account, kPassword);
    return cardSync::syncOnce(db.path(), setup.account, kPassword);
}

// vdirsyncer's first sync of the same address book into an empty folder,
// from the server's address: `discover` (the new collection's folder made
// at its question) and `sync`, with a fresh status folder. Returns the
// cards in the folder afterwards, -1 where vdirsyncer failed (said).
int vdirsyncerFirstSync(QString* said) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("status"));
    QDir(dir.path()).mkpath(QStringLiteral("contacts"));
    QFile config(dir.filePath(QStringLiteral("vdirsyncer.conf")));
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral("[general]\nstatus_path = \"%1/\"\n\n"
                                "[pair phone]\na = \"phone_local\"\nb = \"phone_server\"\ncollections = [\"from b\"]\n\n"
                                "[storage phone_local]\ntype = \"filesystem\"\npath = \"%2/\"\nfileext = \".vcf\"\n\n"
                                "[storage phone_server]\ntype = \"carddav\"\nurl = \"%3\"\nusername = \"%4\"\n"
                                "password.fetch = [\"command\", \"printenv\", \"BENCH_PASSWORD\"]\n")
                     .arg(dir.filePath(QStringLiteral("status")), dir.filePath(QStringLiteral("contacts")),
                          server().radicale.url().toString(), kUser)
                     .toUtf8());
    config.close();
    // The password reaches it through its environment, as the tests' phone.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BENCH_PASSWORD"), kPassword);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("xdg")));
    for (const char* step : {"discover", "sync"}) {
        QProcess vdirsyncer;
        vdirsyncer.setProcessEnvironment(environment);
        vdirsyncer.setProcessChannelMode(QProcess::MergedChannels);
        vdirsyncer.start(QStringLiteral("vdirsyncer"),
                         {QStringLiteral("--config"), config.fileName(), QLatin1String(step), QStringLiteral("phone")});
        vdirsyncer.write("y\n");
        vdirsyncer.closeWriteChannel();
        if (!vdirsyncer.waitForFinished(600000) || vdirsyncer.exitStatus() != QProcess::NormalExit ||
            vdirsyncer.exitCode() != 0) {
            *said = QStringLiteral("vdirsyncer %1: %2").arg(QLatin1String(step), QString::fromUtf8(vdirsyncer.readAll()));
            return -1;
        }
    }
    return int(QDir(dir.filePath(QStringLiteral("contacts/contacts"))).entryList({QStringLiteral("*.vcf")}, QDir::Files).size());
}

// The processor time of the children that ended so far (user and system).
double childrensProcessorSeconds() {
    rusage used{};
    getrusage(RUSAGE_CHILDREN, &used);
    return double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

// The program as a user runs it on the folder: a copy of Almanor in it (the
// program's folder is the one it runs from), the password on its standard
// input where the keyring lacks it. What it printed, or an empty text where
// it failed (`said` then says why).
QString runAlmanor(const QString& folder, const QStringList& arguments, QString* said) {
    const QString program = QDir(folder).filePath(QStringLiteral("Almanor"));
    if (!QFile::exists(program) && !QFile::copy(QStringLiteral(KINFOLIO_PROGRAM_DIR "/Almanor"), program)) {
        *said = QStringLiteral("cannot copy Almanor into %1").arg(folder);
        return {};
    }
    QProcess almanor;
    almanor.start(program, arguments);
    almanor.write(kPassword.toUtf8() + '\n');
    almanor.closeWriteChannel();
    if (!almanor.waitForFinished(600000) || almanor.exitStatus() != QProcess::NormalExit || almanor.exitCode() != 0) {
        *said = QString::fromUtf8(almanor.readAllStandardOutput() + almanor.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(almanor.readAllStandardOutput());
}

// Each side as whole processes, their starts included: Kinfolio's
// `Almanor --add-account URL --user NAME` (the book found, the login checked,
// the account and its password kept, the first sync), vdirsyncer's
// `discover` and `sync`; in turn, their wall and processor times.
void BM_FirstSync(benchmark::State& state) {
    stopProgram();
    if (!serverReady(state) || !keyringReady(state)) return;
    std::vector<double> own, floors, ownCpu, floorCpu;
    int round = 0;
    for (auto _ : state) {
        const QString folder = emptyFolder(QStringLiteral("firstsync%1").arg(++round));
        QFile::copy(QStringLiteral(KINFOLIO_PROGRAM_DIR "/Almanor"), QDir(folder).filePath(QStringLiteral("Almanor")));
        QString said;
        double cpu = childrensProcessorSeconds();
        QElapsedTimer timer;
        timer.start();
        const QString printed = runAlmanor(
            folder, {QStringLiteral("--add-account"), accountTyped().address, QStringLiteral("--user"), kUser}, &said);
        const double seconds = timer.nsecsElapsed() / 1e9;
        ownCpu.push_back(childrensProcessorSeconds() - cpu);
        state.SetIterationTime(seconds);
        if (printed.isEmpty() || peopleIn(folder) != kCards) {
            skip(state, "Kinfolio's first sync did not bring everyone: " + printed + said);
            return;
        }
        if (!printed.contains(QStringLiteral("On the server: 0 sent new, 0 changed, 0 removed."))) {
            skip(state, "Kinfolio's first sync changed the server: " + printed);
            return;
        }
        own.push_back(seconds);
        cpu = childrensProcessorSeconds();
        timer.restart();
        const int cards = vdirsyncerFirstSync(&said);
        floors.push_back(timer.nsecsElapsed() / 1e9);
        floorCpu.push_back(childrensProcessorSeconds() - cpu);
        if (cards != kCards) {
            skip(state, cards < 0 ? said : QStringLiteral("vdirsyncer's folder holds %1 cards").arg(cards));
            return;
        }
        QDir(folder).removeRecursively();
    }
    state.counters["kinfolio_s"] = median(own);
    state.counters["vdirsyncer_s"] = median(floors);
    state.counters["ratio"] = median(own) / median(floors);
    state.counters["kinfolio_cpu_s"] = median(ownCpu);
    state.counters["vdirsyncer_cpu_s"] = median(floorCpu);
    state.counters["cpu_ratio"] = median(ownCpu) / median(floorCpu);
    state.counters["cards_mb"] = server().cardBytes / 1e6;
}
BENCHMARK(BM_FirstSync)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor of a quiet sync: the request it makes (sync-collection since the
// record's token) and a read of the same record and rows (the record's
// tables but the cards' last texts, which a sync reads only for the cards it
// sends; everyone's mapped columns and couples) through a fresh connection,
// reading no photo.
double quietFloorSeconds(const QString& folder) {
    QElapsedTimer timer;
    timer.start();
    platform::Database db(QDir(folder).filePath(QStringLiteral("almanor2002.mdb")));
    const auto book = db.rows("SELECT Url, Token FROM SyncedBook");
    qint64 bytes = 0;
    {
        platform::ReadTransaction read(db);
        for (const char* sql : {"SELECT Href, ETag, Uid, PeopleID, Mapped, Pending, CoupleHeld, Sending FROM SyncedCards",
                                "SELECT PeopleID, Size, Modified, Changed, Inode, Hash FROM SyncedPhotoFiles",
                                "SELECT p.*, s.FirstName, s.LastName FROM People AS p LEFT JOIN Ann AS a ON a.Spouse1ID = "
                                "p.PeopleID OR a.Spouse2ID = p.PeopleID LEFT JOIN People AS s ON s.PeopleID = CASE WHEN "
                                "a.Spouse1ID = p.PeopleID THEN a.Spouse2ID ELSE a.Spouse1ID END"}) {
            platform::Statement rows(db, QString::fromLatin1(sql));
            while (rows.step())
                for (int c = 0; c < rows.columnCount(); ++c) bytes += rows.text(c).size();
        }
    }
    platform::dav::Client client({server().book, kUser, kPassword, {}});
    const auto changes = client.changesSince({server().book, {}, true, {}}, book.value(0).value(1).toByteArray());
    if (!changes.ok() || bytes == 0) return -1;
    return timer.nsecsElapsed() / 1e9;
}

// A sync with nothing changed on either side, as the user runs it: `Almanor
// --sync` in a fresh process, the time it prints (its start not counted),
// beside the floor.
void BM_SyncNothingChanged(benchmark::State& state) {
    stopProgram();
    if (!serverReady(state) || !keyringReady(state)) return;
    const QString folder = emptyFolder(QStringLiteral("nothingchanged"));
    if (addAccountAndSync(folder).addedHere != kCards) {
        state.SkipWithError("the first sync did not bring everyone");
        return;
    }
    platform::Database::closeIdle();
    std::vector<double> own, floors;
    static const QRegularExpression took(QStringLiteral("The sync took ([0-9.]+) s\\."));
    for (auto _ : state) {
        QString said;
        const QString printed = runAlmanor(folder, {QStringLiteral("--sync")}, &said);
        const QRegularExpressionMatch match = took.match(printed);
        if (!match.hasMatch() || !printed.contains(QStringLiteral("Here: 0 added, 0 changed, 0 removed.")) ||
            !printed.contains(QStringLiteral("On the server: 0 sent new, 0 changed, 0 removed."))) {
            skip(state, "--sync: " + printed + said);
            return;
        }
        own.push_back(match.captured(1).toDouble());
        state.SetIterationTime(own.back());
        floors.push_back(quietFloorSeconds(folder));
        if (floors.back() < 0) {
            skip(state, QStringLiteral("the floor failed"));
            return;
        }
    }
    state.counters["sync_command_s"] = median(own);
    state.counters["floor_s"] = median(floors);
    state.counters["ratio"] = median(own) / median(floors);
}
BENCHMARK(BM_SyncNothingChanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A second connection on a thread of its own that asks for the file's write
// lock every few milliseconds (BEGIN IMMEDIATE, given back at once), and
// while it waits, every millisecond (SQLite's own busy timeout sleeps up to
// 100 ms a step, which would count as held): its longest wait is the longest
// hold of the lock by anyone else.
class WriteLockProbe {
public:
    explicit WriteLockProbe(const QString& path)
        : m_thread([this, file = QFile::encodeName(path)] {
              sqlite3* db = nullptr;
              sqlite3_open(file.constData(), &db);
              sqlite3_busy_handler(
                  db, [](void*, int tries) { return tries < 600000 ? (sqlite3_sleep(1), 1) : 0; }, nullptr);
              while (m_asking) {
                  QElapsedTimer waited;
                  waited.start();
                  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
                      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                  m_longestNs = std::max<qint64>(m_longestNs, waited.nsecsElapsed());
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
              sqlite3_close(db);
          }) {}
    ~WriteLockProbe() { longestHoldMs(); }
    // Stops asking; the longest wait.
    double longestHoldMs() {
        m_asking = false;
        if (m_thread.joinable()) m_thread.join();
        return m_longestNs / 1e6;
    }

private:
    std::atomic<bool> m_asking{true};
    std::atomic<qint64> m_longestNs{0};
    std::thread m_thread;
};

// A save as the person editor makes one (a person's row written again as
// it is; in the empty book, the window's settings, so that the server is
// left as it was), in a connection of its own that waits for locks as the
// window's does: its time in milliseconds, negative where it was refused.
double saveMs(const QString& path, bool emptyBook) {
    QElapsedTimer saving;
    saving.start();
    try {
        platform::Database db(path);
        platform::Transaction save(db);
        db.exec(emptyBook ? "UPDATE Options SET WindowState = WindowState"
                          : "UPDATE People SET City = City WHERE PeopleID = (SELECT max(PeopleID) FROM People)");
        save.commit();
    } catch (const platform::DbError&) {
        return -saving.nsecsElapsed() / 1e6;
    }
    return saving.nsecsElapsed() / 1e6;
}

// Beside a sync of the book (argument 0: a quiet sync; 1: the first sync,
// which writes every person), a second connection on a thread of its own
// asks for the write lock every few milliseconds (BEGIN IMMEDIATE, given
// back at once): its longest wait is the sync's longest hold of the lock.
// As the sync has listed the server's changes and begins to read the book, a
// save as the person editor makes one (a person's row written, committed)
// waits as the window's does: its wait, and whether it was refused. A second
// save begun as the sync's write begins waits for the write's end: its wait
// (`save_meeting_write_ms`), and whether it was refused. The same save with
// no sync beside it, after the sync, is the floor (`save_alone_ms`).
void BM_SyncBesideSave(benchmark::State& state) {
    stopProgram();
    if (!serverReady(state) || !keyringReady(state)) return;
    const bool first = state.range(0) == 1;
    std::vector<double> holds, saves, meetingWrite, alone;
    int refused = 0, round = 0;
    for (auto _ : state) {
        const QString folder = emptyFolder(QStringLiteral("besidesave%1_%2").arg(state.range(0)).arg(++round));
        if (!first && addAccountAndSync(folder).addedHere != kCards) {
            state.SkipWithError("the first sync did not bring everyone");
            return;
        }
        const QString path = QDir(folder).filePath(QStringLiteral("almanor2002.mdb"));
        platform::Database::closeIdle();
        std::atomic<bool> listed{false}, writing{false}, synced{false};
        WriteLockProbe probe(path);
        cardSync::watchSyncSteps([&](const char* step) {
            if (std::strcmp(step, "listed") == 0) listed = true;
            if (std::strcmp(step, "writing") == 0) writing = true;
        });
        cardSync::Summary summary;
        QElapsedTimer timer;
        timer.start();
        std::thread syncThread([&] {
            if (first) {
                summary = addAccountAndSync(folder);
            } else {
                platform::Database db(path);
                summary = cardSync::syncOnce(path, *cardSync::storedAccount(db), kPassword);
            }
            synced = true;
        });
        while (!listed && timer.elapsed() < 600000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double wait = saveMs(path, first);
        if (wait < 0) ++refused;
        saves.push_back(std::abs(wait));
        while (!writing && !synced) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double meeting = saveMs(path, first);
        if (meeting < 0) ++refused;
        meetingWrite.push_back(std::abs(meeting));
        syncThread.join();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        holds.push_back(probe.longestHoldMs());
        platform::Database::closeIdle();
        alone.push_back(std::abs(saveMs(path, first)));
        cardSync::watchSyncSteps({});
        platform::Database::closeIdle();
        if (summary.refusedSomething) {
            skip(state, "the sync beside the save: " + summary.text());
            return;
        }
        QDir(folder).removeRecursively();
    }
    state.counters["longest_hold_ms"] = *std::max_element(holds.begin(), holds.end());
    state.counters["median_hold_ms"] = median(holds);
    state.counters["save_wait_ms"] = *std::max_element(saves.begin(), saves.end());
    state.counters["save_meeting_write_ms"] = *std::max_element(meetingWrite.begin(), meetingWrite.end());
    state.counters["save_alone_ms"] = *std::max_element(alone.begin(), alone.end());
    state.counters["saves_refused"] = refused;
}
BENCHMARK(BM_SyncBesideSave)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);


// The first sync as a user starts it, `Almanor --add-account` in a fresh
// process, with the write-lock probe beside it: the longest hold of the lock
// (`longest_hold_ms`, at most 100 ms per 1,000 people written) and the
// median of the rounds.
void BM_FreshFirstSyncHold(benchmark::State& state) {
    stopProgram();
    if (!serverReady(state) || !keyringReady(state)) return;
    std::vector<double> holds;
    int round = 0;
    for (auto _ : state) {
        const QString folder = emptyFolder(QStringLiteral("freshhold%1").arg(++round));
        WriteLockProbe probe(QDir(folder).filePath(QStringLiteral("almanor2002.mdb")));
        QString said;
        QElapsedTimer timer;
        timer.start();
        const QString printed = runAlmanor(
            folder, {QStringLiteral("--add-account"), accountTyped().address, QStringLiteral("--user"), kUser}, &said);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        holds.push_back(probe.longestHoldMs());
        if (printed.isEmpty() || peopleIn(folder) != kCards) {
            skip(state, "the first sync did not bring everyone: " + printed + said);
            return;
        }
        QDir(folder).removeRecursively();
    }
    state.counters["longest_hold_ms"] = *std::max_element(holds.begin(), holds.end());
    state.counters["median_hold_ms"] = median(holds);
    state.counters["per_1000_people_s"] = *std::max_element(holds.begin(), holds.end()) / kCards;
}
BENCHMARK(BM_FreshFirstSyncHold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

// The running program on an empty book with an account for the address book
// (its password in the keyring), its automatic sync at the start pulling the
// 5,000 cards in: the longest the window's thread runs no event from the
// start settled until a second after the sync's end (the pages reading the
// sync's changes included). Argument 1: the contacts page is open meanwhile.
void BM_AutoSyncWindowGap(benchmark::State& state) {
    stopProgram();
    if (!serverReady(state) || !keyringReady(state)) return;
    std::vector<double> gaps, syncs;
    static int round = 0;
    for (auto _ : state) {
        const QString folder = emptyFolder(QStringLiteral("autosync%1").arg(++round));
        {
            shared::setProgramFolder(folder);
            platform::Database db(shared::databasePath());
            const cardSync::Setup setup = cardSync::findAddressBook(accountTyped(), kPassword, {});
            if (setup.outcome != cardSync::Setup::Outcome::Found) {
                skip(state, cardSync::setupTrouble(setup));
                return;
            }
            cardSync::replaceAccount(db, setup.account);
            if (!cardSync::keepPassword(setup.account, kPassword)) {
                state.SkipWithError("the keyring did not keep the password");
                return;
            }
        }
        platform::Database::closeIdle();
        startProgramOn(folder);
        BenchProgram::settle();
        if (state.range(0) == 1) {
            emit frmIntro().ctl<platform::Label>("lblOptions", 0)->clicked();
            BenchProgram::settle();
        }
        cardSync::Summary summary;
        QElapsedTimer timer;
        QEventLoop loop;
        const auto started = QObject::connect(&cardSync::AutoSync::instance(), &cardSync::AutoSync::syncStarted,
                                              [&] { timer.start(); });
        bool ended = false;
        const auto finished = QObject::connect(&cardSync::AutoSync::instance(), &cardSync::AutoSync::syncFinished,
                                               [&](const cardSync::Summary& s) {
                                                   if (std::exchange(ended, true)) return;
                                                   summary = s;
                                                   syncs.push_back(timer.nsecsElapsed() / 1e9);
                                                   state.SetIterationTime(syncs.back());
                                                   QTimer::singleShot(1000, &loop, &QEventLoop::quit);
                                               });
        QTimer::singleShot(10 * 60 * 1000, &loop, &QEventLoop::quit);
        LongestGap gap;
        gap.start();
        loop.exec();
        gap.stop();
        QObject::disconnect(started);
        QObject::disconnect(finished);
        BenchProgram::settle();
        kinfolio::stop();
        BenchProgram::settle();
        if (summary.addedHere != kCards || peopleIn(folder) != kCards) {
            skip(state, "the automatic sync did not bring everyone: " + summary.text());
            return;
        }
        gaps.push_back(gap.ms());
        QDir(folder).removeRecursively();
    }
    state.counters["longest_gap_ms"] = *std::max_element(gaps.begin(), gaps.end());
    state.counters["median_gap_ms"] = median(gaps);
    state.counters["sync_s"] = median(syncs);
}
BENCHMARK(BM_AutoSyncWindowGap)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The main window closed during the running program's automatic sync, in a
// fresh program ended as main() ends it: the time from the close to the end
// of the process. The close comes as the sync's job begins (its requests to
// the server: the listing and the fetch of every card), once the server's
// cards are fetched (the write transaction that takes them in), or once that
// is committed (the photo files written); into an empty book, or (the last)
// as the sync of a book synced before begins (its reading of the book in
// slices). The second argument 1: another program (`sqlite3`) holds the
// file's write lock meanwhile, so that the sync's write waits for it.
const char* const kSyncSteps[] = {"start", "listed", "committed", "start"};
const char* const kSyncStepLabels[] = {"during its requests", "during its write", "during its photo writing",
                                       "during its reading of a synced book"};

// A book synced once, kept for the run: a close during its sync writes nothing.
QString syncedFolder() {
    static const QString folder = [] {
        const QString made = emptyFolder(QStringLiteral("closeSynced"));
        addAccountAndSync(made);
        return made;
    }();
    return folder;
}

// An empty book with the account, its password in the keyring.
bool emptyBookWithAccount(const QString& folder) {
    shared::setProgramFolder(folder);
    platform::Database db(shared::databasePath());
    const cardSync::Setup setup = cardSync::findAddressBook(accountTyped(), kPassword, {});
    if (setup.outcome != cardSync::Setup::Outcome::Found) return false;
    cardSync::replaceAccount(db, setup.account);
    return cardSync::keepPassword(setup.account, kPassword);
}

// Another program holding the file's write lock until it goes.
struct OtherProgramsLock {
    QProcess sqlite;
    explicit OtherProgramsLock(const QString& database) {
        sqlite.start(QStringLiteral("sqlite3"), {database});
        sqlite.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
        while (sqlite.waitForReadyRead(10000) && !sqlite.readAll().contains("held")) {
        }
    }
    ~OtherProgramsLock() {
        sqlite.kill();
        sqlite.waitForFinished();
    }
};

void BM_FreshCloseToEndDuringSync(benchmark::State& state) {
    stopProgram();
    if (!serverReady(state) || !keyringReady(state)) return;
    const int step = int(state.range(0));
    const bool locked = state.range(1) != 0;
    state.SetLabel(std::string(kSyncStepLabels[step]) + (locked ? ", another program holding the lock" : ""));
    std::vector<double> times;
    static int round = 0;
    for (auto _ : state) {
        QString folder;
        if (step == 3) {
            folder = syncedFolder();
        } else {
            folder = emptyFolder(QStringLiteral("closeDuringSync%1").arg(++round));
            if (!emptyBookWithAccount(folder)) {
                state.SkipWithError("the account could not be set up");
                return;
            }
        }
        platform::Database::closeIdle();
        std::unique_ptr<OtherProgramsLock> lock;
        if (locked) lock = std::make_unique<OtherProgramsLock>(folder + QStringLiteral("/almanor2002.mdb"));
        const double ms = closeToEnd({QStringLiteral("--fresh-close-sync"), folder, QLatin1String(kSyncSteps[step])});
        lock.reset();
        if (ms < 0) {
            state.SkipWithError("the program did not end");
            return;
        }
        times.push_back(ms);
        state.SetIterationTime(ms / 1e3);
        if (step != 3) QDir(folder).removeRecursively();
    }
    state.counters["median_ms"] = median(times);
    state.counters["min_ms"] = *std::min_element(times.begin(), times.end());
    state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
}
BENCHMARK(BM_FreshCloseToEndDuringSync)
    ->ArgsProduct({{0, 1, 2, 3}, {0}})
    ->ArgsProduct({{0, 1, 3}, {1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

}  // namespace

bool isFreshCloseDuringSyncRun(int argc, char** argv) {
    return argc > 1 && std::strcmp(argv[1], "--fresh-close-sync") == 0;
}

// --fresh-close-sync FOLDER STEP: starts on the folder, whose account's sync
// begins at once, and closes the main window as the window system does at
// the sync's step (start: as its job begins); prints the clock at the close,
// and ends as main() ends the program.
void runFreshCloseDuringSync(std::unique_ptr<QApplication> app, int argc, char** argv) {
    if (argc < 4) std::exit(2);
    platform::startReadingFontConfiguration();
    const QByteArray step(argv[3]);
    cardSync::AutoSync::setDelays(0, 5000, 15 * 60 * 1000);
    startProgramOn(QString::fromLocal8Bit(argv[2]));
    static QPointer<QWindow> window = mdiAlmanor().windowHandle();
    static const unsigned long windowId = mdiAlmanor().winId();
    static std::atomic<bool> closed{false};
    const auto close = [] {
        if (closed.exchange(true)) return;
        std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                        std::chrono::steady_clock::now().time_since_epoch())
                                                        .count()));
        std::fflush(stdout);
        closeAsTheWindowSystem(window.data(), windowId);
    };
    if (step == "start")
        platform::beforeEachJob([close](const char* kind, std::stop_token) {
            if (std::strcmp(kind, "sync") == 0) close();
        });
    else
        cardSync::watchSyncSteps([close, step](const char* at) {
            if (step == at) close();
        });
    const int code = kinfolio::run(*app);
    kinfolio::end(std::move(app), closed ? code : 3);
}
