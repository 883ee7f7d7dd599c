#include "syncFixture.h"

#include "phoneClient.h"
#include "exchange/cardMapping.h"
#include "sync/syncRecord.h"
#include "platform/data/job.h"

#include "anniversaries/couples.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>

#include <thread>

using cardSync::Summary;

namespace {

QString shell(const QString& database, const QString& sql) {
    QProcess shell;
    shell.start("sqlite3", {database, sql});
    shell.waitForFinished(30000);
    return QString::fromUtf8(shell.readAllStandardError());
}

QString counts(const Summary& s) {
    return QString("here +%1 ~%2 -%3, there +%4 ~%5 -%6, conflicts %7")
        .arg(s.addedHere)
        .arg(s.changedHere)
        .arg(s.removedHere)
        .arg(s.sentNew)
        .arg(s.changedThere)
        .arg(s.removedThere)
        .arg(s.conflicts);
}

}  // namespace

TEST_F(SyncTest, FirstSyncLinksThePeopleBothSidesHoldAndDoublesNobody) {
    folder.addPerson("Ann", "Lee", {{"BirthMonth", "March"}, {"BirthDate", "4"}, {"BirthYear", "1970"}});
    folder.addPerson("Bob", "Ray", {{"Gender", "Male"}});
    folder.addPerson("Dot", "Fox");  // no birthday on either side, the name once: linked
    putOnServer("ann.vcf", card("ann-1", "Ann", "Lee", {"BDAY:1970-03-04", "TEL;TYPE=CELL:555 0101"}));
    putOnServer("cy.vcf", card("cy-1", "Cy", "Doe"));
    putOnServer("dot.vcf", card("dot-1", "Dot", "Fox", {"EMAIL:dot@example.org"}));

    const Summary first = sync();
    ASSERT_FALSE(first.refusedSomething) << first.text().toStdString();
    EXPECT_EQ(first.addedHere, 1) << first.text().toStdString();
    EXPECT_EQ(first.sentNew, 1) << first.text().toStdString();
    EXPECT_EQ(namesHere(), QStringList({"Ann Lee", "Bob Ray", "Cy Doe", "Dot Fox"}));
    EXPECT_EQ(namesThere(), namesHere());
    const auto here = people();
    EXPECT_EQ(here["Ann Lee"]["Mobile"].toString(), "555 0101");
    EXPECT_EQ(here["Dot Fox"]["Email"].toString(), "dot@example.org");

    const Summary again = sync();
    EXPECT_EQ(counts(again), "here +0 ~0 -0, there +0 ~0 -0, conflicts 0") << again.text().toStdString();
    EXPECT_EQ(namesHere(), QStringList({"Ann Lee", "Bob Ray", "Cy Doe", "Dot Fox"}));
    EXPECT_EQ(namesThere(), namesHere());
}

// The first sync links a person to a card with another value: the server's
// stays, this book's goes into Notes, and that is a conflict.
TEST_F(SyncTest, AValueMovedIntoNotesByTheFirstSyncCountsAsAConflict) {
    folder.addPerson("Ann", "Lee", {{"Phone", "555 0101"}});
    putOnServer("ann.vcf", card("ann-1", "Ann", "Lee", {"TEL;TYPE=HOME:555 0202"}));
    const Summary s = sync();
    EXPECT_EQ(counts(s), "here +0 ~0 -0, there +0 ~1 -0, conflicts 1") << s.text().toStdString();
    EXPECT_TRUE(s.text().contains("Conflicts: 1.")) << s.text().toStdString();
    const auto here = people();
    EXPECT_EQ(here["Ann Lee"]["Phone"].toString(), "555 0202");
    EXPECT_TRUE(here["Ann Lee"]["Notes"].toString().contains("555 0101")) << here["Ann Lee"]["Notes"].toString().toStdString();
}

