#include "syncFixture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <random>

namespace {

// Starts a sync in a process of its own; `step` and `nth`: it kills itself
// at that step.
std::unique_ptr<QProcess> startSync(const QString& folder, const QUrl& book, const QString& step = {}, int nth = 0) {
    auto child = std::make_unique<QProcess>();
    QStringList arguments{folder, book.toString(), "ann"};
    if (!step.isEmpty()) arguments += {step, QString::number(nth)};
    child->start(KINFOLIO_SYNC_CHILD, arguments);
    child->waitForStarted(10000);
    child->write("secret\n");
    child->closeWriteChannel();
    return child;
}

}  // namespace

// Each round changes both sides (a person added and one changed here, a card
// added and one changed there), then a sync is killed: at a random moment, or
// at a step of its own (just after its commit, a send, the record of the
// sends). One more sync afterwards, and each side holds everyone once, with
// every change. KINFOLIO_SYNC_SEED replays a run.
TEST_F(SyncTest, ASyncKilledAtAnyMomentLeavesTheNextToFinishTheWork) {
    const unsigned seed = qEnvironmentVariableIsSet("KINFOLIO_SYNC_SEED")
                              ? qEnvironmentVariableIntValue("KINFOLIO_SYNC_SEED")
                              : std::random_device{}();
    std::printf("KINFOLIO_SYNC_SEED=%u\n", seed);
    std::mt19937 random(seed);
    constexpr int kLinked = 5;
    for (int i = 0; i < kLinked; ++i) {
        folder.addPerson(QString("P%1").arg(i), "Here");
        putOnServer(QString("t%1.vcf").arg(i), card(QString("t%1").arg(i), QString("T%1").arg(i), "There"));
    }
    ASSERT_FALSE(sync().refusedSomething);

    QStringList everyone;
    for (int i = 0; i < kLinked; ++i) everyone << QString("P%1 Here").arg(i) << QString("T%1 There").arg(i);
    QMap<QString, QString> city, mobile;  // the last change of each side
    const char* steps[] = {"committed", "photos", "sent", "recorded"};
    for (int round = 0; round < 20; ++round) {
        const QString n = QString::number(round);
        folder.addPerson("N" + n, "Here");
        putOnServer("m" + n + ".vcf", card("m" + n, "M" + n, "There"));
        // Namesakes without a birthday: no name can link them, only the
        // record of what was sent.
        folder.addPerson("Twin", "Here");
        folder.addPerson("Twin", "Here");
        everyone << "N" + n + " Here" << "M" + n + " There" << "Twin Here" << "Twin Here";
        const QString changedHere = QString("P%1 Here").arg(round % kLinked);
        folder.open()->exec("UPDATE People SET City = ? WHERE FirstName || ' Here' = ?", {"City " + n, changedHere});
        city[changedHere] = "City " + n;
        const int t = round % kLinked;
        const QString changedThere = QString("T%1 There").arg(t);
        QByteArray text = cards()[changedThere];
        const qsizetype tel = text.indexOf("TEL;TYPE=CELL:");
        if (tel >= 0) text.remove(tel, text.indexOf("\r\n", tel) + 2 - tel);
        text.replace("END:VCARD", ("TEL;TYPE=CELL:555 " + n + "\r\nEND:VCARD").toUtf8());
        putOnServer(fileOf(changedThere), text);
        mobile[changedThere] = "555 " + n;

        std::unique_ptr<QProcess> child;
        if (random() % 2) {
            const int nth = int(random() % 4) + 1;
            child = startSync(folder.path(), book, steps[random() % std::size(steps)], nth);
            child->waitForFinished(60000);
        } else {
            child = startSync(folder.path(), book);
            QThread::msleep(random() % 900);
            ::kill(pid_t(child->processId()), SIGKILL);
            child->waitForFinished(10000);
        }
    }
    const cardSync::Summary last = sync();
    ASSERT_FALSE(last.refusedSomething) << last.text().toStdString();
    everyone.sort();
    EXPECT_EQ(namesHere(), everyone);
    EXPECT_EQ(namesThere(), everyone);
    everyone.removeAll("Twin Here");
    const auto here = people();
    const auto there = cards();
    for (auto it = city.cbegin(); it != city.cend(); ++it) {
        EXPECT_EQ(here[it.key()]["City"].toString(), it.value()) << it.key().toStdString();
        EXPECT_TRUE(there[it.key()].contains(it.value().toUtf8())) << it.key().toStdString();
    }
    for (auto it = mobile.cbegin(); it != mobile.cend(); ++it)
        EXPECT_EQ(here[it.key()]["Mobile"].toString(), it.value()) << it.key().toStdString();
    const cardSync::Summary quiet = sync();
    EXPECT_EQ(quiet.addedHere + quiet.changedHere + quiet.sentNew + quiet.changedThere, 0) << quiet.text().toStdString();
}

