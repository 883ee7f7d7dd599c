// One person onto one card and back for the sync, without a window or a
// network: every writer's cards sent back unchanged byte for byte, a field
// changed here touching only its own lines, the values of a row, merges of
// two sides, and the key of the first sync's matching.

#include "exchange/cardMapping.h"
#include "exchange/contactsExchange.h"
#include "exchangeBook.h"
#include "platform/core/clock.h"
#include "platform/data/database.h"
#include "platform/exchange/vcard.h"
#include "shared/personPhotos.h"
#include "shared/program.h"
#include "programfolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

namespace {

using exchange::MappedPerson;

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The cards of a file of the test cards, each as its own bytes: the lines
// from its BEGIN to its END, as the reader found them.
QList<QByteArray> cardsOf(const char* name) {
    const QByteArray all = fileBytes(QStringLiteral(KINFOLIO_TEST_CARDS "/") + QLatin1String(name));
    const QList<QByteArray> lines = all.split('\n');
    QBuffer buffer;
    buffer.setData(all);
    buffer.open(QIODevice::ReadOnly);
    platform::exchange::VCardReader reader(buffer);
    QList<QByteArray> cards;
    for (platform::exchange::VCard card; reader.next(card);) {
        if (card.endLine == 0) continue;
        QByteArray text;
        for (int l = card.line - 1; l < card.endLine; ++l) text += lines[l] + '\n';
        cards.append(text);
    }
    return cards;
}

// The physical lines of a card.
QList<QByteArray> linesOf(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QByteArray jpegOf(const QImage& picture) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    picture.save(&b, "JPEG", 90);
    return bytes;
}

// A picture whose JPEG is never the same pixels as itself: a colour
// with a pattern over it.
QImage picture(QColor color, QSize size = {6, 4}) {
    QImage p(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            p.setPixelColor(x, y, QColor((color.red() + x * 37 + y * 11) % 256, (color.green() + x * y * 7) % 256,
                                         (color.blue() + (x ^ y) * 23) % 256));
    return p;
}

MappedPerson someone() {
    MappedPerson p;
    for (const QString& c : exchange::mappedColumns()) p.fields[c] = "";
    p.fields["FirstName"] = "Ann";
    p.fields["LastName"] = "Lee";
    p.fields["Phone"] = "111";
    p.fields["City"] = "Leeds";
    p.fields["Notes"] = "Old friend";
    p.photoHash = "p0";
    return p;
}

MappedPerson with(MappedPerson p, const QString& column, const QString& value) {
    p.fields[column] = value;
    return p;
}

const char* const kWriters[] = {"android21.vcf",     "androidOwn21.vcf",   "apple30.vcf",       "appleOwn30.vcf",
                                "evolution30.vcf",   "evolutionOwn30.vcf", "googleOwn30.vcf",   "kaddressbookOwn30.vcf",
                                "kde30.vcf",         "nextcloudOwn30.vcf", "outlookOwn21.vcf",  "thunderbird40.vcf",
                                "thunderbirdOwn40.vcf"};

class CardMappingTest : public ExchangeBookTest {};

}  // namespace

TEST(CardMapping, EveryWritersCardGoesBackByteForByteWhenNothingChanged) {
    for (const char* file : kWriters) {
        ASSERT_FALSE(cardsOf(file).isEmpty()) << file;
        for (const QByteArray& card : cardsOf(file)) {
            const exchange::CardReading r = exchange::readCard(card);
            ASSERT_TRUE(r.unreadable.isEmpty()) << file << ": " << r.unreadable.toStdString();
            EXPECT_EQ(exchange::cardToSend(r.mapped, {}, card, r.uid), card) << file;
        }
    }
}

// A change here rewrites the lines the field was read from and nothing else:
// the card reads back as the change, and every line that went is one of
// that field's.
TEST(CardMapping, AFieldChangedHereTouchesOnlyItsOwnLines) {
    struct Case {
        const char* column;
        const char* value;
        QStringList properties;  // the only properties whose lines may go
    };
    const Case cases[] = {
        {"Mobile", "+1 555 0100", {"TEL"}},
        {"Phone", "+1 555 0101", {"TEL"}},
        {"Business", "", {"TEL"}},
        {"Email", "new@example.org", {"EMAIL"}},
        {"City", "Springfield", {"ADR"}},
        {"Street", "1 New Road", {"ADR"}},
        {"SecondAddress", "Flat 9", {"ADR"}},
        {"FirstName", "Zed", {"N", "FN"}},
        {"Notes", "Changed here,\nover two lines; with a comma", {"NOTE"}},
        {"BirthYear", "1981", {"BDAY"}},
        {"Gender", "Female", {"GENDER", "X-GENDER"}},
    };
    for (const char* file : kWriters)
        for (const QByteArray& card : cardsOf(file)) {
            const exchange::CardReading r = exchange::readCard(card);
            if (r.version == QLatin1String("2.1")) continue;  // a server holds 3.0 and 4.0
            for (const Case& c : cases) {
                MappedPerson now = with(r.mapped, c.column, c.value);
                if (QLatin1String(c.column) == QLatin1String("BirthYear") && now.fields["BirthMonth"].isEmpty()) continue;
                const QByteArray sent = exchange::cardToSend(now, {}, card, r.uid);
                const std::string where = std::string(file) + " " + c.column;
                EXPECT_EQ(exchange::readCard(sent).mapped, now) << where << "\n" << sent.toStdString();
                const QList<QByteArray> after = linesOf(sent);
                for (const QByteArray& l : linesOf(card)) {
                    if (after.contains(l)) continue;
                    static const QRegularExpression head("^(?:[A-Za-z0-9-]+\\.)?([A-Za-z-]+)[;:]");
                    const auto m = head.match(QString::fromUtf8(l));
                    const bool continuation = l.startsWith(' ') || l.startsWith('\t');
                    EXPECT_TRUE(continuation || (m.hasMatch() && c.properties.contains(m.captured(1).toUpper())))
                        << where << ": " << l.toStdString();
                }
            }
        }
}

TEST(CardMapping, KeepsTheCardsOwnFormsWhereItWritesAValue) {
    const QByteArray card30 =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u1\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\n"
        "item1.TEL;type=pref:+1 555 0000\r\nitem1.X-ABLabel:_$!<Mobile>!$_\r\n"
        "TEL;VALUE=uri;TYPE=work:tel:+1 555 0002\r\nORG:Acme\r\nEND:VCARD\r\n";
    MappedPerson now = exchange::readCard(card30).mapped;
    now.fields["Mobile"] = "+1 555 9999";
    now.fields["Business"] = "+1 555 7777";
    now.spouseName = "Bob Lee";
    now.anniversary = "2001-06-09";
    const QByteArray sent = exchange::cardToSend(now, {}, card30, "u1");
    EXPECT_TRUE(sent.contains("item1.TEL;type=pref:+1 555 9999\r\nitem1.X-ABLabel:_$!<Mobile>!$_\r\n")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("TEL;VALUE=uri;TYPE=work:tel:+1 555 7777\r\n"));
    EXPECT_TRUE(sent.contains("X-ANNIVERSARY:2001-06-09\r\nX-EVOLUTION-ANNIVERSARY:2001-06-09\r\n"));
    EXPECT_TRUE(sent.contains("X-EVOLUTION-SPOUSE:Bob Lee\r\n"));
    EXPECT_TRUE(sent.contains("ORG:Acme\r\nX-ANNIVERSARY"));  // added before END, after the card's own
    EXPECT_TRUE(sent.endsWith("END:VCARD\r\n"));

    // A 4.0 card gets 4.0's forms (but for the photo), in its own line ends.
    const QByteArray card40 = "BEGIN:VCARD\nVERSION:4.0\nUID:u2\nN:Lee;Ann;;;\nFN:Ann Lee\nEND:VCARD\n";
    MappedPerson now40 = exchange::readCard(card40).mapped;
    now40.spouseName = "Bob Lee";
    now40.anniversary = "--06-09";
    now40.fields["BirthMonth"] = "February";
    now40.fields["BirthDate"] = "29";
    const QByteArray jpeg = jpegOf(picture(Qt::red));
    now40.photoHash = "abc";
    const QByteArray sent40 = exchange::cardToSend(now40, jpeg, card40, "u2");
    EXPECT_TRUE(sent40.contains("\nBDAY:--0229\n")) << sent40.toStdString();
    EXPECT_TRUE(sent40.contains("\nANNIVERSARY:--0609\n"));
    EXPECT_TRUE(sent40.contains("\nRELATED;TYPE=spouse;VALUE=text:Bob Lee\n"));
    // The photo in the binary form a server parsing through vobject keeps
    // (Radicale cuts a data: URI at its comma).
    EXPECT_TRUE(sent40.contains("\nPHOTO;ENCODING=b;TYPE=JPEG;X-KINFOLIO-PHOTO=abc-"));
    EXPECT_FALSE(sent40.contains('\r'));
    const exchange::CardReading back = exchange::readCard(sent40);
    EXPECT_EQ(back.mapped, now40);
    EXPECT_EQ(back.photo, jpeg);

    // The photo gone here, the spouse's RELATED by UID and its date go.
    MappedPerson single = back.mapped;
    single.photoHash.clear();
    single.spouseName.clear();
    single.anniversary.clear();
    const QByteArray sentSingle = exchange::cardToSend(single, {}, sent40, "u2");
    EXPECT_EQ(sentSingle, "BEGIN:VCARD\nVERSION:4.0\nUID:u2\nN:Lee;Ann;;;\nFN:Ann Lee\nBDAY:--0229\nEND:VCARD\n");
}

// Apple's labelled forms are written in place, label kept; a form that
// goes takes its label with it.
TEST(CardMapping, ALabelledFormKeepsItsLabelAndGoesWithIt) {
    const QByteArray card = cardsOf("apple30.vcf").first();
    MappedPerson now = exchange::readCard(card).mapped;
    ASSERT_EQ(now.spouseName, "Pedro Ruiz");
    now.anniversary = "2000-01-02";
    QByteArray sent = exchange::cardToSend(now, {}, card, {});
    EXPECT_TRUE(sent.contains("item3.X-ABDATE;type=pref:2000-01-02\r\nitem3.X-ABLabel:_$!<Anniversary>!$_\r\n"))
        << sent.toStdString();
    EXPECT_TRUE(sent.contains("item4.X-ABRELATEDNAMES;type=pref:Pedro Ruiz\r\n"));
    now.spouseName.clear();
    now.anniversary.clear();
    sent = exchange::cardToSend(now, {}, card, {});
    EXPECT_FALSE(sent.contains("item3.")) << sent.toStdString();
    EXPECT_FALSE(sent.contains("item4."));
    EXPECT_TRUE(sent.contains("item1.X-ABLabel:_$!<Mobile>!$_\r\n"));
    EXPECT_EQ(exchange::readCard(sent).mapped, now);
}

TEST(CardMapping, ANewCardIsTheExportsVersionThreeWithTheUidGiven) {
    MappedPerson now = someone();
    now.fields["Street"] = "5 Quay St";
    now.fields["City"] = "Galway";
    now.fields["Mobile"] = "+353 85 1";
    now.fields["Email"] = "ann@example.ie";
    now.fields["BirthMonth"] = "July";
    now.fields["BirthDate"] = "4";
    now.fields["Gender"] = "Female";
    now.fields["Notes"] = "Likes tea; and cake";
    now.fields["Phone"] = "";
    now.spouseName = "Liam Lee";
    now.anniversary = "1995-08-12";
    const QByteArray jpeg = jpegOf(picture(Qt::blue));
    now.photoHash = "feed";
    const QByteArray sent = exchange::cardToSend(now, jpeg, {}, "urn:uuid:1234");
    EXPECT_TRUE(sent.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:uuid:1234\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"))
        << sent.toStdString();
    EXPECT_TRUE(sent.contains("\r\nADR;TYPE=home:;;5 Quay St;Galway;;;\r\n"));
    EXPECT_TRUE(sent.contains("\r\nBDAY;X-APPLE-OMIT-YEAR=1604:1604-07-04\r\n"));
    EXPECT_TRUE(sent.contains("\r\nGENDER:F\r\nX-GENDER:Female\r\n"));
    EXPECT_TRUE(sent.contains("\r\nNOTE:Likes tea\\; and cake\r\n"));
    EXPECT_TRUE(sent.contains("\r\nPHOTO;ENCODING=b;TYPE=JPEG;X-KINFOLIO-PHOTO=feed-"));
    const exchange::CardReading back = exchange::readCard(sent);
    EXPECT_EQ(back.uid, "urn:uuid:1234");
    EXPECT_EQ(back.version, "3.0");
    EXPECT_EQ(back.mapped, now);
}

// The columns keep 30 characters: a longer value read and written back is
// not a change, and a change beside it does not send it back cut.
TEST(CardMapping, AValueCutToItsColumnIsNoChangeAndIsNeverSentBackCut) {
    const QByteArray street = "1234 Extraordinarily Long Boulevard West";  // 40
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Annabelle-Marguerite-Josephine-Lee;;;\r\n"
                            "ADR;TYPE=home:;;" + street + "\\nBack door;Leeds;;LS1;UK\r\nEND:VCARD\r\n";
    const exchange::CardReading r = exchange::readCard(card);
    EXPECT_EQ(r.mapped.fields["Street"], QString(street.left(30)));
    EXPECT_EQ(r.mapped.fields["SecondAddress"], "Back door");
    EXPECT_EQ(r.mapped.fields["FirstName"].size(), 30);
    EXPECT_EQ(exchange::cardToSend(r.mapped, {}, card, {}), card);
    MappedPerson now = with(r.mapped, "City", "York");
    now.fields["LastName"] = "Li";
    const QByteArray sent = exchange::cardToSend(now, {}, card, {});
    EXPECT_TRUE(QByteArray(sent).replace("\r\n ", "").contains("ADR;TYPE=home:;;" + street + "\\nBack door;York;;LS1;UK\r\n"))
        << sent.toStdString();
    EXPECT_TRUE(sent.contains("N:Li;Annabelle-Marguerite-Josephine-Lee;;;\r\n"));
    EXPECT_EQ(exchange::readCard(sent).mapped, now);
}

TEST(CardMapping, ACardThatIsNoPersonOrCannotBeReadSaysSo) {
    EXPECT_FALSE(exchange::readCard("BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\nEND:VCARD\r\n").isPerson);
    EXPECT_FALSE(exchange::readCard("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\n").unreadable.isEmpty());
    EXPECT_FALSE(exchange::readCard("not a card").unreadable.isEmpty());
    EXPECT_FALSE(exchange::readCard("BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:1\r\nEND:VCARD\r\n").unreadable.isEmpty());
}

TEST(CardMapping, SerializedValuesComeBackAndDamagedOnesGiveNobody) {
    MappedPerson p;
    p.fields = {{"FirstName", "Ann"}, {"Notes", "a\nb"}, {"LastName", ""}, {"City", "Zoë ✓ 𝄞"}, {"NotAColumn", "x"}};
    p.photoHash = "00ff";
    p.spouseName = "Bob";
    p.anniversary = "--02-29";
    const QByteArray bytes = p.serialize();
    const MappedPerson back = MappedPerson::deserialize(bytes);
    EXPECT_EQ(back, p);
    EXPECT_EQ(back.fields.keys(), p.fields.keys());
    EXPECT_EQ(MappedPerson::deserialize(MappedPerson().serialize()), MappedPerson());
    EXPECT_EQ(MappedPerson::deserialize("garbage"), MappedPerson());
    for (qsizetype cut = 0; cut < bytes.size(); ++cut)
        EXPECT_EQ(MappedPerson::deserialize(bytes.left(cut)), MappedPerson()) << cut;
}

// A row, its couple and its photo give the same values the card Kinfolio
// sends of them reads back as; a photo brought from a card and kept as the
// import keeps it hashes as the card's does; a replaced file is a change.
TEST_F(CardMappingTest, ARowReadsAsTheCardItIsSentAs) {
    db->exec("INSERT INTO People (PeopleID, FirstName, LastName, City, Mobile, BirthMonth, BirthDate, BirthYear, Gender, "
             "AnnMonth, AnnDate, AnnYear, Notes) VALUES (7, 'Ann', 'Lee', 'Galway', '+353 1', 'July', '4', '1970', "
             "'Female', 'August', '12', '1995', 'Likes tea')");
    db->exec("INSERT INTO People (PeopleID, FirstName, LastName, Gender, AnnMonth, AnnDate, AnnYear) "
             "VALUES (8, 'Liam', 'Lee', 'Male', 'August', '12', '1995')");
    db->exec("INSERT INTO Ann (Spouse1ID, Spouse2ID, AnnMonth, AnnDate, AnnYear) VALUES (7, 8, 'August', '12', '1995')");
    const QByteArray cardPhoto = jpegOf(picture(QColor(200, 30, 30), {40, 30}));
    const QImage kept = QImage::fromData(cardPhoto).convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(personPhotos::writeBitmap(personPhotos::photoPath(7), kept));

    const MappedPerson row = exchange::mappedFromRow(*db, 7, folder.path());
    EXPECT_EQ(row.fields["City"], "Galway");
    EXPECT_EQ(row.fields["Street"], "");
    EXPECT_EQ(row.spouseName, "Liam Lee");
    EXPECT_EQ(row.anniversary, "1995-08-12");
    EXPECT_FALSE(row.photoHash.isEmpty());
    EXPECT_TRUE(exchange::mappedFromRow(*db, 8, folder.path()).photoHash.isEmpty());

    // The server's picture, kept here as the import keeps it: no change.
    const QByteArray fromServer = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nPHOTO;ENCODING=b;TYPE=JPEG:" +
                                  cardPhoto.toBase64() + "\r\nEND:VCARD\r\n";
    EXPECT_EQ(exchange::readCard(fromServer).mapped.photoHash, row.photoHash);

    // Sent from here and read back: the same values, the photo included.
    const QByteArray sent = exchange::cardToSend(row, jpegOf(kept), {}, "u7");
    EXPECT_EQ(exchange::readCard(sent).mapped, row);

    // Another program replaces the photo file: a change.
    ASSERT_TRUE(personPhotos::writeBitmap(personPhotos::photoPath(7), picture(Qt::green, {40, 30})));
    EXPECT_NE(exchange::mappedFromRow(*db, 7, folder.path()).photoHash, row.photoHash);
    // A partner's row: the spouse by the name the export gives.
    EXPECT_EQ(exchange::mappedFromRow(*db, 8, folder.path()).spouseName, "Ann Lee");
    // The whole book at once reads the same.
    const QHash<qint64, MappedPerson> all = exchange::mappedFromRows(*db, folder.path());
    EXPECT_EQ(all.size(), 2);
    for (qint64 id : {7, 8}) EXPECT_EQ(all.value(id), exchange::mappedFromRow(*db, id, folder.path())) << id;
    EXPECT_EQ(exchange::mappedFromRow(*db, 99, folder.path()), MappedPerson());
}

TEST_F(CardMappingTest, AThreeWayMergeTakesEachSidesChangeAndKeepsTheLoserInNotes) {
    const MappedPerson base = someone();
    struct Case {
        const char* what;
        MappedPerson here, there;
        QString phone, city, notes;
        QByteArray photo;
        QStringList conflicts;
    };
    MappedPerson photoHere = base;
    photoHere.photoHash = "p1";
    const Case cases[] = {
        {"changed here only", with(base, "Phone", "222"), base, "222", "Leeds", "Old friend", "p0", {}},
        {"changed there only", base, with(base, "Phone", "333"), "333", "Leeds", "Old friend", "p0", {}},
        {"different fields", with(base, "Phone", "222"), with(base, "City", "York"), "222", "York", "Old friend", "p0", {}},
        {"same change", with(base, "Phone", "444"), with(base, "Phone", "444"), "444", "Leeds", "Old friend", "p0", {}},
        {"same field, different values", with(base, "Phone", "222"), with(base, "Phone", "333"), "333", "Leeds",
         "Old friend\nOther value (from this book, 2026-12-14): Phone: 222", "p0", {"Phone"}},
        {"kept before, from elsewhere on another day",
         with(with(base, "Phone", "222"), "Notes", "Old friend\nOther value (from the server, 2026-12-01): Phone: 222"),
         with(base, "Phone", "333"), "333", "Leeds", "Old friend\nOther value (from the server, 2026-12-01): Phone: 222",
         "p0", {"Phone"}},
        {"cleared here, changed there", with(base, "Phone", ""), with(base, "Phone", "333"), "333", "Leeds",
         "Old friend", "p0", {"Phone"}},
        {"notes on both sides", with(base, "Notes", "Old friend\nMoved"), with(base, "Notes", "Best friend"), "111",
         "Leeds", "Best friend\nOld friend\nMoved", "p0", {"Notes"}},
        {"photo here, phone there", photoHere, with(base, "Phone", "333"), "333", "Leeds", "Old friend", "p1", {}},
    };
    for (const Case& c : cases) {
        const exchange::Merged m = exchange::mergeThreeWay(base, c.here, c.there);
        EXPECT_EQ(m.value.fields["Phone"], c.phone) << c.what;
        EXPECT_EQ(m.value.fields["City"], c.city) << c.what;
        EXPECT_EQ(m.value.fields["Notes"], c.notes) << c.what;
        EXPECT_EQ(m.value.photoHash, c.photo) << c.what;
        EXPECT_EQ(m.conflictFields, c.conflicts) << c.what;
        // Merged again, with the merge's own value on either side: nothing
        // more is added, nothing is doubled.
        EXPECT_EQ(exchange::mergeThreeWay(base, m.value, c.there).value, m.value) << c.what;
        EXPECT_EQ(exchange::mergeThreeWay(base, c.here, m.value).value, m.value) << c.what;
    }
}

// On another computer a picture Kinfolio sent is kept as the bitmap made of
// it, which hashes otherwise than the card says: weighed against what the
// last sync left there, the card's unchanged photo is no change, and the
// photo changed here goes out.
TEST(CardMapping, WhatTheCardDidNotChangeIsWeighedAsTheLastSyncLeftIt) {
    MappedPerson base = someone();
    base.photoHash = "bitmap-here";
    MappedPerson lastThere = someone();
    lastThere.photoHash = "made-elsewhere";
    MappedPerson here = base;
    here.photoHash = "new-photo";
    const MappedPerson there = with(lastThere, "Phone", "333");
    const MappedPerson weighed = exchange::thereAgainstBase(there, lastThere, base);
    EXPECT_EQ(weighed.photoHash, "bitmap-here");
    const exchange::Merged m = exchange::mergeThreeWay(base, here, weighed);
    EXPECT_EQ(m.value.photoHash, "new-photo");
    EXPECT_EQ(m.value.fields["Phone"], "333");
    EXPECT_TRUE(m.conflictFields.isEmpty());
}

TEST_F(CardMappingTest, TheFirstSyncPutsTheServersValueInTheFieldAndKinfoliosInNotes) {
    MappedPerson here = someone();
    here.fields["Email"] = "ann@here.org";
    here.fields["BirthMonth"] = "May";
    here.fields["BirthDate"] = "1";
    MappedPerson there = someone();
    there.fields["FirstName"] = "ANN";  // the same name as the columns compare it
    there.fields["Phone"] = "999";
    there.fields["City"] = "";
    there.fields["Notes"] = "From the phone";
    there.fields["BirthMonth"] = "May";
    there.fields["BirthDate"] = "1";
    there.photoHash.clear();
    const exchange::Merged m = exchange::mergeFirst(here, there);
    EXPECT_EQ(m.value.fields["Phone"], "999");
    EXPECT_EQ(m.value.fields["FirstName"], "ANN");
    EXPECT_EQ(m.value.fields["City"], "Leeds");  // what the server lacks is filled
    EXPECT_EQ(m.value.fields["Email"], "ann@here.org");
    EXPECT_EQ(m.value.photoHash, "p0");
    EXPECT_EQ(m.value.fields["Notes"], "From the phone\nOld friend\nOther value (from this book, 2026-12-14): Phone: 111");
    EXPECT_EQ(m.notesLines, QStringList({"Old friend", "Other value (from this book, 2026-12-14): Phone: 111"}));
    EXPECT_EQ(exchange::mergeFirst(m.value, there).value, m.value);
    EXPECT_EQ(exchange::mergeFirst(here, m.value).value, m.value);
}

TEST(CardMapping, MatchKeyComparesNamesAsTheColumnsDoWithTheBirthday) {
    const auto key = [](const char* first, const char* last, const char* month = "", const char* day = "",
                        const char* year = "") {
        MappedPerson p;
        p.fields = {{"FirstName", first}, {"LastName", last}, {"BirthMonth", month}, {"BirthDate", day}, {"BirthYear", year}};
        return exchange::matchKey(p);
    };
    struct Case {
        QString a, b;
        bool same;
    };
    const Case cases[] = {
        {key("Ann", "Lee", "May", "1", "1970"), key("ANN", "lee ", "May", "1", "1970"), true},
        {key("Élodie", "Ñúñez"), key("élodie", "ñÚñez"), true},
        {key("Élodie", "Nunez"), key("Elodie", "Nunez"), false},
        {key("Ann", "Lee", "May", "1", "1970"), key("Ann", "Lee", "May", "1", ""), false},
        {key("Ann", "Lee"), key("Ann", "Lee", "May", "1", "1970"), false},
        {key("Ann", "Lee"), key("Ann", "Lee"), true},
        {key("Ann", "Lee"), key("Lee", "Ann"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.same) << c.a.toStdString() << " " << c.b.toStdString();
}