// The phone (vdirsyncer and khard) on one side, and on this side a change
// made by another program: the sqlite3 shell.
TEST_F(SyncTest, ChangesAndRemovalsGoBothWays) {
    folder.addPerson("Ann", "Lee");
    folder.addPerson("Bob", "Ray");
    folder.addPerson("Eve", "Sol");
    PhoneClient phone(book, "ann", "secret");
    ASSERT_FALSE(sync().refusedSomething);
    ASSERT_TRUE(phone.sync()) << phone.output().toStdString();
    const auto onPhone = phone.cards();
    ASSERT_EQ(onPhone.size(), 3u);
    QString annUid, eveUid;
    for (const auto& [uid, text] : onPhone) {
        if (text.contains("FN:Ann Lee")) annUid = uid;
        if (text.contains("FN:Eve Sol")) eveUid = uid;
    }

    // Here: the shell changes Bob and removes nobody; the phone changes Ann,
    // removes Eve and adds Gus.
    EXPECT_EQ(shell(folder.database(), "UPDATE People SET City = 'Oslo' WHERE FirstName = 'Bob'"), "");
    ASSERT_TRUE(phone.edit(annUid, "Email", "\n    home : ann@example.org")) << phone.output().toStdString();
    ASSERT_TRUE(phone.remove(eveUid)) << phone.output().toStdString();
    phone.addContact(card("gus-1", "Gus", "Hay", {"TEL;TYPE=HOME:555 0202"}));
    ASSERT_TRUE(phone.sync()) << phone.output().toStdString();

    const Summary s = sync();
    ASSERT_FALSE(s.refusedSomething) << s.text().toStdString();
    EXPECT_EQ(counts(s), "here +1 ~1 -1, there +0 ~1 -0, conflicts 0") << s.text().toStdString();
    auto here = people();
    EXPECT_EQ(namesHere(), QStringList({"Ann Lee", "Bob Ray", "Gus Hay"}));
    EXPECT_EQ(here["Ann Lee"]["Email"].toString(), "ann@example.org");
    EXPECT_EQ(here["Gus Hay"]["Phone"].toString(), "555 0202");
    ASSERT_TRUE(phone.sync()) << phone.output().toStdString();
    bool bobInOslo = false;
    for (const auto& [uid, text] : phone.cards()) bobInOslo |= text.contains("FN:Bob Ray") && text.contains("Oslo");
    EXPECT_TRUE(bobInOslo);

    // A removal here reaches the phone.
    EXPECT_EQ(shell(folder.database(), "DELETE FROM People WHERE FirstName = 'Gus'"), "");
    const Summary removal = sync();
    EXPECT_EQ(counts(removal), "here +0 ~0 -0, there +0 ~0 -1, conflicts 0") << removal.text().toStdString();
    ASSERT_TRUE(phone.sync()) << phone.output().toStdString();
    EXPECT_EQ(phone.cards().size(), 2u);
}

TEST_F(SyncTest, ConflictsKeepBothValues) {
    folder.addPerson("Ann", "Lee", {{"City", "Rome"}, {"Phone", "555 0101"}});
    ASSERT_FALSE(sync().refusedSomething);
    // Here: the city and the phone; there: the phone (another value) and the e-mail.
    auto db = folder.open();
    db->exec("UPDATE People SET City = 'Oslo', Phone = '555 0999' WHERE FirstName = 'Ann'");
    QByteArray text = cards()["Ann Lee"];
    putOnServer(fileOf("Ann Lee"), text.replace("555 0101", "555 0333"));
    addToCard("Ann Lee", {"EMAIL:ann@example.org"});

    const Summary s = sync();
    ASSERT_FALSE(s.refusedSomething) << s.text().toStdString();
    EXPECT_EQ(s.conflicts, 1);
    EXPECT_TRUE(s.text().contains("Ann Lee")) << s.text().toStdString();
    const auto ann = people()["Ann Lee"];
    // Fields changed on one side only take that side's value.
    EXPECT_EQ(ann["City"].toString(), "Oslo");
    EXPECT_EQ(ann["Email"].toString(), "ann@example.org");
    // The same field changed on both: the server's value wins, this book's
    // goes into Notes, and both sides hold the result.
    EXPECT_EQ(ann["Phone"].toString(), "555 0333");
    EXPECT_TRUE(ann["Notes"].toString().contains("555 0999")) << ann["Notes"].toString().toStdString();
    const QByteArray there = cards()["Ann Lee"];
    EXPECT_TRUE(there.contains("Oslo"));
    EXPECT_TRUE(there.contains("555 0999"));  // in its NOTE
    EXPECT_EQ(counts(sync()), "here +0 ~0 -0, there +0 ~0 -0, conflicts 0");
}