// A sync cut short after its commit, before it sent a change for which it
// had taken in the server's card: the card changed by the last sync's own
// send that was never recorded (Ada), or by the phone while the change was
// made here (Bea). The next sync sends the change all the same.
TEST_F(SyncTest, AChangeLeftUnsentByASyncCutShortAfterItsCommitGoesWithTheNext) {
    folder.addPerson("Ada", "Here");
    folder.addPerson("Bea", "Here");
    ASSERT_FALSE(sync().refusedSomething);
    auto setCity = [&](const QString& first, const QString& city) {
        folder.open()->exec("UPDATE People SET City = ? WHERE FirstName = ?", {city, first});
    };
    setCity("Ada", "Aldgate");
    startSync(folder.path(), book, "sent", 1)->waitForFinished(60000);
    ASSERT_TRUE(cards()["Ada Here"].contains("Aldgate"));  // sent, and the answer never recorded

    setCity("Ada", "Bow");
    setCity("Bea", "Barking");
    addToCard("Bea Here", {"TEL;TYPE=CELL:555 0101"});
    startSync(folder.path(), book, "committed", 1)->waitForFinished(60000);

    const cardSync::Summary last = sync();
    ASSERT_FALSE(last.refusedSomething) << last.text().toStdString();
    EXPECT_TRUE(cards()["Ada Here"].contains("Bow")) << cards()["Ada Here"].toStdString();
    EXPECT_TRUE(cards()["Bea Here"].contains("Barking")) << cards()["Bea Here"].toStdString();
    EXPECT_TRUE(cards()["Bea Here"].contains("555 0101"));
    EXPECT_EQ(people()["Bea Here"]["Mobile"].toString(), "555 0101");
    EXPECT_EQ(people()["Ada Here"]["City"].toString(), "Bow");
}

// A kill right after the first new card is sent: the record of every new
// card was written before it went, so the next sync links what it finds and
// sends nothing twice as new. Namesakes without a birthday: no name can
// link them, only the record.
TEST_F(SyncTest, AKillRightAfterTheFirstNewCardIsSentDoublesNobody) {
    folder.addPerson("Twin", "Here");
    folder.addPerson("Twin", "Here");
    folder.addPerson("Ann", "Lee");
    startSync(folder.path(), book, "sent", 1)->waitForFinished(60000);
    ASSERT_EQ(namesThere().size(), 1);
    const cardSync::Summary last = sync();
    ASSERT_FALSE(last.refusedSomething) << last.text().toStdString();
    const QStringList everyone{"Ann Lee", "Twin Here", "Twin Here"};
    EXPECT_EQ(namesHere(), everyone);
    EXPECT_EQ(namesThere(), everyone);
    EXPECT_EQ(sync().sentNew, 0);
}

// The phone's pictures reach the photo files once the change is committed:
// a kill right after the commit leaves them to the next sync, which puts
// each in place, the same picture for two people included, and leaves no
// file of its own work behind in the photos' folder.
TEST_F(SyncTest, PhotosLeftByAKillAfterTheCommitReachEveryoneWithTheNextSync) {
    const auto jpegOf = [](const QSize& size, Qt::GlobalColor colour) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
        return "PHOTO;ENCODING=b;TYPE=JPEG:" + QString::fromLatin1(jpeg.toBase64());
    };
    QDir(folder.path()).mkpath("PeoplePics");
    const QString shared = jpegOf({24, 16}, Qt::blue);
    putOnServer("a.vcf", card("a", "Ann", "Lee", {shared}));
    putOnServer("b.vcf", card("b", "Bea", "Lee", {shared}));
    putOnServer("c.vcf", card("c", "Cy", "Lee", {jpegOf({12, 18}, Qt::green)}));
    startSync(folder.path(), book, "committed", 1)->waitForFinished(60000);
    ASSERT_EQ(namesHere(), QStringList({"Ann Lee", "Bea Lee", "Cy Lee"}));

    const cardSync::Summary next = sync();
    ASSERT_FALSE(next.refusedSomething) << next.text().toStdString();
    const QMap<QString, QSize> sizes{{"Ann", {24, 16}}, {"Bea", {24, 16}}, {"Cy", {12, 18}}};
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        const qint64 id =
            folder.open()->scalar("SELECT PeopleID FROM People WHERE FirstName = ?", {it.key()}).toLongLong();
        EXPECT_EQ(QImage(folder.file(QString("PeoplePics/%1.bmp").arg(id))).size(), it.value()) << it.key().toStdString();
    }
    EXPECT_EQ(QDir(folder.file("PeoplePics")).entryList(QDir::Files | QDir::Hidden).size(), 3)
        << QDir(folder.file("PeoplePics")).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    const cardSync::Summary quiet = sync();
    EXPECT_EQ(quiet.addedHere + quiet.changedHere + quiet.sentNew + quiet.changedThere, 0) << quiet.text().toStdString();
}
