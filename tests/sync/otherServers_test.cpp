// The sync against the other real servers from Debian, beside Radicale:
// Xandikos (behind the tests' Basic login proxy; sync-collection) and
// sabre/dav (a Digest login; no sync-collection, so the listing by ETag).
// curl stands for another client on the server's side (vdirsyncer 0.19 cannot
// log in with Digest).

#include "anniversaries/couples.h"
#include "platform/data/database.h"
#include "programfolder.h"
#include "sabreServer.h"
#include "shared/program.h"
#include "sync/syncRun.h"
#include "xandikosServer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using cardSync::Summary;

namespace {

// Lets the test hold either real server through one pointer, so one parametrized test body drives
// both; the test calls start first and reads bookUrl only after that succeeded.
class Server {
public:
    virtual ~Server() = default;
    virtual bool start() = 0;
    virtual QUrl bookUrl() const = 0;
    virtual QString error() const = 0;
};

// Fits any server class that has a (user, password) constructor and start, bookUrl and error
// members to the Server interface by forwarding each call to the one it owns, which lives as long
// as this wrapper.
template <class S>
class Running : public Server {
public:
    Running(const QString& user, const QString& password) : m_server(user, password) {}
    bool start() override { return m_server.start(); }
    QUrl bookUrl() const override { return m_server.bookUrl(); }
    QString error() const override { return m_server.error(); }

private:
    S m_server;
};

// One test parameter: name gives the instantiated test its suffix, and make builds a fresh server
// for the given login each time the test runs.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<Server>(const QString&, const QString&)> make;
};

// Each entry becomes one instance of the test; another server needs only a class that fits
// Running.
const Kind kKinds[] = {
    {"Xandikos", [](const QString& u, const QString& p) { return std::make_unique<Running<XandikosServer>>(u, p); }},
    {"SabreDav", [](const QString& u, const QString& p) { return std::make_unique<Running<SabreServer>>(u, p); }},
};

// Builds vCard 3.0 text with CRLF line ends, including one after END:VCARD; N holds the last name,
// then the first and three empty parts, FN the first then the last, and extra lines go before END
// in the order given. For example card("cy-1", "Cy", "Doe") holds UID:cy-1, N:Doe;Cy;;; and FN:Cy
// Doe.
QByteArray card(const QString& uid, const QString& first, const QString& last, const QStringList& lines = {}) {
    QStringList all{"BEGIN:VCARD", "VERSION:3.0", "UID:" + uid, "N:" + last + ";" + first + ";;;",
                    "FN:" + first + " " + last};
    all += lines;
    all += "END:VCARD";
    return (all.join("\r\n") + "\r\n").toUtf8();
}

// Puts the six counts on one line so a single EXPECT_EQ compares them all and a failure shows
// every count; "here" is the local database, "there" the server. A first sync that takes three
// cards and sends three people reads "here +3 ~0 -0, there +3 ~0 -0".
QString counts(const Summary& s) {
    return QString("here +%1 ~%2 -%3, there +%4 ~%5 -%6")
        .arg(s.addedHere)
        .arg(s.changedHere)
        .arg(s.removedHere)
        .arg(s.sentNew)
        .arg(s.changedThere)
        .arg(s.removedThere);
}

// Returns a square of one colour as base64 JPEG text, ready to follow
// "PHOTO;ENCODING=b;TYPE=JPEG:" on one card line; the side is what the test later checks on the
// picture stored here.
QString jpegOf(QColor color, int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return QString::fromLatin1(jpeg.toBase64());
}

// Another client of the address book: curl, logging in as the server asks
// (Basic or Digest), putting, removing and reading cards by their names.
class OtherClient {
public:
    // Keeps the login as user:password, the form curl's -u takes.
    OtherClient(const QUrl& book, const QString& user, const QString& password)
        : m_book(book), m_login(user + ":" + password) {}

