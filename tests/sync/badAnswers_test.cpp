// Answers a sync cannot place, made by a proxy in front of Radicale: each
// fails that sync with its words and exit 1, changes nothing here, moves no
// token, and the next sound sync brings everything the failed one skipped.

#include "syncFixture.h"

#include "answerProxy.h"
#include "keyringSession.h"
#include "shell/commandLine.h"
#include "sync/syncAccount.h"

#include <QTextStream>

namespace {

// Every row of the book and of the sync's record, as text.
QString bookRows(const TempProgramFolder& f) {
    auto db = f.open();
    QStringList out;
    for (const char* table : {"People", "Ann", "SyncedBook", "SyncedCards", "SyncUnreadable"}) {
        if (db->scalar("SELECT count(*) FROM sqlite_master WHERE name = ?", {QString(table)}).toInt() == 0) continue;
        for (const QVariantList& row : db->rows(QString("SELECT * FROM %1 ORDER BY 1").arg(table))) {
            QStringList cells;
            for (const QVariant& v : row) cells << v.toString();
            out << QString(table) + ": " + cells.join('|');
        }
    }
    return out.join('\n');
}

}  // namespace

class BadAnswerTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        ASSERT_TRUE(KeyringSession::useInThisProcess().started());
        ASSERT_TRUE(proxy.start(server.port())) << proxy.error().toStdString();
        account.address = proxy.through(book).toString();
        account.user = "ann";
        account.bookUrl = account.address;
        account.bookName = "Contacts";
        cardSync::storeAccount(*folder.open(), account);
        cardSync::keepPassword(account, "secret");
    }
    void TearDown() override { cardSync::dropPassword(account); }

    int run(const QStringList& more = {}) {
        output.clear();
        errors.clear();
        QTextStream out(&output), err(&errors);
        return shell::runCommandLine(folder.path(), QStringList{"Almanor", "--sync"} + more, out, err,
                                     folder.file("lock"));
    }
    QString server_() const { return proxy.through(book).authority(); }
    QString firstError() const { return errors.section('\n', 0, 0); }

    // Ann, Bob and Dot synced; then the phone changes Ann, removes Bob and
    // adds Cy.
    void phoneChangesAfterASync() {
        folder.addPerson("Ann", "Lee");
        folder.addPerson("Bob", "Ray");
        folder.addPerson("Dot", "Fox");
        ASSERT_EQ(run(), shell::kDone) << errors.toStdString();
        addToCard("Ann Lee", {"EMAIL:ann@example.org"});
        ASSERT_TRUE(QFile::remove(server.bookFolder("ann", "contacts") + "/" + fileOf("Bob Ray")));
        putOnServer("cy.vcf", card("cy-1", "Cy", "Doe"));
    }
    // The next sound sync brings every change the phone made.
    void aSoundSyncBringsEverything() {
        proxy.setFault({});
        EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
        EXPECT_EQ(namesHere(), QStringList({"Ann Lee", "Cy Doe", "Dot Fox"}));
        EXPECT_EQ(namesThere(), namesHere());
        EXPECT_EQ(people()["Ann Lee"]["Email"].toString(), "ann@example.org");
    }

    AnswerProxy proxy;
    cardSync::Account account;
    QString output, errors;
};

TEST_F(BadAnswerTest, AnAnswerTheSyncCannotPlaceFailsItWithNothingTaken) {
    phoneChangesAfterASync();
    const QString ann = fileOf("Ann Lee");
    const QString outside = "The server " + server_() + " answered with a card outside the address book. Nothing was synced.";
    struct Case {
        QString fault;
        QString message;
    };
    const Case cases[] = {
        {"no-href " + ann,
         "The server " + server_() + " answered with a card without its address (href). Nothing was synced."},
        {"outside-href " + ann + " ../../other/x.vcf", outside},
        {"outside-href " + ann + " http://elsewhere.example/ann/contacts/" + ann, outside},
        {"multiget-404 " + ann, "The server " + server_() + " lists a card that it then does not give. Nothing was synced."},
        {"listing-500", "The server " + server_() + " answered with an error (HTTP status 500)."},
    };
    const QString before = bookRows(folder);
    for (const Case& c : cases) {
        proxy.setFault(c.fault);
        EXPECT_EQ(run(), shell::kRefused) << c.fault.toStdString();
        EXPECT_EQ(firstError(), c.message) << c.fault.toStdString();
        EXPECT_EQ(bookRows(folder), before) << c.fault.toStdString();
        EXPECT_EQ(namesThere(), QStringList({"Ann Lee", "Cy Doe", "Dot Fox"})) << c.fault.toStdString();
    }
    aSoundSyncBringsEverything();
}