TEST_F(SyncTest, LinesThisBookDoesNotOwnGoBackAsTheServerGaveThem) {
    const QStringList theirs = {"ORG:Lee & Sons;Sales",
                                "URL:https://example.org/ann",
                                "CATEGORIES:friends,work",
                                "EMAIL;TYPE=WORK:ann@work.example",
                                "X-PHONE-RINGTONE:chime",
                                "item1.X-ABLabel:Cousin"};
    putOnServer("ann.vcf", card("ann-1", "Ann", "Lee", QStringList{"EMAIL;TYPE=HOME:ann@example.org"} + theirs));
    ASSERT_FALSE(sync().refusedSomething);
    // The card as the server gave it (Radicale writes it out in its own way).
    auto db = folder.open();
    const auto lastText = [&] { return db->scalar("SELECT LastText FROM SyncedCards").toByteArray(); };
    const QList<QByteArray> given = lastText().split('\n');
    db->exec("UPDATE People SET City = 'Oslo' WHERE FirstName = 'Ann'");
    const Summary s = sync();
    ASSERT_EQ(s.changedThere, 1) << s.text().toStdString();
    const QByteArray sent = lastText();
    for (const QString& line : theirs) {
        const auto same = std::find_if(given.cbegin(), given.cend(), [&](const QByteArray& g) {
            return QString::fromUtf8(g).trimmed().compare(line, Qt::CaseInsensitive) == 0;
        });
        ASSERT_NE(same, given.cend()) << line.toStdString();
        EXPECT_TRUE(sent.contains(*same + '\n')) << same->toStdString() << "\n" << sent.toStdString();
    }
    EXPECT_TRUE(sent.contains("Oslo"));
    EXPECT_TRUE(cards()["Ann Lee"].contains("URL:https://example.org/ann"));
    EXPECT_FALSE(people()["Ann Lee"]["Notes"].toString().contains("example.org/ann"));
}

TEST_F(SyncTest, ACardChangedOnTheServerWhileTheSyncSendsIsMergedInTheSameSync) {
    folder.addPerson("Ann", "Lee", {{"City", "Rome"}});
    ASSERT_FALSE(sync().refusedSomething);
    folder.open()->exec("UPDATE People SET City = 'Oslo' WHERE FirstName = 'Ann'");
    bool changed = false;
    // Once the sync has listed the server, the phone changes the card.
    cardSync::watchSyncSteps([&](const char* step) {
        if (changed || QByteArray(step) != "committed") return;
        changed = true;
        addToCard("Ann Lee", {"EMAIL:ann@example.org"});
    });
    const Summary s = sync();
    cardSync::watchSyncSteps({});
    ASSERT_TRUE(changed);
    EXPECT_FALSE(s.refusedSomething) << s.text().toStdString();
    const auto ann = people()["Ann Lee"];
    EXPECT_EQ(ann["City"].toString(), "Oslo");
    EXPECT_EQ(ann["Email"].toString(), "ann@example.org");
    const QByteArray there = cards()["Ann Lee"];
    EXPECT_TRUE(there.contains("Oslo"));
    EXPECT_TRUE(there.contains("ann@example.org"));
}

