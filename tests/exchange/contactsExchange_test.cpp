// People in and out as vCard, without a window: each writer's cards mapped
// onto People, couples, duplicates, bad input, cancel, and the round trip.

#include "shared/modConvert.h"
#include "exchange/bookIdentity.h"
#include "exchange/contactsExchange.h"
#include "exchangeBook.h"
#include "exchange/calendarDates.h"
#include "platform/core/clock.h"
#include "platform/data/database.h"
#include "platform/exchange/vcard.h"
#include "shared/personPhotos.h"
#include "shared/program.h"
#include "programfolder.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QString cards(const char* name) { return QStringLiteral(KINFOLIO_TEST_CARDS "/") + QLatin1String(name); }

// Whether two pictures are the same size and differ, pixel by pixel, by no
// more than a person can see: the export's photos are JPEG.
::testing::AssertionResult lookAlike(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.width() << "x" << a.height() << " against " << b.width() << "x" << b.height();
    int worst = 0;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                worst = std::max(worst, std::abs(d));
                sum += std::abs(d);
            }
        }
    const double mean = a.isNull() ? 0 : double(sum) / (3.0 * a.width() * a.height());
    if (worst <= 24 && mean <= 2.0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "largest difference " << worst << ", mean " << mean;
}

class ContactsExchangeTest : public ExchangeBookTest {
protected:
    QVariantMap person(const QString& first, const QString& last) {
        const auto rows = db->rows("SELECT * FROM People WHERE FirstName = ? AND LastName = ?", {first, last});
        EXPECT_EQ(rows.size(), 1) << first.toStdString() << " " << last.toStdString();
        QVariantMap out;
        if (rows.isEmpty()) return out;
        platform::Statement s(*db, "SELECT * FROM People WHERE FirstName = ? AND LastName = ?", {first, last});
        s.step();
        for (int i = 0; i < s.columnCount(); ++i) out.insert(s.columnName(i), s.value(i));
        return out;
    }
    QString write(const QByteArray& text) {
        const QString path = scratch.filePath(QStringLiteral("in%1.vcf").arg(++files));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    qint64 count(const char* table) { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong(); }
    QStringList photos() { return QDir(folder.file("PeoplePics")).entryList(QDir::Files); }

    QTemporaryDir scratch;
    int files = 0;
};

TEST_F(ContactsExchangeTest, MapsAPhonesCardOntoTheColumnsAndKeepsItsPhoto) {
    const auto summary = exchange::importContacts(*db, cards("android21.vcf"));
    EXPECT_EQ(summary.added, 2) << summary.text("f").toStdString();
    const QVariantMap p = person("Jörg", "Müller");
    EXPECT_EQ(p["Mobile"], "+49 170 1234567");
    EXPECT_EQ(p["Phone"], "030 123456");
    EXPECT_EQ(p["Business"], "030 999999");
    EXPECT_EQ(p["Email"], "joerg@example.org");
    EXPECT_EQ(p["Street"], "Hauptstraße 5");
    EXPECT_EQ(p["City"], "Berlin");
    EXPECT_EQ(p["Postal"], "10115");
    EXPECT_EQ(p["Country"], "Germany");
    EXPECT_EQ(p["BirthMonth"], "March");
    EXPECT_EQ(p["BirthDate"], "15");
    EXPECT_EQ(p["BirthYear"], "1975");
    EXPECT_TRUE(p["Gender"].isNull());  // the card gives none
    const QImage photo(personPhotos::photoPath(p["PeopleID"].toLongLong()));
    EXPECT_EQ(photo.size(), QSize(4, 3));
    EXPECT_EQ(photo.pixelColor(0, 0), QColor(200, 30, 30));
    // A card with a first name only.
    EXPECT_EQ(person("Anna", "-")["Mobile"], "0170 5555");
}

TEST_F(ContactsExchangeTest, KeepsWhatHasNoColumnInNotes) {
    exchange::importContacts(*db, cards("evolution30.vcf"));
    const QVariantMap p = person("Mary", "Smith");
    EXPECT_EQ(p["Street"], "12 Rose Lane");  // the home address, not the first
    EXPECT_EQ(p["SecondAddress"], "Flat 2");
    EXPECT_EQ(p["Province"], "North Yorkshire");
    EXPECT_EQ(p["Phone"], "01904 111111");
    EXPECT_EQ(p["Business"], "0113 222222");
    EXPECT_EQ(p["Mobile"], "07700 900123");
    const QString notes = p["Notes"].toString();
    for (const char* line : {"Likes tea, not coffee\nand cake; always", "Address (work): 1 Office Rd / Leeds / / LS1 1AA / UK",
                             "Phone (work, fax): 0113 222223", "E-mail (work): mary.smith@work.example",
                             "Organisation: Acme Ltd / Sales", "Title: Manager", "Nickname: Molly",
                             "Web: https://example.com/mary", "Messaging (jabber; X-JABBER; X-EVOLUTION-UI-SLOT=1): mary@jabber.example"})
        EXPECT_TRUE(notes.contains(QString::fromUtf8(line))) << line << "\n in \n" << notes.toStdString();
    EXPECT_TRUE(notes.startsWith("Likes tea"));
}

TEST_F(ContactsExchangeTest, CutsLongValuesAndLeavesOutDatesTheEditorWouldRefuse) {
    const QString city = QString(35, QLatin1Char('c'));
    const QString path = write(
        "BEGIN:VCARD\nVERSION:3.0\nN:Long;Lou;;;\nADR;TYPE=home:;;1 Road;" + city.toUtf8() +
        ";;;\nBDAY:1850-02-03\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:Future;Fay;;;\nBDAY:2030-01-01\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:Leap;Lee;;;\nBDAY:1981-02-29\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:4.0\nN:Noyear;Nia;;;\nBDAY:--0704\nGENDER:F\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:Apple;Abe;;;\nBDAY:1604-11-05\nX-GENDER:Male\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:Time;Tim;;;\nBDAY:1970-01-30T00:00:00Z\nEND:VCARD\n");
    const auto summary = exchange::importContacts(*db, path);
    EXPECT_EQ(summary.added, 6);
    QVariantMap p = person("Lou", "Long");
    EXPECT_EQ(p["City"], city.left(30));
    EXPECT_TRUE(p["Notes"].toString().contains("City: " + city));
    EXPECT_EQ(p["BirthMonth"], "February");  // the year 1850 is left out, the day kept
    EXPECT_TRUE(p["BirthYear"].isNull());
    EXPECT_TRUE(p["Notes"].toString().contains("Birthday: 1850-02-03"));
    p = person("Fay", "Future");
    EXPECT_TRUE(p["BirthYear"].isNull());
    EXPECT_TRUE(p["Notes"].toString().contains("Birthday: 2030-01-01"));
    p = person("Lee", "Leap");  // 1981 had no February 29; the day without the year is kept
    EXPECT_EQ(p["BirthDate"], "29");
    EXPECT_TRUE(p["BirthYear"].isNull());
    p = person("Nia", "Noyear");
    EXPECT_EQ(p["BirthMonth"], "July");
    EXPECT_EQ(p["BirthDate"], "4");
    EXPECT_TRUE(p["BirthYear"].isNull());
    EXPECT_EQ(p["Gender"], "Female");
    p = person("Abe", "Apple");
    EXPECT_EQ(p["BirthMonth"], "November");
    EXPECT_TRUE(p["BirthYear"].isNull());
    EXPECT_EQ(p["Gender"], "Male");
    EXPECT_EQ(person("Tim", "Time")["BirthYear"], "1970");
}

TEST_F(ContactsExchangeTest, MakesTheCouplesBothPartnersNameInEachWritersForm) {
    for (const char* file : {"evolution30.vcf", "apple30.vcf", "kde30.vcf", "thunderbird40.vcf"}) {
        const auto summary = exchange::importContacts(*db, cards(file));
        EXPECT_TRUE(summary.unreadable.isEmpty()) << file << summary.text(file).toStdString();
        // Evolution's and Apple's cards give no gender: the rules refuse their couples.
        const bool gendered = QByteArray(file) == "kde30.vcf" || QByteArray(file) == "thunderbird40.vcf";
        EXPECT_EQ(summary.couplesMade, gendered ? 1 : 0) << file << "\n" << summary.text(file).toStdString();
        EXPECT_EQ(summary.couplesNotMade.size(), gendered ? 0 : 1) << file;
    }
    const auto couples = db->rows("SELECT Spouse1First, Spouse2First, AnnMonth, AnnDate, AnnYear FROM Ann ORDER BY AnnID");
    ASSERT_EQ(couples.size(), 2);
    EXPECT_EQ(couples[0], QVariantList({"Petra", "Tomas", "July", "3", "2010"}));
    EXPECT_EQ(couples[1], QVariantList({"Ann", "Liam", "August", "12", "1995"}));
    // Both partners carry the date, as the anniversary editor writes it.
    EXPECT_EQ(person("Liam", "O’Brien")["AnnMonth"], "August");
    EXPECT_EQ(person("Ann", "O’Brien")["AnnYear"], "1995");
    // Statistics marked as after the person editor, and counted as the charts count them.
    modConvert::CountStatistics();
    EXPECT_EQ(db->scalar("SELECT Total FROM TotalAnn WHERE Month = 'Aug'").toInt(), 1);
    EXPECT_EQ(db->scalar("SELECT Total FROM TotalBirthdays WHERE Month = 'Jul'").toInt(), 1);
}

TEST_F(ContactsExchangeTest, RefusesACoupleTheRulesDoNotAllowAndSaysWhy) {
    const qint64 husband = folder.addPerson("Other", "Husband", {{"Gender", "Male"}});
    const qint64 tomasBefore = folder.addPerson("Tomas", "Novak", {{"Gender", "Male"}});
    const qint64 wife = folder.addPerson("Some", "Wife", {{"Gender", "Female"}});
    db->exec("INSERT INTO Ann (Spouse1ID, Spouse2ID) VALUES (?, ?)", {wife, tomasBefore});
    (void)husband;
    const auto summary = exchange::importContacts(*db, cards("kde30.vcf"));
    EXPECT_EQ(summary.added, 1);
    EXPECT_EQ(summary.alreadyThere, 1);  // Tomas Novak, already in the book
    EXPECT_EQ(summary.couplesMade, 0);
    ASSERT_EQ(summary.couplesNotMade.size(), 1);
    EXPECT_TRUE(summary.couplesNotMade[0].contains("already in a couple")) << summary.couplesNotMade[0].toStdString();
    EXPECT_EQ(count("Ann"), 1);
    // The partner added keeps the spouse and the date in Notes.
    EXPECT_TRUE(person("Petra", "Novak")["Notes"].toString().endsWith("\nSpouse (X-KADDRESSBOOK-X-SPOUSESNAME): Tomas Novak\n"
                                                                  "Anniversary (X-KADDRESSBOOK-X-ANNIVERSARY): 2010-07-03"))
        << person("Petra", "Novak")["Notes"].toString().toStdString();
}

TEST_F(ContactsExchangeTest, ImportingTheSameFileTwiceAddsNobodyTheSecondTime) {
    exchange::importContacts(*db, cards("thunderbird40.vcf"));
    const QStringList photosBefore = photos();
    const auto again = exchange::importContacts(*db, cards("thunderbird40.vcf"));
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.alreadyThere, 2);
    EXPECT_EQ(again.couplesMade, 0);
    EXPECT_EQ(count("People"), 2);
    EXPECT_EQ(count("Ann"), 1);
    EXPECT_EQ(photos(), photosBefore);
    EXPECT_TRUE(again.text("f").contains("2 cards already in the book"));
    // The couple is in the book already: nothing refused.
    EXPECT_EQ(again.couplesAlreadyThere, 1);
    EXPECT_EQ(again.couplesNotMade, QStringList()) << again.text("f").toStdString();
    EXPECT_TRUE(again.text("f").contains("1 couple already in the book"));
}