// Xandikos answers 500 to a token it no longer knows: the same sync lists
// the book in full by ETag, and takes every change without doubling anyone.
TEST_F(BadAnswerTest, AServerFailingTheTokenIsListedInFullInTheSameSync) {
    phoneChangesAfterASync();
    proxy.setFault("token-500");
    EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
    EXPECT_EQ(namesHere(), QStringList({"Ann Lee", "Cy Doe", "Dot Fox"}));
    EXPECT_EQ(people()["Ann Lee"]["Email"].toString(), "ann@example.org");
    // The old token is not asked about again.
    EXPECT_TRUE(folder.open()->scalar("SELECT Token FROM SyncedBook").toByteArray().isEmpty());
    folder.addPerson("Eve", "Sol");
    EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
    EXPECT_EQ(namesThere(), QStringList({"Ann Lee", "Cy Doe", "Dot Fox", "Eve Sol"}));
}

// A card the listing named and the multiget does not give, because the phone
// removed it meanwhile: a removal, in the same sync.
TEST_F(BadAnswerTest, ACardGoneBetweenTheListingAndTheFetchIsARemoval) {
    phoneChangesAfterASync();
    proxy.setFault("gone-after-listing " + fileOf("Ann Lee"));
    EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
    EXPECT_EQ(namesHere(), QStringList({"Cy Doe", "Dot Fox"}));
    EXPECT_EQ(namesThere(), namesHere());
}

// A card that cannot be read is said and the rest synced; it is fetched at
// every sync until it can be read, even when the listing no longer names it.
TEST_F(BadAnswerTest, AnUnreadableCardIsFetchedAgainUntilItCanBeRead) {
    phoneChangesAfterASync();
    proxy.setFault("not-vcard cy.vcf");
    EXPECT_EQ(run(), shell::kRefused);
    EXPECT_TRUE(errors.contains("could not be read")) << errors.toStdString();
    EXPECT_EQ(namesHere(), QStringList({"Ann Lee", "Dot Fox"}));
    EXPECT_EQ(run(), shell::kRefused);
    aSoundSyncBringsEverything();
}

// The server lists none of the recorded cards, or more than half of the
// synced people and more than five are gone there: the sync is held with
// nothing taken, until the user takes the removals.
TEST_F(BadAnswerTest, ASyncThatWouldEmptyTheBookIsHeldUntilTheUserSays) {
    struct Case {
        int synced, removedThere;
        bool held;
    };
    const Case cases[] = {{10, 6, true}, {10, 5, false}, {1, 1, true}, {12, 12, true}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.removedThere) + " of " + std::to_string(c.synced);
        folder.open()->exec("DELETE FROM People");
        proxy.setFault({});
        for (int i = 0; i < c.synced; ++i) folder.addPerson(QString("P%1").arg(i), "Lee");
        ASSERT_EQ(run(), shell::kDone) << errors.toStdString();
        ASSERT_EQ(namesThere().size(), c.synced) << what;
        for (int i = 0; i < c.removedThere; ++i)
            ASSERT_TRUE(QFile::remove(server.bookFolder("ann", "contacts") + "/" + fileOf(QString("P%1 Lee").arg(i))));
        const QString before = bookRows(folder);
        if (!c.held) {
            EXPECT_EQ(run(), shell::kDone) << what << errors.toStdString();
            EXPECT_EQ(namesHere().size(), c.synced - c.removedThere) << what;
            continue;
        }
        for (int again = 0; again < 2; ++again) {
            EXPECT_EQ(run(), shell::kRefused) << what;
            EXPECT_EQ(firstError(), QString("The server lists %1 fewer people than last time. Open Database > Sync "
                                            "with a server… to decide.")
                                        .arg(c.removedThere))
                << what;
            EXPECT_TRUE(errors.contains("Almanor --sync --allow-removals")) << what;
            EXPECT_EQ(bookRows(folder), before) << what;
        }
        EXPECT_EQ(run({"--allow-removals"}), shell::kDone) << what << errors.toStdString();
        EXPECT_EQ(namesHere().size(), c.synced - c.removedThere) << what;
        EXPECT_EQ(namesThere(), namesHere()) << what;
        EXPECT_EQ(run(), shell::kDone) << what << errors.toStdString();
    }
}