TEST_F(SyncTest, AChangeBeatsARemovalOnTheOtherSide) {
    folder.addPerson("Ann", "Lee");
    folder.addPerson("Bob", "Ray");
    ASSERT_FALSE(sync().refusedSomething);
    // Ann: removed here, changed there. Bob: changed here, removed there.
    addToCard("Ann Lee", {"EMAIL:ann@example.org"});
    ASSERT_TRUE(QFile::remove(server.bookFolder("ann", "contacts") + "/" + fileOf("Bob Ray")));
    auto db = folder.open();
    db->exec("DELETE FROM People WHERE FirstName = 'Ann'");
    db->exec("UPDATE People SET City = 'Oslo' WHERE FirstName = 'Bob'");

    const Summary s = sync();
    EXPECT_FALSE(s.refusedSomething) << s.text().toStdString();
    EXPECT_EQ(namesHere(), QStringList({"Ann Lee", "Bob Ray"}));
    EXPECT_EQ(people()["Ann Lee"]["Email"].toString(), "ann@example.org");
    EXPECT_EQ(namesThere(), QStringList({"Ann Lee", "Bob Ray"}));
    EXPECT_TRUE(cards()["Bob Ray"].contains("Oslo"));
    EXPECT_TRUE(s.text().contains("Ann Lee") && s.text().contains("Bob Ray")) << s.text().toStdString();
    EXPECT_EQ(counts(sync()), "here +0 ~0 -0, there +0 ~0 -0, conflicts 0");
}

// The card a change here brings back after the phone removed it is the card
// as last synced, with the lines this book does not own: the record keeps
// its last text through the syncs that read the record without it.
TEST_F(SyncTest, ACardBroughtBackAfterItsRemovalThereKeepsTheLinesThisBookDoesNotOwn) {
    putOnServer("a.vcf", card("a", "Ann", "Lee", {"X-PHONE-RING:bells"}));
    ASSERT_FALSE(sync().refusedSomething);
    ASSERT_TRUE(QFile::remove(server.bookFolder("ann", "contacts") + "/a.vcf"));
    folder.open()->exec("UPDATE People SET City = 'Oslo' WHERE FirstName = 'Ann'");
    const Summary s = sync();
    EXPECT_FALSE(s.refusedSomething) << s.text().toStdString();
    const QByteArray back = cards()["Ann Lee"];
    EXPECT_TRUE(back.contains("Oslo")) << back.toStdString();
    EXPECT_TRUE(back.contains("X-PHONE-RING:bells")) << back.toStdString();
}

TEST_F(SyncTest, TwoBooksOnOneAddressBookSeeEachOthersPeopleOnce) {
    TempProgramFolder laptop;
    folder.addPerson("Ann", "Lee");
    laptop.addPerson("Bob", "Ray");
    ASSERT_FALSE(sync().refusedSomething);
    ASSERT_FALSE(syncOf(laptop).refusedSomething);
    ASSERT_FALSE(sync().refusedSomething);
    EXPECT_EQ(namesHere(), QStringList({"Ann Lee", "Bob Ray"}));
    EXPECT_EQ(namesOf(laptop), QStringList({"Ann Lee", "Bob Ray"}));

    // A copy of a book (a backup restored on the laptop) adds its own people
    // under UIDs of its own.
    laptop.addPerson("Cy", "Doe");
    folder.addPerson("Dot", "Fox");
    ASSERT_FALSE(syncOf(laptop).refusedSomething);
    ASSERT_FALSE(sync().refusedSomething);
    ASSERT_FALSE(syncOf(laptop).refusedSomething);
    const QStringList everyone{"Ann Lee", "Bob Ray", "Cy Doe", "Dot Fox"};
    EXPECT_EQ(namesHere(), everyone);
    EXPECT_EQ(namesOf(laptop), everyone);
    EXPECT_EQ(namesThere(), everyone);
}

TEST_F(SyncTest, AFailedSyncSaysWhyAndChangesNothingHere) {
    folder.addPerson("Ann", "Lee");
    putOnServer("cy.vcf", card("cy-1", "Cy", "Doe"));
    const quint32 writes = folder.databaseWrites();
    const Summary wrong = sync("not the password");
    EXPECT_TRUE(wrong.refusedSomething);
    EXPECT_EQ(wrong.trouble.failure, platform::dav::Failure::LoginRefused);
    EXPECT_FALSE(wrong.text().contains("not the password"));
    server.stop();
    const Summary stopped = sync();
    EXPECT_TRUE(stopped.refusedSomething);
    EXPECT_EQ(stopped.trouble.failure, platform::dav::Failure::Unreachable);
    EXPECT_EQ(folder.databaseWrites(), writes);
    EXPECT_EQ(namesHere(), QStringList({"Ann Lee"}));
}

