// The sync with a CardDAV server, on Radicale started by the benchmark with an
// address book of 5,000 cards as a phone writes them, 500 with a photo, laid
// in its storage once a run: the first sync into an empty book from the
// server's address (discovery and login included) beside vdirsyncer's own
// first sync of the same book into a folder; a sync with nothing changed on
// either side; and the window's longest gap while the running program's
// automatic sync pulls the whole book in.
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
#include "sync/accountSetup.h"
#include "sync/autoSync.h"
#include "sync/syncAccount.h"
#include "sync/syncRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <QUuid>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCards = 5000;
constexpr int kEveryPhoto = kCards / 500;  // every tenth card has a photo
const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("bench-Pa55word");

// A card as a phone writes it: names, two phones, e-mail, a home address, a
// birthday, a note on some, and the phone's own lines (an organisation, a
// second e-mail, a revision) on others; a photo on some.
QByteArray phoneCard(int i, const QString& uid, const QByteArray& photoBase64) {
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Bench Phone//Contacts 2.1//EN\r\nUID:" + uid.toUtf8() +
                      "\r\n" + phoneCardLines(i);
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
        const platform::dav::AddressBook book{s->book, {}, false};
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

void BM_FirstSync(benchmark::State& state) {
    stopProgram();
    if (!serverReady(state) || !keyringReady(state)) return;
    std::vector<double> own, floors;
    int round = 0;
    for (auto _ : state) {
        const QString folder = emptyFolder(QStringLiteral("firstsync%1").arg(++round));
        QElapsedTimer timer;
        timer.start();
        const cardSync::Summary summary = addAccountAndSync(folder);
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        platform::Database::closeIdle();
        if (summary.refusedSomething || !summary.failure.isEmpty() || summary.addedHere != kCards ||
            peopleIn(folder) != kCards) {
            skip(state, "Kinfolio's first sync did not bring everyone: " + summary.text());
            return;
        }
        if (summary.sentNew || summary.changedThere || summary.removedThere) {
            skip(state, "Kinfolio's first sync changed the server: " + summary.text());
            return;
        }
        own.push_back(seconds);
        QString said;
        timer.restart();
        const int cards = vdirsyncerFirstSync(&said);
        floors.push_back(timer.nsecsElapsed() / 1e9);
        if (cards != kCards) {
            skip(state, cards < 0 ? said : QStringLiteral("vdirsyncer's folder holds %1 cards").arg(cards));
            return;
        }
        QDir(folder).removeRecursively();
    }
    state.counters["kinfolio_s"] = median(own);
    state.counters["vdirsyncer_s"] = median(floors);
    state.counters["ratio"] = median(own) / median(floors);
    state.counters["cards_mb"] = server().cardBytes / 1e6;
}
BENCHMARK(BM_FirstSync)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SyncNothingChanged(benchmark::State& state) {
    stopProgram();
    if (!serverReady(state) || !keyringReady(state)) return;
    const QString folder = emptyFolder(QStringLiteral("nothingchanged"));
    if (addAccountAndSync(folder).addedHere != kCards) {
        state.SkipWithError("the first sync did not bring everyone");
        return;
    }
    std::optional<cardSync::Account> account;
    {
        platform::Database db(shared::databasePath());
        account = cardSync::storedAccount(db);
    }
    std::vector<double> requests, ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const cardSync::Summary summary = cardSync::syncOnce(shared::databasePath(), *account, kPassword);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        requests.push_back(summary.requests);
        if (summary.refusedSomething || summary.addedHere || summary.changedHere || summary.removedHere ||
            summary.sentNew || summary.changedThere || summary.removedThere || summary.conflicts) {
            skip(state, "a sync with nothing changed did something: " + summary.text());
            return;
        }
    }
    platform::Database::closeIdle();
    // The same sync as `Almanor --sync` runs it, without the process's start:
    // the time it prints.
    QString printed, said;
    QTextStream out(&printed), err(&said);
    const int code = shell::runCommandLine(folder, {QStringLiteral("Almanor"), QStringLiteral("--sync")}, out, err,
                                           QDir(folder).filePath(QStringLiteral("instance.lock")));
    out.flush();
    static const QRegularExpression took(QStringLiteral("The sync took ([0-9.]+) s\\."));
    const QRegularExpressionMatch match = took.match(printed);
    if (code != shell::kDone || !match.hasMatch()) skip(state, "--sync: " + printed + said);
    state.counters["requests"] = *std::max_element(requests.begin(), requests.end());
    state.counters["sync_ms"] = median(ms);
    state.counters["sync_command_s"] = match.captured(1).toDouble();
}
BENCHMARK(BM_SyncNothingChanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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

}  // namespace