// 412 to every send of one card: the sync says who was left unsent and
// exits 1; the change stays to send and goes once the server takes it.
TEST_F(BadAnswerTest, AChangeTheServerRefusesAtEverySendIsSaidAndStaysToSend) {
    folder.addPerson("Ann", "Lee");
    ASSERT_EQ(run(), shell::kDone) << errors.toStdString();
    folder.open()->exec("UPDATE People SET City = 'Oslo'");
    proxy.setFault("precondition-sends");
    EXPECT_EQ(run(), shell::kRefused);
    EXPECT_TRUE(errors.contains("Ann Lee: the server refused the change at each of 3 tries, as changed there "
                                "meanwhile; it stays to send"))
        << errors.toStdString();
    EXPECT_FALSE(cards()["Ann Lee"].contains("Oslo"));
    proxy.setFault({});
    EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
    EXPECT_TRUE(cards()["Ann Lee"].contains("Oslo"));
    EXPECT_EQ(people()["Ann Lee"]["City"].toString(), "Oslo");
}

// A server that stores a card otherwise than it was sent (DAViCal takes the
// escapes out of an address), saying no ETag for it, or the ETag of the card
// as sent while it lists another, or failing the question for the ETags
// right after the sends: the card as stored is recorded as this book's own,
// said once, and is no change at the next sync; a later change of it on the
// server is.
class StoredOtherwiseTest : public BadAnswerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StoredOtherwiseTest, ACardStoredOtherwiseThanSentChangesNothingHere) {
    folder.addPerson("Ann", "Lee", {{"Street", "12 High St; Flat 2"}, {"City", "Leeds"}, {"Postal", "LS1"}});
    folder.addPerson("Bob", "Ray", {{"Mobile", "555 0101"}});
    const auto before = people();
    proxy.setFault(GetParam());
    ASSERT_EQ(run(), shell::kDone) << errors.toStdString();
    QString said = output;
    ASSERT_FALSE(cards()["Ann Lee"].contains("High St\\;")) << "the proxy did not rewrite the card";
    // Where the server could not be asked how it stored the cards, the next
    // sync reads them back.
    proxy.setFault({});
    EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
    said += output;
    EXPECT_EQ(said.count("The server changed the address of Ann Lee when it stored it."), 1) << said.toStdString();
    EXPECT_FALSE(said.contains("of Bob Ray")) << said.toStdString();
    EXPECT_TRUE(output.contains("Here: 0 added, 0 changed, 0 removed.")) << output.toStdString();
    EXPECT_EQ(people(), before);
    EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
    EXPECT_FALSE(output.contains("The server changed")) << output.toStdString();
    // The next change here sends the address as the book holds it.
    folder.open()->exec("UPDATE People SET Mobile = '555 0202' WHERE FirstName = 'Ann'");
    EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
    EXPECT_TRUE(cards()["Ann Lee"].contains("High St\\;")) << cards()["Ann Lee"].toStdString();
    EXPECT_EQ(people()["Ann Lee"]["City"].toString(), "Leeds");
    // The phone's later change of a card stored otherwise comes here.
    proxy.setFault(GetParam());
    folder.open()->exec("UPDATE People SET Mobile = '555 0303' WHERE FirstName = 'Ann'");
    ASSERT_EQ(run(), shell::kDone) << errors.toStdString();
    proxy.setFault({});
    ASSERT_EQ(run(), shell::kDone) << errors.toStdString();
    addToCard("Ann Lee", {"EMAIL:ann@example.org"});
    EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
    EXPECT_EQ(people()["Ann Lee"]["Email"].toString(), "ann@example.org");
    EXPECT_EQ(people()["Ann Lee"]["Mobile"].toString(), "555 0303");
    EXPECT_EQ(people()["Ann Lee"]["City"].toString(), "Leeds");
}

INSTANTIATE_TEST_SUITE_P(Answers, StoredOtherwiseTest, ::testing::Values("rewrite-put", "rewrite-put-etag",
                                                                         "rewrite-put-no-etags"),
                         [](const auto& info) {
                             return std::string(info.index == 0   ? "WithoutEtag"
                                                : info.index == 1 ? "WithEtagOfSent"
                                                                  : "NotAskedAfterSends");
                         });

// A record made before cards could wait for their stored form, without the
// column that marks them: its first sync reads it and sends a change.
TEST_F(BadAnswerTest, ARecordMadeBeforeTheUnconfirmedMarkSyncs) {
    folder.addPerson("Ann", "Lee");
    ASSERT_EQ(run(), shell::kDone) << errors.toStdString();
    folder.open()->exec("ALTER TABLE SyncedCards DROP COLUMN Unconfirmed");
    folder.open()->exec("UPDATE People SET City = 'Oslo' WHERE FirstName = 'Ann'");
    EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
    EXPECT_TRUE(cards()["Ann Lee"].contains("Oslo")) << cards()["Ann Lee"].toStdString();
    EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
    EXPECT_TRUE(output.contains("Here: 0 added, 0 changed, 0 removed.")) << output.toStdString();
}

// A book the user may read and not change (403 to a send): the server's
// changes come here, this book's stay here to send, each sync says how many
// wait and names them; once the server takes changes, they go.
TEST_F(BadAnswerTest, ABookThatTakesNoChangesSyncsOneWay) {
    folder.addPerson("Ann", "Lee");
    folder.addPerson("Bob", "Ray");
    ASSERT_EQ(run(), shell::kDone) << errors.toStdString();
    folder.open()->exec("UPDATE People SET City = 'Oslo' WHERE FirstName = 'Ann'");
    folder.addPerson("Cy", "Doe");
    addToCard("Bob Ray", {"EMAIL:bob@example.org"});
    proxy.setFault("forbid-sends");
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
        EXPECT_TRUE(output.contains("The server takes no changes to this address book: 2 people changed here stay "
                                    "here."))
            << output.toStdString();
        EXPECT_TRUE(output.contains("Ann Lee: changed here, waiting to send")) << output.toStdString();
        EXPECT_TRUE(output.contains("Cy Doe: changed here, waiting to send")) << output.toStdString();
        EXPECT_EQ(people()["Bob Ray"]["Email"].toString(), "bob@example.org");
        EXPECT_EQ(namesThere(), QStringList({"Ann Lee", "Bob Ray"}));
    }
    proxy.setFault({});
    EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
    EXPECT_FALSE(output.contains("takes no changes")) << output.toStdString();
    EXPECT_EQ(namesThere(), QStringList({"Ann Lee", "Bob Ray", "Cy Doe"}));
    EXPECT_TRUE(cards()["Ann Lee"].contains("Oslo"));
    EXPECT_EQ(namesHere(), namesThere());
}

// A book whose privilege set grants no write, from the proxy or from
// Radicale's own rights: from the first sync on, the server's cards and
// changes come here and nothing is sent; each sync says how many people
// wait and names them.
class ReadOnlyBookTest : public BadAnswerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReadOnlyBookTest, ABookWithoutWritePrivilegeIsSentNothing) {
    if (GetParam()) {
        server.letReadOnly("ann", "contacts");
        server.stop();
        ASSERT_TRUE(server.start()) << server.error().toStdString();
    } else {
        proxy.setFault("no-write-privilege");
    }
    folder.addPerson("Ann", "Lee");
    folder.addPerson("Bob", "Ray");
    putOnServer("cy.vcf", card("cy-1", "Cy", "Doe"));
    EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
    EXPECT_TRUE(output.contains("The server takes no changes to this address book: 2 people changed here stay here."))
        << output.toStdString();
    EXPECT_EQ(namesHere(), QStringList({"Ann Lee", "Bob Ray", "Cy Doe"}));
    addToCard("Cy Doe", {"EMAIL:cy@example.org"});
    folder.open()->exec("UPDATE People SET City = 'Oslo' WHERE FirstName = 'Cy'");
    EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
    EXPECT_EQ(people()["Cy Doe"]["Email"].toString(), "cy@example.org");
    for (const char* who : {"Ann Lee", "Bob Ray", "Cy Doe"})
        EXPECT_TRUE(output.contains(QString(who) + ": changed here, waiting to send")) << output.toStdString();
    EXPECT_TRUE(output.contains("The server takes no changes to this address book: 3 people changed here stay here."))
        << output.toStdString();
    EXPECT_EQ(namesThere(), QStringList({"Cy Doe"}));
    for (const QString& request : proxy.requests())
        EXPECT_FALSE(request.startsWith("PUT ") || request.startsWith("DELETE ")) << request.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rights, ReadOnlyBookTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "RadicalesOwn" : "PrivilegeSetWithoutWrite");
});

// A server that gives no privilege set is taken as letting the user change
// the book.
TEST_F(BadAnswerTest, ABookWithoutPrivilegeSetIsSentItsChanges) {
    proxy.setFault("no-privilege-set");
    folder.addPerson("Ann", "Lee");
    ASSERT_EQ(run(), shell::kDone) << errors.toStdString();
    folder.addPerson("Bob", "Ray");
    ASSERT_EQ(run(), shell::kDone) << errors.toStdString();
    EXPECT_FALSE(output.contains("takes no changes")) << output.toStdString();
    EXPECT_EQ(namesThere(), QStringList({"Ann Lee", "Bob Ray"}));
}