TEST_F(SyncTest, APhotoGoesBothWays) {
    const qint64 ann = folder.addPerson("Ann", "Lee");
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QDir(folder.path()).mkpath("PeoplePics");
    ASSERT_TRUE(red.save(folder.file(QString("PeoplePics/%1.bmp").arg(ann)), "BMP"));
    ASSERT_FALSE(sync().refusedSomething);
    EXPECT_TRUE(cards()["Ann Lee"].contains("PHOTO;ENCODING=b;TYPE=JPEG"));

    // The phone's picture replaces it here.
    QImage blue(20, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    blue.save(&buffer, "JPEG");
    putOnServer(fileOf("Ann Lee"), card(uidOf(cards()["Ann Lee"]), "Ann", "Lee",
                                        {"PHOTO;ENCODING=b;TYPE=JPEG:" + QString::fromLatin1(jpeg.toBase64())}));
    const Summary s = sync();
    EXPECT_EQ(s.changedHere, 1) << s.text().toStdString();
    const QImage kept(folder.file(QString("PeoplePics/%1.bmp").arg(ann)));
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept.size(), QSize(20, 20));
    EXPECT_EQ(counts(sync()), "here +0 ~0 -0, there +0 ~0 -0, conflicts 0");
}

TEST_F(SyncTest, CouplesGoBothWaysAndWaitForGenders) {
    folder.addPerson("Ann", "Lee", {{"Gender", "Female"}});
    folder.addPerson("Bob", "Lee", {{"Gender", "Male"}});
    folder.addPerson("Cy", "Doe", {{"Gender", QVariant()}});
    folder.addPerson("Dot", "Doe", {{"Gender", QVariant()}});
    auto db = folder.open();
    const qint64 annId = db->scalar("SELECT PeopleID FROM People WHERE FirstName = 'Ann'").toLongLong();
    const qint64 bobId = db->scalar("SELECT PeopleID FROM People WHERE FirstName = 'Bob'").toLongLong();
    anniversaries::recordCouple(*db, annId, bobId, {"June", "2", "1990"});
    ASSERT_FALSE(sync().refusedSomething);
    // Here to there: the couple on both cards.
    EXPECT_TRUE(cards()["Ann Lee"].contains("Bob Lee"));
    EXPECT_TRUE(cards()["Bob Lee"].contains("Ann Lee"));
    EXPECT_TRUE(cards()["Bob Lee"].contains("1990-06-02"));

    // There to here: Cy and Dot married on the phone, without genders.
    addToCard("Cy Doe", {"X-EVOLUTION-SPOUSE:Dot Doe", "X-ANNIVERSARY:2001-09-08"});
    addToCard("Dot Doe", {"X-EVOLUTION-SPOUSE:Cy Doe", "X-ANNIVERSARY:2001-09-08"});
    const Summary left = sync();
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Ann").toInt(), 1);
    EXPECT_TRUE(left.text().contains("Cy Doe")) << left.text().toStdString();
    EXPECT_TRUE(cards()["Cy Doe"].contains("X-EVOLUTION-SPOUSE:Dot Doe"));

    // Once the two have genders, the next sync makes the couple.
    db->exec("UPDATE People SET Gender = 'Male' WHERE FirstName = 'Cy'");
    db->exec("UPDATE People SET Gender = 'Female' WHERE FirstName = 'Dot'");
    sync();
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Ann").toInt(), 2);
    EXPECT_EQ(db->scalar("SELECT AnnYear FROM Ann WHERE Spouse1First = 'Dot'").toString(), "2001");
    EXPECT_TRUE(cards()["Cy Doe"].contains("X-EVOLUTION-SPOUSE:Dot Doe"));
}