// Two cards that name each other, in each writer's own form, whose couple
// is not made: each partner's spouse and wedding date go into their Notes,
// and the summary names the couple and why.
TEST_F(ContactsExchangeTest, ACoupleNotMadeKeepsEachPartnersSpouseAndDateInTheirNotes) {
    const auto two = [](const char* version, const char* a, const char* aLines, const char* b, const char* bLines) {
        return QByteArray("BEGIN:VCARD\nVERSION:") + version + "\nN:" + a + "\n" + aLines + "END:VCARD\n" +
               "BEGIN:VCARD\nVERSION:" + version + "\nN:" + b + "\n" + bLines + "END:VCARD\n";
    };
    struct Case {
        const char* writer;
        QByteArray cards;
        QString first[2];  // the two people, first and last name
        QString last;
        const char* why;
        QString notes[2];
    };
    const Case cases[] = {
        {"Apple",
         two("3.0", "Ruiz;Ana;;;",
             "item1.X-ABDATE:1999-05-01\nitem1.X-ABLabel:_$!<Anniversary>!$_\nitem2.X-ABRELATEDNAMES:Pio Ruiz\n"
             "item2.X-ABLabel:_$!<Spouse>!$_\n",
             "Ruiz;Pio;;;",
             "item1.X-ABDATE:1999-05-01\nitem1.X-ABLabel:_$!<Anniversary>!$_\nitem2.X-ABRELATEDNAMES:Ana Ruiz\n"
             "item2.X-ABLabel:_$!<Spouse>!$_\n"),
         {"Ana", "Pio"}, "Ruiz", "no gender",
         {"Spouse (X-ABRELATEDNAMES; item2): Pio Ruiz\nAnniversary (X-ABDATE; item1): 1999-05-01",
          "Spouse (X-ABRELATEDNAMES; item2): Ana Ruiz\nAnniversary (X-ABDATE; item1): 1999-05-01"}},
        {"Google",
         two("3.0", "Lin;Bo;;;",
             "item1.X-ABDATE:2001-06-02\nitem1.X-ABLabel:Anniversary\nitem2.X-ABRELATEDNAMES:Cy Lin\n"
             "item2.X-ABLabel:Spouse\n",
             "Lin;Cy;;;",
             "item1.X-ABDATE:2001-06-02\nitem1.X-ABLabel:Anniversary\nitem2.X-ABRELATEDNAMES:Bo Lin\n"
             "item2.X-ABLabel:Spouse\n"),
         {"Bo", "Cy"}, "Lin", "no gender",
         {"Spouse (X-ABRELATEDNAMES; item2): Cy Lin\nAnniversary (X-ABDATE; item1): 2001-06-02",
          "Spouse (X-ABRELATEDNAMES; item2): Bo Lin\nAnniversary (X-ABDATE; item1): 2001-06-02"}},
        {"Evolution",
         two("3.0", "Dee;Ed;;;", "X-EVOLUTION-SPOUSE:Flo Dee\nX-EVOLUTION-ANNIVERSARY:2005-09-10\n", "Dee;Flo;;;",
             "X-EVOLUTION-SPOUSE:Ed Dee\nX-EVOLUTION-ANNIVERSARY:2005-09-10\n"),
         {"Ed", "Flo"}, "Dee", "no gender",
         {"Spouse: Flo Dee\nAnniversary: 2005-09-10", "Spouse: Ed Dee\nAnniversary: 2005-09-10"}},
        {"Android",
         two("2.1", "Park;Kim;;;",
             "X-ANDROID-CUSTOM:vnd.android.cursor.item/relation;Leo Park;14;;;;;;;;;;;;;\n"
             "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2010-04-04;1;;;;;;;;;;;;;\n",
             "Park;Leo;;;",
             "X-ANDROID-CUSTOM:vnd.android.cursor.item/relation;Kim Park;14;;;;;;;;;;;;;\n"
             "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2010-04-04;1;;;;;;;;;;;;;\n"),
         {"Kim", "Leo"}, "Park", "no gender",
         {"Spouse (X-ANDROID-CUSTOM): Leo Park\nAnniversary (X-ANDROID-CUSTOM): 2010-04-04",
          "Spouse (X-ANDROID-CUSTOM): Kim Park\nAnniversary (X-ANDROID-CUSTOM): 2010-04-04"}},
        {"KDE, different dates",
         two("3.0", "Gray;Ida;;;",
             "X-GENDER:Female\nX-KADDRESSBOOK-X-SpousesName:Jo Gray\nX-KADDRESSBOOK-X-Anniversary:2000-01-02\n",
             "Gray;Jo;;;", "X-GENDER:Male\nX-KADDRESSBOOK-X-SpousesName:Ida Gray\nX-KADDRESSBOOK-X-Anniversary:2000-01-03\n"),
         {"Ida", "Jo"}, "Gray", "different wedding dates",
         {"Spouse (X-KADDRESSBOOK-X-SPOUSESNAME): Jo Gray\nAnniversary (X-KADDRESSBOOK-X-ANNIVERSARY): 2000-01-02",
          "Spouse (X-KADDRESSBOOK-X-SPOUSESNAME): Ida Gray\nAnniversary (X-KADDRESSBOOK-X-ANNIVERSARY): 2000-01-03"}},
        {"KDE, two women",
         two("3.0", "Hart;Kay;;;",
             "X-GENDER:Female\nX-KADDRESSBOOK-X-SpousesName:Lu Hart\nX-KADDRESSBOOK-X-Anniversary:2015-03-04\n",
             "Hart;Lu;;;", "X-GENDER:Female\nX-KADDRESSBOOK-X-SpousesName:Kay Hart\nX-KADDRESSBOOK-X-Anniversary:2015-03-04\n"),
         {"Kay", "Lu"}, "Hart", "a wife and a husband",
         {"Spouse (X-KADDRESSBOOK-X-SPOUSESNAME): Lu Hart\nAnniversary (X-KADDRESSBOOK-X-ANNIVERSARY): 2015-03-04",
          "Spouse (X-KADDRESSBOOK-X-SPOUSESNAME): Kay Hart\nAnniversary (X-KADDRESSBOOK-X-ANNIVERSARY): 2015-03-04"}},
    };
    for (const Case& c : cases) {
        const QString path = write(c.cards);
        const auto summary = exchange::importContacts(*db, path);
        EXPECT_EQ(summary.added, 2) << c.writer;
        EXPECT_EQ(summary.couplesMade, 0) << c.writer;
        ASSERT_EQ(summary.couplesNotMade.size(), 1) << c.writer;
        const QString said = summary.couplesNotMade[0];
        EXPECT_TRUE(said.startsWith(c.first[0] + " " + c.last + " and " + c.first[1] + " " + c.last + ": ") &&
                    said.contains(c.why))
            << c.writer << ": " << said.toStdString();
        for (int i = 0; i < 2; ++i) EXPECT_EQ(person(c.first[i], c.last)["Notes"], c.notes[i]) << c.writer;
    }
    EXPECT_EQ(count("Ann"), 0);

    // Out again: each in its own form and in those GNOME and khard read, no
    // 4.0 property in the 3.0 card; and back in, the same one line each.
    const QString out = scratch.filePath("couples.vcf");
    ASSERT_EQ(exchange::exportContacts(*db, out).failure, platform::BackupFailure::None);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    for (const char* line : {"\r\nitem2.X-ABRELATEDNAMES:Pio Ruiz\r\nitem2.X-ABLabel:_$!<Spouse>!$_\r\n",
                             "\r\nitem1.X-ABDATE:1999-05-01\r\nitem1.X-ABLabel:_$!<Anniversary>!$_\r\n",
                             "\r\nX-ANDROID-CUSTOM:vnd.android.cursor.item/relation;Leo Park;14;",
                             "\r\nX-EVOLUTION-SPOUSE:Leo Park\r\n", "\r\nX-EVOLUTION-ANNIVERSARY:2010-04-04\r\n",
                             "\r\nX-ANNIVERSARY:2010-04-04\r\n"})
        EXPECT_TRUE(written.contains(line)) << line;
    EXPECT_FALSE(written.contains("\nANNIVERSARY") || written.contains("VALUE=text")) << written.toStdString();
    TempProgramFolder second;
    shared::setProgramFolder(second.path());
    auto again = second.open();
    exchange::importContacts(*again, out);
    for (const Case& c : cases)
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(again->scalar("SELECT Notes FROM People WHERE FirstName = ? AND LastName = ?", {c.first[i], c.last}),
                      c.notes[i]) << c.writer;
    shared::setProgramFolder(folder.path());
}