    // The card goes in on curl's standard input (--data-binary @-), so its bytes and CRLF line
    // ends are sent unchanged; a PUT to a name already in the book replaces that card.
    bool put(const QString& name, const QByteArray& text) {
        return curl({"-X", "PUT", "-H", "Content-Type: text/vcard; charset=utf-8", "--data-binary", "@-",
                     url(name)}, text);
    }
    bool remove(const QString& name) { return curl({"-X", "DELETE", url(name)}); }
    // Every card in the book by its FN.
    std::map<QString, QByteArray> cards() {
        std::map<QString, QByteArray> out;
        // A Depth: 1 PROPFIND lists the book and its members; if it fails the map stays empty,
        // which the size checks then report.
        if (!curl({"-X", "PROPFIND", "-H", "Depth: 1", m_book.toString()})) return out;
        // Takes each href ending in .vcf, with or without a namespace prefix on the element, so
        // the book's own href is skipped.
        static const QRegularExpression href("<(?:[A-Za-z0-9]+:)?href>([^<]*\\.vcf)</");
        // Multiline so ^ and $ match at each line; the lazy capture with the optional \r leaves
        // the CR of a CRLF line end out of the name.
        static const QRegularExpression fn("^FN:(.*?)\\r?$", QRegularExpression::MultilineOption);
        QStringList hrefs;
        for (const auto& m : href.globalMatch(QString::fromUtf8(m_output))) hrefs << m.captured(1);
        // An href may be relative or absolute, so it is resolved against the book; a card whose
        // GET fails is left out, and of two cards with the same FN only the later one stays.
        for (const QString& h : hrefs)
            if (curl({m_book.resolved(QUrl(h)).toString()})) out[fn.match(QString::fromUtf8(m_output)).captured(1)] = m_output;
        return out;
    }
    // The last curl's output and error text together, for failure messages.
    QString said() const { return QString::fromUtf8(m_output); }

private:
    // Percent-encodes the whole name, slashes included, so it names a member directly inside the
    // book; the book URL needs its trailing slash, or resolving would replace its last segment.
    QString url(const QString& name) const {
        return m_book.resolved(QUrl(QString::fromLatin1(QUrl::toPercentEncoding(name)))).toString();
    }
    bool curl(const QStringList& arguments, const QByteArray& input = {}) {
        QProcess curl;
        // -sS hides progress but keeps error text, --fail turns an HTTP error into a nonzero exit,
        // and --anyauth lets curl pick Basic or Digest from the server's challenge.
        curl.start("curl", QStringList{"-sS", "--fail", "--anyauth", "-u", m_login} + arguments);
        curl.write(input);
        // Closing the write channel lets curl see the end of its standard input, also when there
        // is none to send.
        curl.closeWriteChannel();
        // A timeout after 60 seconds, a crash or a nonzero exit all count as failure.
        const bool done = curl.waitForFinished(60000) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
        // Kept whatever the outcome so said() can show why; error text follows output.
        m_output = curl.readAllStandardOutput() + curl.readAllStandardError();
        return done;
    }
    QUrl m_book;
    QString m_login;
    QByteArray m_output;
};

// Full names of everyone here, sorted so the comparisons do not depend on row order.
QStringList namesIn(const TempProgramFolder& folder) {
    QStringList out;
    auto db = folder.open();
    for (const QVariantList& row : db->rows("SELECT FirstName || ' ' || LastName FROM People")) out << row[0].toString();
    out.sort();
    return out;
}

class OtherServerTest : public ::testing::TestWithParam<Kind> {};

}  // namespace