// A spouse a card names who was not in the book is looked for again at each
// sync, under the names that sync gives the book's people: here the phone
// renames the man to the name his wife's card gives him.
TEST_F(SyncTest, ASpouseNotInTheBookIsFoundUnderTheNameTheSameSyncGivesThem) {
    putOnServer("i.vcf", card("i", "Ida", "Gray", {"X-GENDER:F", "X-EVOLUTION-SPOUSE:Jo Gray", "X-ANNIVERSARY:2000-01-02"}));
    putOnServer("j.vcf", card("j", "Joe", "Black", {"X-GENDER:M"}));
    // Others, so that the renaming sync touches a small part of the book.
    for (const QString& first : {"Al", "Bo", "Cy", "Di"}) putOnServer(first + ".vcf", card(first, first, "Moss"));
    const Summary first = sync();
    auto db = folder.open();
    ASSERT_TRUE(first.text().contains("the spouse Jo Gray is not in the book")) << first.text().toStdString();
    ASSERT_EQ(db->scalar("SELECT count(*) FROM Ann").toInt(), 0);

    putOnServer("j.vcf", card("j", "Jo", "Gray", {"X-GENDER:M"}));
    const Summary renamed = sync();
    EXPECT_EQ(renamed.changedHere, 1) << renamed.text().toStdString();
    EXPECT_EQ(db->rows("SELECT Spouse1First, Spouse2First, AnnYear FROM Ann"), QList<QVariantList>({{"Ida", "Jo", "2000"}}))
        << renamed.text().toStdString();
}

// Whatever the size of the book: a sync with nothing changed on either side
// asks the server what changed, and no more.
TEST_F(SyncTest, NothingChangedAtFiveThousandCardsTakesAHandfulOfRequests) {
    QElapsedTimer took;
    took.start();
    putManyCards(5000);
    std::printf("Radicale read 5,000 cards in %lld ms\n", took.restart());
    const Summary first = sync();
    std::printf("The first sync of 5,000 cards took %lld ms\n", took.restart());
    ASSERT_FALSE(first.refusedSomething) << first.text().toStdString();
    ASSERT_EQ(first.addedHere, 5000);
    const Summary quiet = sync();
    std::printf("A sync with nothing changed took %lld ms\n", took.restart());
    EXPECT_FALSE(quiet.refusedSomething) << quiet.text().toStdString();
    EXPECT_EQ(counts(quiet), "here +0 ~0 -0, there +0 ~0 -0, conflicts 0");
    EXPECT_LE(quiet.requests, 5);
}

// Another program writing the book: the sync waits as every change waits,
// then gives up in the usual words with nothing half done; the next sync
// does the work.
TEST_F(SyncTest, AnotherProgramsLockRefusesTheSyncWithNothingHalfDone) {
    folder.addPerson("Ann", "Lee");
    putOnServer("cy.vcf", card("cy-1", "Cy", "Doe"));
    const int wait = platform::lockWaitMs();
    platform::setLockWaitMs(200);
    {
        auto other = folder.open();
        other->begin();
        other->exec("UPDATE People SET City = 'Oslo'");
        const Summary s = sync();
        EXPECT_TRUE(s.refusedSomething);
        EXPECT_EQ(s.failure, platform::fileSentence(folder.database(), platform::FileTrouble::InUse));
        other->rollback();
    }
    platform::setLockWaitMs(wait);
    EXPECT_EQ(namesHere(), QStringList({"Ann Lee"}));
    EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM sqlite_master WHERE name = 'SyncedCards'").toInt(), 0);
    EXPECT_EQ(namesThere(), QStringList({"Cy Doe"}));
    EXPECT_FALSE(sync().refusedSomething);
    EXPECT_EQ(namesHere(), QStringList({"Ann Lee", "Cy Doe"}));
    EXPECT_EQ(namesThere(), namesHere());
}

// A sync stopped after it listed the server's changes and before its commit
// keeps the token it had: the next sync takes those changes, a removal on
// the server among them.
TEST_F(SyncTest, ASyncStoppedBeforeItsCommitLeavesTheTokenForTheNext) {
    folder.addPerson("Ann", "Lee");
    folder.addPerson("Bob", "Ray");
    folder.addPerson("Cy", "Doe");
    ASSERT_FALSE(sync().refusedSomething);
    const QByteArray token = folder.open()->scalar("SELECT Token FROM SyncedBook").toByteArray();
    addToCard("Ann Lee", {"EMAIL:ann@example.org"});
    ASSERT_TRUE(QFile::remove(server.bookFolder("ann", "contacts") + "/" + fileOf("Bob Ray")));
    // The job is stopped while the sync stands at "listed", as the program's
    // end stops it.
    std::atomic_bool listed{false};
    cardSync::watchSyncSteps([&](const char* step) {
        if (QByteArray(step) != "listed") return;
        listed = true;
        QElapsedTimer waited;
        waited.start();
        while (!platform::jobStopToken().stop_requested() && waited.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    shared::setProgramFolder(folder.path());
    Summary stopped;
    {
        const auto job = syncInAJob(stopped);
        waitUntil(listed);
        job->stop();
        job->join();
    }
    cardSync::watchSyncSteps({});
    ASSERT_TRUE(listed);
    EXPECT_EQ(stopped.trouble.failure, platform::dav::Failure::Stopped);
    EXPECT_EQ(folder.open()->scalar("SELECT Token FROM SyncedBook").toByteArray(), token);
    EXPECT_EQ(namesHere(), QStringList({"Ann Lee", "Bob Ray", "Cy Doe"}));

    const Summary next = sync();
    ASSERT_FALSE(next.refusedSomething) << next.text().toStdString();
    EXPECT_EQ(namesHere(), QStringList({"Ann Lee", "Cy Doe"}));
    EXPECT_EQ(people()["Ann Lee"]["Email"].toString(), "ann@example.org");
}

// A card removed on the server removes the person as the person editor's
// delete does: the couple goes, and with it the partner's copies of the
// wedding date.
TEST_F(SyncTest, ACoupledPersonsCardRemovedOnTheServerTakesTheCoupleWithIt) {
    folder.addPerson("Ann", "Lee", {{"Gender", "Female"}});
    folder.addPerson("Bob", "Lee", {{"Gender", "Male"}});
    folder.addPerson("Cy", "Doe");
    {
        auto db = folder.open();
        const qint64 ann = db->scalar("SELECT PeopleID FROM People WHERE FirstName = 'Ann'").toLongLong();
        const qint64 bob = db->scalar("SELECT PeopleID FROM People WHERE FirstName = 'Bob'").toLongLong();
        anniversaries::recordCouple(*db, ann, bob, {"June", "2", "1990"});
    }
    ASSERT_FALSE(sync().refusedSomething);
    ASSERT_TRUE(QFile::remove(server.bookFolder("ann", "contacts") + "/" + fileOf("Ann Lee")));
    const Summary s = sync();
    ASSERT_FALSE(s.refusedSomething) << s.text().toStdString();
    EXPECT_EQ(s.removedHere, 1);
    EXPECT_EQ(namesHere(), QStringList({"Bob Lee", "Cy Doe"}));
    auto db = folder.open();
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Ann").toInt(), 0);
    const auto bob = people()["Bob Lee"];
    for (const char* copy : {"AnnMonth", "AnnDate", "AnnYear"}) EXPECT_TRUE(bob[copy].toString().isEmpty()) << copy;
}

// A couple the server's cards give in any form the import reads is made by
// the sync: 4.0's RELATED naming the partner's card by UID, Android's
// relation 14 and event 1 with names family name first and no space; a
// spouse not in the book is said once.
TEST_F(SyncTest, CouplesInEveryFormTheImportReadsAreMade) {
    putOnServer("a.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:6a1f0c52-0000-4000-8000-00000000000a\r\n"
                         "N:Levi;Noa;;;\r\nFN:Noa Levi\r\nGENDER:F\r\nANNIVERSARY:20100612\r\n"
                         "RELATED;TYPE=spouse:urn:uuid:6a1f0c52-0000-4000-8000-00000000000b\r\nEND:VCARD\r\n");
    putOnServer("b.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:6a1f0c52-0000-4000-8000-00000000000b\r\n"
                         "N:Levi;Dan;;;\r\nFN:Dan Levi\r\nGENDER:M\r\nANNIVERSARY:20100612\r\n"
                         "RELATED;TYPE=spouse:urn:uuid:6a1f0c52-0000-4000-8000-00000000000a\r\nEND:VCARD\r\n");
    putOnServer("c.vcf", card("c", "서연", "박", {"FN:박서연", "X-GENDER:F",
                                                "X-ANDROID-CUSTOM:vnd.android.cursor.item/relation;김민준;14;;;;;;;;;;;;;",
                                                "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2012-10-20;1;;;;;;;;;;;;;"}));
    putOnServer("d.vcf", card("d", "민준", "김", {"FN:김민준", "X-GENDER:M",
                                                "X-ANDROID-CUSTOM:vnd.android.cursor.item/relation;박서연;14;;;;;;;;;;;;;",
                                                "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2012-10-20;1;;;;;;;;;;;;;"}));
    putOnServer("e.vcf", card("e", "Ida", "Gray", {"X-GENDER:F", "X-EVOLUTION-SPOUSE:Jo Gray", "X-ANNIVERSARY:2000-01-02"}));
    const Summary summary = sync();
    auto db = folder.open();
    EXPECT_EQ(db->rows("SELECT Spouse1First, Spouse2First, AnnMonth, AnnDate, AnnYear FROM Ann ORDER BY Spouse1First"),
              QList<QVariantList>({{"Noa", "Dan", "June", "12", "2010"}, {QStringLiteral("서연"), QStringLiteral("민준"), "October", "20", "2012"}}))
        << summary.text().toStdString();
    EXPECT_EQ(summary.text().count("Jo Gray"), 1) << summary.text().toStdString();
    EXPECT_FALSE(summary.text().contains("not in the book") && !summary.text().contains("Jo Gray is not"))
        << summary.text().toStdString();

    // The couples made stay as they are at the next sync, on both sides.
    const Summary again = sync();
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Ann").toInt(), 2) << again.text().toStdString();
    EXPECT_EQ(again.changedHere, 0) << again.text().toStdString();
    const Summary third = sync();
    EXPECT_EQ(third.changedHere + third.changedThere, 0) << third.text().toStdString();
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Ann").toInt(), 2);
}

// A record the sync made by the rules before today's (a number labelled
// "Office" then read as the home phone) is read again by today's once: the
// next change here goes out without taking the number off the server's card.
TEST_F(SyncTest, ARecordMadeByTheEarlierRulesIsReadAgainOnce) {
    putOnServer("w.vcf", card("w", "Wei", "Wang", {"item1.TEL:+86 10 6500 0001", "item1.X-ABLabel:Office"}));
    ASSERT_FALSE(sync().refusedSomething);
    auto db = folder.open();
    ASSERT_EQ(db->scalar("SELECT Business FROM People").toString(), "+86 10 6500 0001");
    // The book and the record as the earlier rules left them.
    db->exec("UPDATE People SET Phone = Business, Business = NULL");
    exchange::MappedPerson earlier = exchange::MappedPerson::deserialize(db->scalar("SELECT Mapped FROM SyncedCards").toByteArray());
    earlier.fields["Phone"] = earlier.fields["Business"];
    earlier.fields["Business"] = "";
    QByteArray bytes = earlier.serialize();
    bytes[3] = '1';  // "KMP1": the mark the earlier rules wrote
    db->exec("UPDATE SyncedCards SET Mapped = ?", {bytes});

    db->exec("UPDATE People SET Mobile = '+86 139 0000 0000'");
    const Summary summary = sync();
    EXPECT_EQ(summary.conflicts, 0) << summary.text().toStdString();
    const QByteArray there = cards()["Wei Wang"];
    EXPECT_TRUE(there.contains("item1.TEL:+86 10 6500 0001\r\n")) << there.toStdString();
    EXPECT_TRUE(there.contains("+86 139 0000 0000")) << there.toStdString();
    EXPECT_EQ(db->rows("SELECT Phone, Business FROM People"), QList<QVariantList>({{QVariant(), "+86 10 6500 0001"}}));
    const Summary again = sync();
    EXPECT_EQ(again.changedHere + again.changedThere, 0) << again.text().toStdString();
}