// An anniversary with no spouse beside it (Thunderbird's) is kept in Notes.
TEST_F(ContactsExchangeTest, AnAnniversaryWithoutASpouseGoesIntoNotes) {
    const auto summary = exchange::importContacts(
        *db, write("BEGIN:VCARD\nVERSION:4.0\nN:Moss;Nia;;;\nNOTE:Met at work\nANNIVERSARY:20010203\nEND:VCARD\n"));
    EXPECT_EQ(summary.couplesNotMade, QStringList());
    EXPECT_EQ(person("Nia", "Moss")["Notes"], "Met at work\nAnniversary: 2001-02-03");  // a date in one form
}

// Couples whose cards give no gender are asked about once, all together;
// each is made as the answer says, both partners given their gender, or
// left as it is with its lines in Notes.
TEST_F(ContactsExchangeTest, CouplesWithoutAGenderAreMadeAsTheAnswerSays) {
    const QString path = write(
        "BEGIN:VCARD\nVERSION:3.0\nN:Ruiz;Ana;;;\nitem1.X-ABDATE:1999-05-01\nitem1.X-ABLabel:_$!<Anniversary>!$_\n"
        "item2.X-ABRELATEDNAMES:Pio Ruiz\nitem2.X-ABLabel:_$!<Spouse>!$_\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:Ruiz;Pio;;;\nitem1.X-ABDATE:1999-05-01\nitem1.X-ABLabel:_$!<Anniversary>!$_\n"
        "item2.X-ABRELATEDNAMES:Ana Ruiz\nitem2.X-ABLabel:_$!<Spouse>!$_\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:2.1\nN:Park;Kim;;;\n"
        "X-ANDROID-CUSTOM:vnd.android.cursor.item/relation;Leo Park;14;;;;;;;;;;;;;\n"
        "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2010-04-04;1;;;;;;;;;;;;;\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:2.1\nN:Park;Leo;;;\n"
        "X-ANDROID-CUSTOM:vnd.android.cursor.item/relation;Kim Park;14;;;;;;;;;;;;;\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:Dee;Ed;;;\nX-EVOLUTION-SPOUSE:Flo Dee\nX-EVOLUTION-ANNIVERSARY:2005-09-10\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:Dee;Flo;;;\nX-EVOLUTION-SPOUSE:Ed Dee\nEND:VCARD\n"
        // Told apart by their cards: not asked about.
        "BEGIN:VCARD\nVERSION:3.0\nN:Gray;Ida;;;\nX-GENDER:Female\nX-KADDRESSBOOK-X-SpousesName:Jo Gray\n"
        "X-KADDRESSBOOK-X-Anniversary:2000-01-02\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:Gray;Jo;;;\nX-GENDER:Male\nX-KADDRESSBOOK-X-SpousesName:Ida Gray\nEND:VCARD\n");
    int asked = 0;
    QList<exchange::CoupleToAsk> questions;
    const auto summary = exchange::importContacts(*db, path, {}, [&](const QList<exchange::CoupleToAsk>& couples) {
        ++asked;
        questions = couples;
        return QList<exchange::CoupleAnswer>{exchange::CoupleAnswer::FirstIsTheWife, exchange::CoupleAnswer::SecondIsTheWife,
                                             exchange::CoupleAnswer::LeaveAsTheyAre};
    });
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(questions.size(), 3);
    EXPECT_EQ(questions[0].first, "Ana Ruiz");
    EXPECT_EQ(questions[0].second, "Pio Ruiz");
    EXPECT_EQ(questions[1].first, "Kim Park");
    EXPECT_EQ(summary.couplesMade, 3) << summary.text("f").toStdString();
    EXPECT_EQ(db->rows("SELECT Spouse1First, Spouse2First, AnnMonth, AnnDate, AnnYear FROM Ann ORDER BY Spouse1First"),
              QList<QVariantList>({{"Ana", "Pio", "May", "1", "1999"},
                                   {"Ida", "Jo", "January", "2", "2000"},
                                   {"Leo", "Kim", "April", "4", "2010"}}));
    EXPECT_EQ(person("Ana", "Ruiz")["Gender"], "Female");
    EXPECT_EQ(person("Pio", "Ruiz")["Gender"], "Male");
    EXPECT_EQ(person("Leo", "Park")["Gender"], "Female");
    EXPECT_EQ(person("Kim", "Park")["Gender"], "Male");
    // Both partners carry the date, as the anniversary editor writes it.
    EXPECT_EQ(person("Kim", "Park")["AnnMonth"], "April");
    EXPECT_EQ(person("Leo", "Park")["AnnYear"], "2010");
    // Made, the couple keeps only the forms its cards wrote it in, for the export.
    EXPECT_EQ(person("Ana", "Ruiz")["Notes"], "Spouse form: X-ABRELATEDNAMES; item2\nAnniversary form: X-ABDATE; item1");
    // The couple left as it is keeps its lines, and no gender.
    ASSERT_EQ(summary.couplesNotMade.size(), 1);
    EXPECT_TRUE(summary.couplesNotMade[0].startsWith("Ed Dee and Flo Dee: their cards give no gender"));
    EXPECT_EQ(person("Ed", "Dee")["Notes"], "Spouse: Flo Dee\nAnniversary: 2005-09-10");
    EXPECT_EQ(person("Flo", "Dee")["Notes"], "Spouse: Ed Dee");
    EXPECT_TRUE(person("Flo", "Dee")["Gender"].isNull());
    modConvert::CountStatistics();
    EXPECT_EQ(db->scalar("SELECT Total FROM TotalAnn WHERE Month = 'Apr'").toInt(), 1);

    // Imported again, the couples made are in the book already, and so is
    // the one left as it was: its lines are in its partners' Notes. Nothing
    // is asked, nothing refused.
    asked = 0;
    const auto again = exchange::importContacts(*db, path, {}, [&](const QList<exchange::CoupleToAsk>& couples) {
        ++asked;
        questions = couples;
        return QList<exchange::CoupleAnswer>{};
    });
    EXPECT_EQ(again.couplesAlreadyThere, 4);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(again.couplesNotMade, QStringList());
    EXPECT_EQ(person("Ed", "Dee")["Notes"], "Spouse: Flo Dee\nAnniversary: 2005-09-10");
}

// The question about couples whose cards give no gender is asked with no
// lock held on the file: another program can write to it meanwhile (a real
// sqlite3 process here), and the import, run again with the answers, is
// still one change, with the other program's row kept beside its own.
TEST_F(ContactsExchangeTest, TheCouplesQuestionWaitsWithNoLockOnTheFile) {
    const QString path = write(
        "BEGIN:VCARD\nVERSION:3.0\nN:Dee;Ed;;;\nX-EVOLUTION-SPOUSE:Flo Dee\nX-EVOLUTION-ANNIVERSARY:2005-09-10\n"
        "PHOTO;ENCODING=b;TYPE=BMP:" + [] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::red);
            picture.save(&buffer, "BMP");
            return bytes.toBase64();
        }() + "\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:Dee;Flo;;;\nX-EVOLUTION-SPOUSE:Ed Dee\nEND:VCARD\n");
    int asked = 0;
    QString written;
    const auto summary = exchange::importContacts(*db, path, {}, [&](const QList<exchange::CoupleToAsk>& couples) {
        ++asked;
        QProcess sqlite;
        sqlite.start("sqlite3", {folder.database(), "BEGIN IMMEDIATE; INSERT INTO People (FirstName, LastName) "
                                                    "VALUES ('Other', 'Program'); COMMIT;"});
        EXPECT_TRUE(sqlite.waitForFinished(10000));
        written = QString::fromUtf8(sqlite.readAllStandardError());
        EXPECT_EQ(sqlite.exitCode(), 0) << written.toStdString();
        return QList<exchange::CoupleAnswer>(couples.size(), exchange::CoupleAnswer::SecondIsTheWife);
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(summary.added, 2);
    EXPECT_EQ(summary.couplesMade, 1) << summary.text("f").toStdString();
    EXPECT_EQ(db->rows("SELECT FirstName, LastName, Gender FROM People ORDER BY PeopleID"),
              QList<QVariantList>({{"Other", "Program", QVariant()}, {"Ed", "Dee", "Male"}, {"Flo", "Dee", "Female"}}));
    EXPECT_EQ(db->rows("SELECT Spouse1First, Spouse2First FROM Ann"), QList<QVariantList>({{"Flo", "Ed"}}));
    // Ed's photo is his, under his key, and nothing is left of the first run.
    const qint64 ed = person("Ed", "Dee")["PeopleID"].toLongLong();
    EXPECT_EQ(photos(), QStringList({QStringLiteral("%1.bmp").arg(ed)}));
    EXPECT_EQ(QImage(personPhotos::photoPath(ed)).pixel(0, 0), qRgb(255, 0, 0));
}

// Cards that stand for no person are counted, not imported.
TEST_F(ContactsExchangeTest, CardsThatAreNotAPersonAreCountedNotImported) {
    const auto summary = exchange::importContacts(
        *db, write("BEGIN:VCARD\nVERSION:4.0\nKIND:group\nFN:Familia Núñez\nMEMBER:urn:uuid:1\nEND:VCARD\n"
                   "BEGIN:VCARD\nVERSION:4.0\nKIND:org\nFN:Acme Corporation\nORG:Acme Corporation\nEND:VCARD\n"
                   "BEGIN:VCARD\nVERSION:4.0\nKIND:location\nFN:Town Hall\nEND:VCARD\n"
                   "BEGIN:VCARD\nVERSION:3.0\nN:Friends;;;;\nFN:Friends\nX-ADDRESSBOOKSERVER-KIND:group\n"
                   "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:2\nEND:VCARD\n"
                   "BEGIN:VCARD\nVERSION:4.0\nKIND:individual\nN:Lee;Ann;;;\nEND:VCARD\n"));
    EXPECT_EQ(summary.added, 2);  // an organisation's card is taken in, whole in the last name
    EXPECT_EQ(count("People"), 2);
    EXPECT_EQ(summary.notPeople, QStringList({"line 1 (Familia Núñez): a group", "line 13 (Town Hall): a place",
                                              "line 18 (Friends): a group"}));
    EXPECT_TRUE(summary.text("f").contains("3 cards not of a person, not imported:"));
}

// A card of one name keeps it where the card put it; the other is filled,
// the summary names them, and the export gives the card back as it came.
TEST_F(ContactsExchangeTest, ACardOfOneNameKeepsItAndGoesOutAsItCame) {
    const auto summary = exchange::importContacts(
        *db, write("BEGIN:VCARD\nVERSION:3.0\nN:;Mom;;;\nFN:Mom\nEND:VCARD\n"
                   "BEGIN:VCARD\nVERSION:3.0\nN:Plumber;;;;\nFN:Plumber\nEND:VCARD\n"
                   "BEGIN:VCARD\nVERSION:4.0\nFN:Cher\nEND:VCARD\n"));
    EXPECT_EQ(summary.added, 3);
    EXPECT_EQ(db->rows("SELECT FirstName, LastName FROM People ORDER BY PeopleID"),
              QList<QVariantList>({{"Mom", "-"}, {"-", "Plumber"}, {"Cher", "-"}}));
    EXPECT_EQ(summary.oneName, QStringList({"line 1: Mom", "line 6: Plumber", "line 11: Cher"}));
    EXPECT_TRUE(summary.text("f").contains("3 cards with one name, the other kept as \"-\":")) << summary.text("f").toStdString();

    const QString out = scratch.filePath("out.vcf");
    ASSERT_EQ(exchange::exportContacts(*db, out).failure, platform::BackupFailure::None);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    for (const char* line : {"\r\nFN:Mom\r\nN:;Mom;;;\r\n", "\r\nFN:Plumber\r\nN:Plumber;;;;\r\n", "\r\nFN:Cher\r\nN:;Cher;;;\r\n"})
        EXPECT_TRUE(written.contains(line)) << line << "\n" << written.toStdString();
    EXPECT_FALSE(written.contains(":-") || written.contains(";-")) << written.toStdString();
}

TEST_F(ContactsExchangeTest, CountsCardsWithoutANameCardsThatCannotBeReadAndLinesSkippedWithTheirLines) {
    const QString path = write(
        "BEGIN:VCARD\nVERSION:3.0\nTEL:123\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:Good;Gus;;;\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:Bad;Photo;;;\nPHOTO;ENCODING=b:@@@@\nTEL:555\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:Cut;Off;;;\n");
    const auto summary = exchange::importContacts(*db, path);
    EXPECT_EQ(summary.added, 2);
    EXPECT_EQ(summary.nameless, QStringList({"line 1"}));
    EXPECT_EQ(summary.skippedLines, QStringList({"line 12 (Photo Bad): the picture's base64 is broken"}));
    ASSERT_EQ(summary.unreadable.size(), 1);
    EXPECT_TRUE(summary.unreadable[0].startsWith("line 15: the card has no END:VCARD")) << summary.unreadable[0].toStdString();
    EXPECT_EQ(person("Photo", "Bad").value("Phone").toString(), "555");
    EXPECT_TRUE(photos().isEmpty());
    EXPECT_TRUE(summary.text("f").contains("1 line could not be read, the rest of the card imported:\n"
                                           "  line 12 (Photo Bad): the picture's base64 is broken"))
        << summary.text("f").toStdString();
}

// Outlook's 2.1 card: its text in Windows-1252, quoted-printable.
TEST_F(ContactsExchangeTest, ReadsTextInTheCharacterSetTheCardNamesAndSaysWhereItHadToGuess) {
    const QString path = write(
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:O=92Brien;Se=E1n\r\n"
        "FN;CHARSET=Windows-1252:Se\xe1n O\x92" "Brien\r\nNOTE;CHARSET=X-UNHEARD-OF:caf\xc3\xa9\r\nEND:VCARD\r\n");
    const auto summary = exchange::importContacts(*db, path);
    EXPECT_EQ(summary.added, 1) << summary.text("f").toStdString();
    EXPECT_TRUE(person(QStringLiteral("Seán"), QStringLiteral("O’Brien")).value("Notes").toString().contains("café"));
    EXPECT_EQ(summary.guessedCharsets,
              QStringList({QStringLiteral("line 5 (Seán O’Brien): the character set X-UNHEARD-OF is not known: read as UTF-8")}));
    EXPECT_TRUE(summary.skippedLines.isEmpty());
}

TEST_F(ContactsExchangeTest, ASummaryListsTheFirstTwentyOfEachKindAndCountsTheRest) {
    QByteArray text;
    for (int i = 0; i < 25; ++i) text += "BEGIN:VCARD\nVERSION:3.0\nTEL:1\nEND:VCARD\n";
    const QString summary = exchange::importContacts(*db, write(text)).text("f");
    EXPECT_TRUE(summary.contains("25 cards with no name, not imported:\n  line 1\n  line 5\n")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("  line 77\n  and 5 more")) << summary.toStdString();
}

TEST_F(ContactsExchangeTest, AFileThatIsNotVCardWritesNothing) {
    const QList<QByteArray> inputs = {QByteArray(), QByteArray("\x89PNG\r\n\x1a\n", 8), QByteArray("Just a letter.\n")};
    for (const QByteArray& input : inputs) {
        const auto summary = exchange::importContacts(*db, write(input));
        EXPECT_FALSE(summary.refused.isEmpty());
        EXPECT_TRUE(summary.text("x.vcf").startsWith("Nothing was imported from x.vcf: it holds no vCard"));
    }
    EXPECT_FALSE(exchange::importContacts(*db, scratch.filePath("missing.vcf")).refused.isEmpty());
    EXPECT_EQ(count("People"), 0);
}

TEST_F(ContactsExchangeTest, ACancelWritesNothingAndRemovesThePhotosWritten) {
    int cardsSeen = 0;
    const auto summary = exchange::importContacts(*db, cards("thunderbird40.vcf"), [&](qint64, qint64) {
        return ++cardsSeen < 2;  // cancelled at the second card, after the first was added with its photo
    });
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(count("People"), 0);
    EXPECT_TRUE(photos().isEmpty());
    EXPECT_FALSE(QFile::exists(folder.file("PeoplePics/.import")));
    EXPECT_TRUE(summary.text("f").contains("cancelled"));
}

TEST_F(ContactsExchangeTest, AFileThatTakesNoChangeRefusesTheImportWithNothingWritten) {
    UnwritableDatabase unwritable(folder.database(), Unwritable::File);
    auto readOnly = folder.open();
    EXPECT_THROW(exchange::importContacts(*readOnly, cards("android21.vcf")), platform::ReadOnlyError);
    EXPECT_TRUE(photos().isEmpty());
}

TEST_F(ContactsExchangeTest, APhotoOfAnImportKilledBeforeItsCommitIsRemovedByTheNextImport) {
    // What a killed import leaves: a photo for a key People never gave, and its mark.
    QImage(2, 2, QImage::Format_RGB32).save(personPhotos::photoPath(7), "BMP");
    QFile(folder.file("PeoplePics/.import")).open(QIODevice::WriteOnly);
    const qint64 kept = folder.addPerson("Kept", "Photo");
    QImage(2, 2, QImage::Format_RGB32).save(personPhotos::photoPath(kept), "BMP");
    exchange::importContacts(*db, cards("kde30.vcf"));
    EXPECT_EQ(photos(), QStringList({QStringLiteral("%1.bmp").arg(kept)}));
    EXPECT_FALSE(QFile::exists(folder.file("PeoplePics/.import")));
}

// Every kind of value a book holds, exported and imported into an empty
// book, comes back in its column: the forms the export writes side by side
// for other readers are each taken by the column the first of them fills,
// so nothing lands in Notes that was not there.
TEST_F(ContactsExchangeTest, ARoundTripGivesBackEveryPersonFieldPhotoAndCouple) {
    // Everything, from every writer's cards, then a few rows as the editors write them.
    // A couple the cards could not make (no gender on them) is kept in both
    // partners' Notes, goes out again, and again is not made.
    QStringList notMade;
    for (const QString& file : QDir(QStringLiteral(KINFOLIO_TEST_CARDS)).entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name))
        notMade += exchange::importContacts(*db, cards(file.toUtf8().constData())).couplesNotMade;
    // A couple from a card whose two anniversary forms and two spouse forms
    // disagree: the first of each makes the couple, the other is kept in
    // Notes. An empty e-mail address fills no column.
    notMade += exchange::importContacts(
                   *db, write("BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;;;\nX-GENDER:Female\nEMAIL:\n"
                              "EMAIL;TYPE=work:ann@work.example\nX-EVOLUTION-SPOUSE:Bob Lee\nRELATED;TYPE=spouse:Carl Lee\n"
                              "X-EVOLUTION-ANNIVERSARY:2001-06-02\nX-ANNIVERSARY:2001-06-03\nEND:VCARD\n"
                              "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Bob;;;\nX-GENDER:Male\nX-EVOLUTION-SPOUSE:Ann Lee\n"
                              "X-EVOLUTION-ANNIVERSARY:2001-06-02\nEND:VCARD\n"))
                   .couplesNotMade;
    // Values longer than their columns, cut to fit and kept whole in Notes
    // among the card's other lines.
    exchange::importContacts(
        *db, write("BEGIN:VCARD\nVERSION:3.0\nN:Featherstonehaugh-Cholmondeley-Smythe;Bo;Ray;;\nNOTE:Neighbour\n"
                   "ADR;TYPE=home:;Flat 3, Block B, Harbourside Court;1234 Extraordinarily Long Street Name;"
                   "Llanfairpwllgwyngyllgogerychwyrndrobwll;;LL61 5UJ;United Kingdom\nTEL;TYPE=fax:01248 000000\nEND:VCARD\n"));
    EXPECT_EQ(person("Bo", "Featherstonehaugh-Cholmondeley")["Notes"],
              "Neighbour\nOther names: Ray\nLast name: Featherstonehaugh-Cholmondeley-Smythe\n"
              "Street: 1234 Extraordinarily Long Street Name\nAddress 2: Flat 3, Block B, Harbourside Court\n"
              "City: Llanfairpwllgwyngyllgogerychwyrndrobwll\nPhone (fax): 01248 000000");
    EXPECT_EQ(person("Ann", "Lee")["Notes"], "E-mail parameters: TYPE=work\nOther: X-ANNIVERSARY: 2001-06-03\nSpouse: Carl Lee");
    EXPECT_EQ(person("Ann", "Lee")["Email"], "ann@work.example");
    EXPECT_EQ(person("Bob", "Lee")["AnnDate"], "2");
    // People of one name.
    folder.addPerson("Mom", "-");
    folder.addPerson("-", "Plumber", {{"Gender", "Male"}});
    folder.addPerson(QStringLiteral("雪"), "-", {{"Notes", "Likes tea"}});
    folder.addPerson("Semi;colon", "Back\\slash, comma", {{"Notes", "Two\r\nlines; and, more"}, {"BirthMonth", "May"}});
    folder.addPerson("Year", "Only", {{"BirthYear", "1999"}, {"Gender", "Male"}});
    folder.addPerson("Leap", "Day", {{"BirthMonth", "February"}, {"BirthDate", "29"}});
    // A couple in Chinese script, one with a year-less wedding, and a photo
    // as a phone takes one (smooth, with detail).
    const qint64 fang = folder.addPerson("芳", "王", {{"Gender", "Female"}, {"BirthMonth", "May"}, {"BirthDate", "4"}});
    const qint64 wei = folder.addPerson("伟", "李", {{"Gender", "Male"}});
    db->exec("INSERT INTO Ann (Spouse1ID, Spouse2ID, Spouse1First, Spouse1Last, Spouse2First, Spouse2Last, AnnMonth, "
             "AnnDate) VALUES (?, ?, '芳', '王', '伟', '李', 'February', '29')",
             {fang, wei});
    db->exec("UPDATE People SET AnnMonth = 'February', AnnDate = '29' WHERE PeopleID IN (?, ?)", {fang, wei});
    {
        QImage face(300, 400, QImage::Format_RGB32);
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                face.setPixel(x, y, qRgb(120 + x / 4, 90 + y / 5, 60 + (x + y) / 8));
        QPainter painter(&face);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 160, 140));
        painter.drawEllipse(QPoint(150, 180), 80, 110);
        painter.end();
        ASSERT_TRUE(personPhotos::writeBitmap(personPhotos::photoPath(fang), face));
    }
    const QString out = scratch.filePath("out.vcf");
    const auto exported = exchange::exportContacts(*db, out);
    ASSERT_EQ(exported.failure, platform::BackupFailure::None);
    EXPECT_EQ(exported.people, count("People"));

    TempProgramFolder second;
    shared::setProgramFolder(second.path());
    QDir(second.path()).mkpath("PeoplePics");
    auto db2 = second.open();
    const auto summary = exchange::importContacts(*db2, out);
    EXPECT_TRUE(summary.unreadable.isEmpty()) << summary.text(out).toStdString();
    // The same couples not made again (named by their FN, which goes out as
    // the name alone where it said no more than the name's parts).
    EXPECT_EQ(summary.couplesNotMade.size(), notMade.size()) << summary.text(out).toStdString();
    const char* columns =
        "SELECT FirstName, LastName, Street, SecondAddress, City, Province, Country, Postal, Phone, Mobile, Email, "
        "Business, Notes, BirthMonth, BirthDate, BirthYear, AnnMonth, AnnDate, AnnYear, Gender FROM People ";
    auto before = db->rows(QString::fromLatin1(columns) + "ORDER BY PeopleID");
    auto after = db2->rows(QString::fromLatin1(columns) + "ORDER BY PeopleID");
    // Line ends in Notes come back as the vCard writes them.
    for (auto& row : before) row[12] = row[12].isNull() ? row[12] : QVariant(row[12].toString().replace("\r\n", "\n"));
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        for (qsizetype c = 0; c < before[i].size(); ++c)
            EXPECT_EQ(after[i][c], before[i][c]) << "row " << i << " (" << before[i][0].toString().toStdString() << " "
                                                 << before[i][1].toString().toStdString() << ") column " << c << ":\n"
                                                 << after[i][c].toString().toStdString() << "\n---- against ----\n"
                                                 << before[i][c].toString().toStdString();
    EXPECT_EQ(db2->rows("SELECT Spouse1First, Spouse1Last, Spouse2First, Spouse2Last, AnnMonth, AnnDate, AnnYear FROM Ann ORDER BY AnnID"),
              db->rows("SELECT Spouse1First, Spouse1Last, Spouse2First, Spouse2Last, AnnMonth, AnnDate, AnnYear FROM Ann ORDER BY AnnID"));
    const auto ids1 = db->rows("SELECT PeopleID FROM People ORDER BY PeopleID");
    const auto ids2 = db2->rows("SELECT PeopleID FROM People ORDER BY PeopleID");
    ASSERT_EQ(ids1.size(), ids2.size());
    int photosCompared = 0;
    for (qsizetype i = 0; i < ids1.size(); ++i) {
        const QString a = folder.file(QStringLiteral("PeoplePics/%1.bmp").arg(ids1[i][0].toLongLong()));
        const QString b = second.file(QStringLiteral("PeoplePics/%1.bmp").arg(ids2[i][0].toLongLong()));
        EXPECT_EQ(QFile::exists(a), QFile::exists(b));
        if (QFile::exists(a) && QFile::exists(b)) {
            EXPECT_TRUE(lookAlike(QImage(a), QImage(b))) << a.toStdString();
            ++photosCompared;
        }
    }
    EXPECT_EQ(photosCompared, 4);
    shared::setProgramFolder(folder.path());
}

// The cards go out in the order of their keys, each with its own photo,
// however the people with photos fall: a run of them longer than the photo
// threads take at once, photos far apart, a photo file whose person is gone
// (in the run and past every key) and one that holds no picture. A disk that
// fills up part way fails the export and leaves no target.
TEST_F(ContactsExchangeTest, EveryCardTakesItsOwnPhotoInTheOrderOfTheKeys) {
    QList<qint64> ids;
    for (int i = 0; i < 60; ++i) ids << folder.addPerson(QStringLiteral("P%1").arg(i), "Example");
    auto colourOf = [](qint64 id) { return qRgb(int(id * 37 % 256), int(id * 91 % 256), int(id * 13 % 256)); };
    auto givePhoto = [&](qint64 id) {
        QImage picture(3 + int(id % 4), 2, QImage::Format_RGB32);
        picture.fill(colourOf(id));
        ASSERT_TRUE(personPhotos::writeBitmap(personPhotos::photoPath(id), picture));
    };
    QSet<qint64> withPhoto;
    for (int i = 0; i < 40; ++i) withPhoto << ids[i];
    for (int i : {47, 53, 59}) withPhoto << ids[i];
    for (qint64 id : withPhoto) givePhoto(id);
    givePhoto(ids[20] + 1000);
    givePhoto(ids[50]);
    db->exec("DELETE FROM People WHERE PeopleID IN (?, ?)", {ids[10], ids[50]});
    withPhoto.remove(ids[10]);
    ids.removeAll(ids[50]);
    ids.removeAll(ids[10]);
    {
        QFile junk(personPhotos::photoPath(ids[40]));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
    }

    const QString out = scratch.filePath("photos.vcf");
    ASSERT_EQ(exchange::exportContacts(*db, out).failure, platform::BackupFailure::None);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    platform::exchange::VCardReader reader(file);
    platform::exchange::VCard card;
    qsizetype at = 0;
    while (reader.next(card)) {
        ASSERT_LT(at, ids.size());
        const qint64 id = ids[at++];
        SCOPED_TRACE(id);
        EXPECT_EQ(card.first("UID")->text(), exchange::cardUid(exchange::bookIdentity(*db).id, id));
        const platform::exchange::VCardProperty* photo = card.first("PHOTO");
        ASSERT_EQ(photo != nullptr, withPhoto.contains(id));
        if (!photo) continue;
        ASSERT_TRUE(photo->data);
        const QImage picture = QImage::fromData(photo->data->readAll(), "JPEG");
        QImage sent(3 + int(id % 4), 2, QImage::Format_RGB32);
        sent.fill(colourOf(id));
        EXPECT_TRUE(lookAlike(picture.convertToFormat(QImage::Format_RGB32), sent));
    }
    EXPECT_EQ(at, ids.size());

    const QString full = scratch.filePath("full.vcf");
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(exchange::exportContacts(*db, full).failure, platform::BackupFailure::DiskFull);
    }
    EXPECT_FALSE(QFile::exists(full));
}

// Each book gives its people UIDs of its own, kept from one export to the
// next; the calendar's too. A book whose file cannot be written keeps no
// identity: each of its exports says so and has UIDs of its own.
TEST_F(ContactsExchangeTest, EachBookGivesUidsOfItsOwnAndKeepsThemFromOneExportToTheNext) {
    auto uids = [&](platform::Database& book, exchange::ExportResult* result = nullptr) {
        const QString out = scratch.filePath("uids.vcf");
        const auto done = exchange::exportContacts(book, out);
        if (result) *result = done;
        QFile f(out);
        f.open(QIODevice::ReadOnly);
        QStringList found;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("UID:")) found << QString::fromLatin1(line.mid(4).trimmed());
        return found;
    };
    const qint64 ann = folder.addPerson("Ann", "Example", {{"BirthMonth", "May"}, {"BirthDate", "4"}});
    const qint64 bo = folder.addPerson("Bo", "Example");
    const QStringList first = uids(*db);
    const QUuid book = exchange::bookIdentity(*db).id;
    EXPECT_EQ(first, QStringList({exchange::cardUid(book, ann), exchange::cardUid(book, bo)}));
    EXPECT_NE(first[0], first[1]);
    EXPECT_TRUE(QUuid::fromString(first[0].mid(9)).version() == QUuid::Sha1);
    db->exec("DELETE FROM People WHERE PeopleID = ?", {ann});
    folder.addPerson("Cy", "Example");
    EXPECT_EQ(uids(*db).value(0), first[1]);

    // Another book, the same keys: other UIDs, on cards and in the calendar.
    TempProgramFolder other;
    auto otherDb = other.open();
    ASSERT_EQ(other.addPerson("Ann", "Example", {{"BirthMonth", "May"}, {"BirthDate", "4"}}), ann);
    EXPECT_NE(uids(*otherDb).value(0), first[0]);
    const auto birthdayUid = [](platform::Database& book) {
        const auto dates = exchange::readCalendarDates(book);
        return dates.birthdays.empty() ? QString() : platform::exchange::birthdayUid(dates.book, dates.birthdays.front().id);
    };
    db->exec("UPDATE People SET BirthMonth = 'May', BirthDate = '4' WHERE PeopleID = ?", {bo});
    EXPECT_NE(birthdayUid(*otherDb), birthdayUid(*db));
    EXPECT_TRUE(birthdayUid(*db).endsWith(book.toString(QUuid::WithoutBraces) + "@kinfolio"));

    // A file that cannot be written.
    TempProgramFolder unwritable;
    unwritable.addPerson("Ann", "Example");
    UnwritableDatabase locked(unwritable.database(), Unwritable::File);
    auto lockedDb = unwritable.open();
    exchange::ExportResult done;
    const QStringList once = uids(*lockedDb, &done);
    EXPECT_FALSE(done.identityKept);
    EXPECT_EQ(done.people, 1);
    EXPECT_NE(uids(*lockedDb).value(0), once.value(0));
    EXPECT_TRUE(lockedDb->scalar("SELECT BookId FROM Options").isNull());
}

TEST_F(ContactsExchangeTest, AnExportIsRefusedOnTheDatabaseAndSaysWhyATargetCannotBeWritten) {
    folder.addPerson("Ann", "Example");
    const QByteArray before = folder.databaseBytes();
    EXPECT_EQ(exchange::exportContacts(*db, folder.database()).failure, platform::BackupFailure::SameFile);
    // By a link too, symbolic or hard, and to a file SQLite makes beside the
    // database only while it writes.
    QFile::link(folder.database(), scratch.filePath("link.vcf"));
    QFile::link(folder.database() + "-journal", scratch.filePath("journal.vcf"));
    QFile::link(folder.database() + "-wal", scratch.filePath("wal.vcf"));
    ::link(QFile::encodeName(folder.database()).constData(), QFile::encodeName(scratch.filePath("hard.vcf")).constData());
    for (const char* link : {"link.vcf", "journal.vcf", "wal.vcf", "hard.vcf"}) {
        EXPECT_EQ(exchange::exportContacts(*db, scratch.filePath(link)).failure, platform::BackupFailure::SameFile)
            << link;
        EXPECT_TRUE(QFileInfo(scratch.filePath(link)).isSymLink() || QString(link) == "hard.vcf") << link;
    }
    EXPECT_FALSE(QFile::exists(folder.database() + "-journal"));
    EXPECT_EQ(folder.databaseBytes(), before);
    EXPECT_EQ(exchange::exportContacts(*db, scratch.filePath("no/such/folder.vcf")).failure, platform::BackupFailure::NoFolder);
}

}  // namespace

// What an import cut short left is found by the keys People never gave: the
// photo of a person in the book stays though the table's sequence was lost,
// and only the photo past every key goes.
TEST_F(ContactsExchangeTest, APhotoLeftByAnImportCutShortGoesAndNoOnesPhotoWithIt) {
    const qint64 kept = folder.addPerson("Ann", "Lee");
    folder.open()->exec("DELETE FROM sqlite_sequence");
    const QImage picture(4, 4, QImage::Format_RGB32);
    ASSERT_TRUE(picture.save(personPhotos::photoPath(kept), "BMP"));
    ASSERT_TRUE(picture.save(personPhotos::photoPath(kept + 1), "BMP"));
    QFile mark(QFileInfo(personPhotos::photoPath(0)).absolutePath() + "/.import");
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    exchange::removePhotosOfAnImportCutShort(folder.database());
    EXPECT_EQ(photos(), QStringList{QFileInfo(personPhotos::photoPath(kept)).fileName()});
}

namespace {

// A card of someone already in the book changes nothing of theirs: not
// their Notes, though the card names a spouse the file does not hold (who
// goes into the Notes of a person the import adds).
TEST_F(ContactsExchangeTest, ACardOfSomeoneInTheBookLeavesTheirNotesAsTheyAre) {
    const qint64 ann = folder.addPerson("Ann", "Lee", {{"Notes", "Mine"}});
    const QString path = write(
        "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;;;\nNOTE:From the card\nX-KADDRESSBOOK-X-SpousesName:Bo Lee\n"
        "X-KADDRESSBOOK-X-Anniversary:2001-05-06\nX-GENDER:Female\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:Ray;Cy;;;\nX-KADDRESSBOOK-X-SpousesName:Di Ray\nX-GENDER:Male\nEND:VCARD\n");
    const auto summary = exchange::importContacts(*db, path);
    EXPECT_EQ(summary.alreadyThere, 1);
    EXPECT_EQ(summary.added, 1);
    EXPECT_EQ(summary.couplesNotMade.size(), 2);
    EXPECT_EQ(db->scalar("SELECT Notes FROM People WHERE PeopleID = ?", {ann}).toString(), "Mine");
    EXPECT_EQ(person("Cy", "Ray")["Notes"], "Spouse (X-KADDRESSBOOK-X-SPOUSESNAME): Di Ray");
}

// The same person twice in one file, as cards are compared with the book
// (names without regard to case, and the birthday), is one person.
TEST_F(ContactsExchangeTest, TheSameCardTwiceInOneFileIsOnePerson) {
    const QByteArray card = "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;;;\nBDAY:1970-01-02\nEND:VCARD\n";
    const QString path = write(card + card + "BEGIN:VCARD\nVERSION:3.0\nN:LEE;ann;;;\nBDAY:1970-01-02\nEND:VCARD\n" +
                               "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;;;\nBDAY:1971-01-02\nEND:VCARD\n");
    const auto summary = exchange::importContacts(*db, path);
    EXPECT_EQ(summary.added, 2);  // the fourth card has another birthday
    EXPECT_EQ(summary.alreadyThere, 2);
    EXPECT_EQ(count("People"), 2);
}

// A comma, a semicolon or a backslash in a value is escaped as vCard text
// asks, in every property that carries the row's text.
TEST_F(ContactsExchangeTest, AnExportEscapesCommasSemicolonsAndBackslashes) {
    folder.addPerson("Ann, Jo", "Lee;Ray", {{"Street", "1 Road, Flat 2"}, {"City", "Back\\slash"},
                                            {"Notes", "Tea, not coffee"}, {"Email", "a,b@example.org"}});
    const QString out = scratch.filePath("commas.vcf");
    ASSERT_EQ(exchange::exportContacts(*db, out).failure, platform::BackupFailure::None);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char* line : {"\r\nFN:Ann\\, Jo Lee\\;Ray\r\n", "\r\nN:Lee\\;Ray;Ann\\, Jo;;;\r\n",
                             "\r\nADR;TYPE=home:;;1 Road\\, Flat 2;Back\\\\slash;;;\r\n",
                             "\r\nNOTE:Tea\\, not coffee\r\n", "\r\nEMAIL;TYPE=internet:a\\,b@example.org\r\n"})
        EXPECT_TRUE(text.contains(line)) << line << "\n in \n" << text.toStdString();
}

// Only a regular file is imported: a folder, a fifo or a device is refused
// at once, with the reason, and nothing waits for a writer or reads forever.
TEST_F(ContactsExchangeTest, AnythingButARegularFileIsRefusedAtOnce) {
    const QString fifo = scratch.filePath("fifo.vcf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Were the fifo opened for reading, a writer that comes and goes lets
    // the open end, instead of the test's.
    std::atomic<bool> over = false;
    std::thread writer([&] {
        QThread::msleep(300);
        while (!over) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            QThread::msleep(10);
        }
    });
    const struct {
        QString path;
        const char* why;
    } cases[] = {{scratch.path(), "it is a folder"},
                 {fifo, "it is not a file but a device, a pipe or a socket"},
                 {"/dev/null", "it is not a file but a device, a pipe or a socket"}};
    for (const auto& [path, why] : cases) {
        const auto summary = exchange::importContacts(*db, path);
        EXPECT_EQ(summary.text(path), QStringLiteral("Nothing was imported from %1: %2.").arg(path, why));
    }
    over = true;
    writer.join();
    EXPECT_EQ(count("People"), 0);
}

// A file of the user's beside the target, named as temporary files once
// were, is not the program's: an export leaves it as it is.
TEST_F(ContactsExchangeTest, AnExportLeavesTheUsersFilesBesideTheTargetAsTheyAre) {
    folder.addPerson("Ann", "Example");
    const QString target = scratch.filePath("all.vcf");
    QFile mine(target + ".partial");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("my own file");
    mine.close();
    ASSERT_EQ(exchange::exportContacts(*db, target).failure, platform::BackupFailure::None);
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "my own file");
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"all.vcf", "all.vcf.partial"}));
}

}  // namespace