// Two rounds of changes on both sides, each followed by a sync that must report just those changes
// and a further sync that must find nothing left to do.
TEST_P(OtherServerTest, ChangesRemovalsPhotosAndCouplesGoBothWays) {
    const std::unique_ptr<Server> server = GetParam().make("ann", "secret");
    ASSERT_TRUE(server->start()) << server->error().toStdString();
    const QUrl book = server->bookUrl();
    TempProgramFolder folder;
    shared::setProgramFolder(folder.path());
    auto sync = [&] { return cardSync::syncBook(folder.database(), {book, "ann", "secret", {}}); };

    // Here: Ann (with a photo) married to Bob, and Eve. There: Cy, Dot and
    // Fay.
    const qint64 ann = folder.addPerson("Ann", "Lee", {{"Gender", "Female"}});
    const qint64 bob = folder.addPerson("Bob", "Lee", {{"Gender", "Male"}});
    folder.addPerson("Eve", "Sol");
    QDir(folder.path()).mkpath("PeoplePics");
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The picture's file is named by the person's id; this BMP has to reach the server as a JPEG
    // photo, as the check after the first sync shows.
    ASSERT_TRUE(red.save(folder.file(QString("PeoplePics/%1.bmp").arg(ann)), "BMP"));
    auto db = folder.open();
    // The spouse line and the date as 1990-06-02 on Bob's card below come from this couple.
    anniversaries::recordCouple(*db, ann, bob, {"June", "2", "1990"});
    OtherClient phone(book, "ann", "secret");
    ASSERT_TRUE(phone.put("cy.vcf", card("cy-1", "Cy", "Doe", {"X-GENDER:Male"}))) << phone.said().toStdString();
    ASSERT_TRUE(phone.put("dot.vcf", card("dot-1", "Dot", "Doe", {"X-GENDER:Female"})));
    ASSERT_TRUE(phone.put("fay.vcf", card("fay-1", "Fay", "Ash")));

    const Summary first = sync();
    ASSERT_FALSE(first.refusedSomething) << first.text().toStdString();
    // Cy, Dot and Fay arrive here; Ann, Bob and Eve are sent new.
    EXPECT_EQ(counts(first), "here +3 ~0 -0, there +3 ~0 -0") << first.text().toStdString();
    EXPECT_EQ(namesIn(folder), QStringList({"Ann Lee", "Bob Lee", "Cy Doe", "Dot Doe", "Eve Sol", "Fay Ash"}));
    auto there = phone.cards();
    // Six: the three cards curl put plus the three the sync sent.
    EXPECT_EQ(there.size(), 6u) << phone.said().toStdString();
    EXPECT_TRUE(there["Ann Lee"].contains("PHOTO;ENCODING=b;TYPE=JPEG")) << there["Ann Lee"].toStdString();
    EXPECT_TRUE(there["Bob Lee"].contains("X-EVOLUTION-SPOUSE:Ann Lee")) << there["Bob Lee"].toStdString();
    EXPECT_TRUE(there["Bob Lee"].contains("1990-06-02"));
    const Summary again = sync();
    EXPECT_EQ(counts(again), "here +0 ~0 -0, there +0 ~0 -0") << again.text().toStdString();

    // Here: Bob moves to Oslo, Eve is removed. There: Cy gets an e-mail and a
    // photo, Cy and Dot marry, Fay is removed.
    db->exec("UPDATE People SET City = 'Oslo' WHERE PeopleID = ?", {bob});
    db->exec("DELETE FROM People WHERE FirstName = 'Eve'");
    // A PUT to the same name replaces Cy's card; his and Dot's cards name each other and give the
    // same anniversary.
    ASSERT_TRUE(phone.put("cy.vcf", card("cy-1", "Cy", "Doe",
                                         {"X-GENDER:Male", "EMAIL:cy@example.org", "X-EVOLUTION-SPOUSE:Dot Doe",
                                          "X-ANNIVERSARY:2001-09-08",
                                          "PHOTO;ENCODING=b;TYPE=JPEG:" + jpegOf(Qt::blue, 20)})));
    ASSERT_TRUE(phone.put("dot.vcf", card("dot-1", "Dot", "Doe",
                                          {"X-GENDER:Female", "X-EVOLUTION-SPOUSE:Cy Doe", "X-ANNIVERSARY:2001-09-08"})));
    ASSERT_TRUE(phone.remove("fay.vcf"));

    const Summary both = sync();
    ASSERT_FALSE(both.refusedSomething) << both.text().toStdString();
    // Here Cy and Dot change and Fay goes; there Bob changes and Eve goes. Cy counts once, though
    // his card gained an e-mail, a spouse and a photo.
    EXPECT_EQ(counts(both), "here +0 ~2 -1, there +0 ~1 -1") << both.text().toStdString();
    EXPECT_EQ(namesIn(folder), QStringList({"Ann Lee", "Bob Lee", "Cy Doe", "Dot Doe"}));
    EXPECT_EQ(db->scalar("SELECT Email FROM People WHERE FirstName = 'Cy'").toString(), "cy@example.org");
    const qint64 cy = db->scalar("SELECT PeopleID FROM People WHERE FirstName = 'Cy'").toLongLong();
    // The 20 by 20 JPEG from Cy's card is stored as the BMP under his id here, so the size shows
    // it came through.
    EXPECT_EQ(QImage(folder.file(QString("PeoplePics/%1.bmp").arg(cy))).size(), QSize(20, 20));
    // The couple is found with Dot on either side; the year comes from the cards' X-ANNIVERSARY.
    EXPECT_EQ(db->scalar("SELECT AnnYear FROM Ann WHERE Spouse1First = 'Dot' OR Spouse2First = 'Dot'").toString(), "2001");
    there = phone.cards();
    EXPECT_EQ(there.size(), 4u);
    EXPECT_TRUE(there["Bob Lee"].contains("Oslo")) << there["Bob Lee"].toStdString();
    // count rather than [] so the lookup does not add an empty entry.
    EXPECT_EQ(there.count("Eve Sol"), 0u);
    const Summary still = sync();
    EXPECT_EQ(counts(still), "here +0 ~0 -0, there +0 ~0 -0") << still.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, OtherServerTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });
