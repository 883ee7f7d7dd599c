// Every property of a card kept: on a column, or as a labelled line of
// Notes, in each writer's own forms; every card of the test cards checked
// for a value that went nowhere; and the lines going back out as the
// properties they came from.

#include "exchange/contactsExchange.h"
#include "exchange/labelledLines.h"
#include "platform/core/clock.h"
#include "platform/data/database.h"
#include "platform/exchange/vcard.h"
#include "shared/program.h"
#include "programfolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using platform::exchange::VCard;
using platform::exchange::VCardProperty;

QString cards(const QString& name) { return QStringLiteral(KINFOLIO_TEST_CARDS "/") + name; }

QStringList cardFiles() { return QDir(QStringLiteral(KINFOLIO_TEST_CARDS)).entryList({QStringLiteral("*.vcf")}, QDir::Files); }

QList<VCard> readCards(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    platform::exchange::VCardReader reader(file);
    QList<VCard> out;
    VCard card;
    while (reader.next(card)) out.append(card);
    return out;
}

// The pieces of a property's value a reader would look for: each part of a
// structured value, each item of a list, each line; a link's scheme taken
// off where a column keeps the bare value.
QStringList pieces(const VCardProperty& p) {
    QStringList parts;
    if (p.name == QLatin1String("X-ANDROID-CUSTOM")) {
        const QStringList c = p.components();
        parts << c.value(1);
        if (c.value(2).trimmed() == QLatin1String("0")) parts << c.value(3);  // a label of the user's own
    } else if (p.name == QLatin1String("X-ABSHOWAS") && p.text().compare(QLatin1String("COMPANY"), Qt::CaseInsensitive) == 0) {
        parts << QStringLiteral("Kind: organisation");
    } else if (p.name.contains(QLatin1String("GENDER"))) {
        parts << p.text().left(1);  // F or Female: a woman
    } else if (p.name == QLatin1String("FN")) {
        parts = p.text().split(QRegularExpression(QStringLiteral("[\\s,]+")));  // the name's words, in any order
    } else {
        for (const QString& c : p.components()) parts << c.split(QRegularExpression(QStringLiteral("[,\\r\\n]")));
    }
    QStringList out;
    for (QString part : parts) {
        part = part.trimmed();
        for (const char* scheme : {"tel:", "mailto:"})
            if (part.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) part = part.mid(int(qstrlen(scheme)));
        if (!part.isEmpty()) out << part;
    }
    return out;
}

bool isDate(const QString& piece) {
    static const QRegularExpression date(QStringLiteral("^(\\d{4}|--)-?\\d{2}-?\\d{2}(T.*)?$"));
    return date.match(piece).hasMatch();
}

// A property that is a person's by value: not the card's own, not Apple's
// label of a property beside it, not empty.
bool personal(const VCard& card, const VCardProperty& p) {
    if (exchange::describesTheCard(p)) return false;
    if (p.name == QLatin1String("X-ABLABEL") && !p.group.isEmpty())
        for (const VCardProperty& other : card.properties)
            if (&other != &p && other.group == p.group) return false;
    return (p.data && p.data->size() > 0) || !p.text().trimmed().isEmpty();
}

bool aPerson(const VCard& card) {
    if (!card.error.isEmpty() || !(card.kind().isEmpty() || card.kind() == QLatin1String("individual"))) return false;
    for (const char* name : {"N", "FN"})
        if (const VCardProperty* p = card.first(QLatin1String(name)); p && !p->text().remove(QLatin1Char(';')).trimmed().isEmpty())
            return true;
    return false;
}

class CardPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::clock::set(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        use(first);
    }
    void TearDown() override { platform::clock::reset(); }

    struct Book {
        TempProgramFolder folder;
        std::unique_ptr<platform::Database> db = folder.open();
    };
    void use(Book& book) {
        shared::setProgramFolder(book.folder.path());
        QDir(book.folder.path()).mkpath("PeoplePics");
    }
    static QString notesOf(Book& book, const QString& firstName, const QString& lastName) {
        return book.db->scalar("SELECT Notes FROM People WHERE FirstName = ? AND LastName = ?", {firstName, lastName}).toString();
    }
    // Everything a book holds as text: every cell of People and Ann, and each
    // date as a card writes it.
    static QString everything(Book& book) {
        QStringList out;
        for (const char* table : {"People", "Ann"})
            for (const QVariantList& row : book.db->rows(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table))))
                for (const QVariant& cell : row) out << cell.toString();
        // A name written family name first without a space (王伟, 김민준).
        for (const QVariantList& row : book.db->rows("SELECT LastName || FirstName FROM People")) out << row.value(0).toString();
        for (const QVariantList& row : book.db->rows("SELECT Spouse1First || ' ' || Spouse1Last, Spouse2First || ' ' || Spouse2Last FROM Ann"))
            out << row.value(0).toString() << row.value(1).toString();
        for (const QVariantList& row : book.db->rows(
                 "SELECT BirthMonth, BirthDate, BirthYear FROM People UNION ALL SELECT AnnMonth, AnnDate, AnnYear FROM Ann"))
            if (!row.value(0).isNull() && !row.value(1).isNull()) {
                const int month = QDate::fromString(row.value(0).toString(), QStringLiteral("MMMM")).month();
                out << QStringLiteral("%1%2%3").arg(row.value(2).toString()).arg(month, 2, 10, QLatin1Char('0')).arg(row.value(1).toInt(), 2, 10, QLatin1Char('0'));
            }
        return out.join(QLatin1Char('\n'));
    }
    static bool found(const QString& piece, const QString& text) {
        if (text.contains(piece, Qt::CaseInsensitive)) return true;
        if (!isDate(piece)) return false;
        QString digits = piece.section(QLatin1Char('T'), 0, 0).remove(QLatin1Char('-'));
        if (digits.startsWith(QLatin1String("1604"))) digits = digits.mid(4);  // Apple's year for none
        return QString(text).remove(QLatin1Char('-')).contains(digits);
    }

    Book first;
};

// Each writer's own forms, each onto its line of Notes (or its column).
TEST_F(CardPropertiesTest, EachWritersOwnPropertiesGoIntoLabelledLines) {
    struct Case {
        const char* file;
        const char* firstName;
        const char* lastName;
        std::vector<const char*> lines;
    };
    const Case table[] = {
        {"outlookOwn21.vcf", "Sean", "Kelly",
         {"Other names: Patrick", "Name prefix: Mr.", "Name suffix: Jr.", "Organisation: Contoso Ltd. / Finance",
          "Title: Accountant", "Web (work): http://www.contoso.example", "Messaging (X-MS-IMADDRESS): sean@im.contoso.example",
          "Related (manager; X-MS-MANAGER): Dana Birkby", "Related (assistant; X-MS-ASSISTANT): Pat Coleman", "Spouse (X-MS-SPOUSE): Maria Kelly",
          "Anniversary (X-MS-ANNIVERSARY): 2005-06-18", "Other: X-MS-OL-DEFAULT-POSTAL-ADDRESS: 2"}},
        {"googleOwn30.vcf", "Priya", "Natarajan",
         {"Nickname: Pri", "E-mail: priya.n@example.org", "Web (HomePage): https://priya.example.in",
          "Related (child): Anika Natarajan", "Related (father): Raman Iyer", "Date (Graduation): 2015-08-20",
          "Categories: Family, myContacts", "Organisation: Infosys", "Title: Engineer"}},
        {"androidOwn21.vcf", "Marco", "Rossi",
         {"Nickname (X-ANDROID-CUSTOM): Marchino", "Related (child; X-ANDROID-CUSTOM): Luca Rossi",
          "Related (Godmother; X-ANDROID-CUSTOM): Carla Bruni",
          "Date (First day at work; X-ANDROID-CUSTOM): 2012-09-01", "Date (other; X-ANDROID-CUSTOM): 1999-03-03", "Phonetic first name: MAR-ko",
          "Phonetic last name: ROS-see", "Other: X-SIP: sip:marco@example.it", "Spouse (X-ANDROID-CUSTOM): Giulia Rossi",
          "Anniversary (X-ANDROID-CUSTOM): 2008-06-14"}},
        {"appleOwn30.vcf", "Hiro", "Tanaka",
         {"Phonetic first name: ひろ", "Phonetic last name: たなか", "Organisation: Sony", "Related (child): Yuki Tanaka",
          "Related (father): Kenji Tanaka", "Date (Joined company): 2001-04-01",
          "Social profile (twitter; X-SOCIALPROFILE; TYPE=twitter; X-USER=hirot): http://twitter.com/hirot", "Messaging (skype; IMPP; X-SERVICE-TYPE=Skype; TYPE=pref): skype:hiro.tanaka"}},
        {"evolutionOwn30.vcf", "Carlos", "Mendes",
         {"Web (blog; X-EVOLUTION-BLOG-URL): https://carlos.example.pt/blog", "Related (manager; X-EVOLUTION-MANAGER): Ana Costa", "Related (assistant; X-EVOLUTION-ASSISTANT): Rui Lopes",
          "Other: X-EVOLUTION-VIDEO-URL: https://meet.example.pt/carlos", "Other: CALURI: https://carlos.example.pt/cal.ics",
          "Role: Surveyor", "Categories: Work, Football", "Other: X-MOZILLA-HTML: FALSE"}},
        {"kaddressbookOwn30.vcf", "Lena", "Weber",
         {"Messaging (X-KADDRESSBOOK-X-IMADDRESS): lena@jabber.example.de", "Web (blog; X-KADDRESSBOOK-BLOGFEED): https://lena.example.de/feed", "Profession: Architect",
          "Other: X-KADDRESSBOOK-X-OFFICE: Room 4.12", "Related (manager; X-KADDRESSBOOK-X-MANAGERSNAME): Jonas Braun",
          "Related (assistant; X-KADDRESSBOOK-X-ASSISTANTSNAME): Mia Koch", "Categories: Kunden", "Other: X-KADDRESSBOOK-CRYPTOENCRYPTPREF: never"}},
        {"thunderbirdOwn40.vcf", "Yuki", "Tanaka",
         {"Full name: 田中 雪", "E-mail: yuki.tanaka@work.example", "Anniversary: 2012-05-05", "Custom 1: Tea ceremony",
          "Custom 2: Size M", "Custom 4: Room 7", "Web (work): https://work.example/yuki"}},
        {"nextcloudOwn30.vcf", "Olivia", "Brown",
         {"Other names: Jane", "Name prefix: Dr.", "Name suffix: PhD", "Related (child; RELATED; TYPE=child): Noah Brown",
          "Messaging (xmpp; IMPP; X-SERVICE-TYPE=XMPP): xmpp:olivia@example.com", "Social profile (facebook; X-SOCIALPROFILE; TYPE=facebook): https://facebook.com/olivia",
          "Other: TZ: -08:00", "Full name: Olivia Brown"}},
    };
    for (const Case& c : table) {
        exchange::importContacts(*first.db, cards(QLatin1String(c.file)));
        const QStringList notes = notesOf(first, QString::fromUtf8(c.firstName), QString::fromUtf8(c.lastName)).split('\n');
        for (const char* line : c.lines)
            EXPECT_TRUE(notes.contains(QString::fromUtf8(line))) << c.file << ": " << line << "\n in \n" << notes.join('\n').toStdString();
        // What describes the card is left out.
        for (const QString& n : notes)
            for (const char* left : {"Mendes, Carlos", "ABPerson", "Harbour Way=0D", "2026"})
                EXPECT_FALSE(n.contains(QLatin1String(left))) << c.file << ": " << n.toStdString();
    }
    const QVariantList outlook =
        first.db->rows("SELECT Street, Business, Mobile, Email, BirthYear FROM People WHERE LastName = 'Kelly'").value(0);
    EXPECT_EQ(outlook, QVariantList({"1 Harbour Way", "(425) 555-0101", "(425) 555-0102", "sean@contoso.example", "1980"}));
}

// A full name is kept where the export would write it otherwise from the
// name's parts: with its own word, its own order or punctuation, or fewer
// of the parts.
TEST_F(CardPropertiesTest, AFullNameIsKeptWhereTheExportWouldWriteItOtherwise) {
    struct Case {
        const char* n;
        const char* fn;
        const char* first;
        bool kept;
    };
    const Case table[] = {
        {"de la Cruz;María José;;;", "María José de la Cruz", "María José", false},
        {"Gupta;Priya;;Dr.;", "Dr. Priya Gupta", "Priya", false},
        {"王;芳;;;", "王芳", "芳", false},
        {"Rossi;Anna\\, Maria;;;", "Rossi, Anna Maria", "Anna, Maria", true},
        {"Ng;Mei Ling;;;", "Mei Ling Ng (Ling)", "Mei Ling", true},
        {"Kelly;Sean;Patrick;Mr.;Jr.", "Mr. Sean Patrick Kelly Jr.", "Sean", true},
        {"Brown;Olivia;Jane;Dr.;PhD", "Olivia Brown", "Olivia", true},
    };
    QTemporaryDir dir;
    for (const Case& c : table) {
        const QString path = dir.filePath(QStringLiteral("card.vcf"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:") + c.n + "\r\nFN:" + c.fn + "\r\nEND:VCARD\r\n");
        out.close();
        exchange::importContacts(*first.db, path);
        const QString notes = notesOf(first, QString::fromUtf8(c.first), QString::fromUtf8(c.n).section(';', 0, 0));
        EXPECT_EQ(notes.contains(QStringLiteral("Full name: ") + QString::fromUtf8(c.fn)), c.kept) << c.fn << "\n" << notes.toStdString();
    }
}

// Every value of every test card is found again in the book it was
// imported into: on a column, in Notes, as a couple, or as a photo; only the
// listed card-only properties may go nowhere.
TEST_F(CardPropertiesTest, NoPropertyOfAnyTestCardGoesNowhere) {
    const QStringList files = cardFiles();
    ASSERT_GE(files.size(), 13);
    for (const QString& name : files) {
        Book book;
        use(book);
        exchange::importContacts(*book.db, cards(name));
        const QString text = everything(book);
        const bool photos = !QDir(book.folder.file("PeoplePics")).entryList({"*.bmp"}, QDir::Files).isEmpty();
        const bool couples = book.db->scalar("SELECT COUNT(*) FROM Ann").toInt() > 0;
        const QList<VCard> all = readCards(cards(name));
        QStringList uids;
        for (const VCard& card : all)
            if (const VCardProperty* uid = card.first(QStringLiteral("UID"))) uids << uid->text().trimmed();
        for (const VCard& card : all) {
            if (!aPerson(card)) continue;
            for (const VCardProperty& p : card.properties) {
                if (!personal(card, p)) continue;
                if (p.data) {
                    EXPECT_TRUE(photos || text.contains(QStringLiteral("Other: ") + p.name) || text.contains(QStringLiteral("Photo: ")))
                        << name.toStdString() << " line " << card.line << ": " << p.name.toStdString();
                    continue;
                }
                for (const QString& piece : pieces(p)) {
                    const bool aPartner = couples && (uids.contains(piece) || uids.contains(QStringLiteral("urn:uuid:") + piece));
                    EXPECT_TRUE(aPartner || found(piece, text))
                        << name.toStdString() << " line " << card.line << ": " << p.name.toStdString() << " "
                        << piece.toStdString() << " went nowhere";
                }
            }
        }
    }
    use(first);
}

// A card in, and out again: each value the import put into Notes goes out
// as a property, not as note text, and an import of the export gives back
// every row as it was.
TEST_F(CardPropertiesTest, LabelledLinesGoBackOutAsTheirProperties) {
    QStringList own;
    for (const QString& name : cardFiles())
        if (name.contains(QLatin1String("Own"))) own << name;
    ASSERT_EQ(own.size(), 8);
    for (const QString& name : own) exchange::importContacts(*first.db, cards(name));
    QTemporaryDir scratch;
    const QString out = scratch.filePath("out.vcf");
    ASSERT_EQ(exchange::exportContacts(*first.db, out).failure, platform::BackupFailure::None);

    QHash<QString, VCard> exported;  // by "last;first"
    for (const VCard& card : readCards(out)) {
        const QStringList n = card.first(QStringLiteral("N"))->components();
        exported.insert(n.value(0) + ';' + n.value(1), card);
    }
    for (const QString& name : own)
        for (const VCard& card : readCards(cards(name))) {
            const QStringList n = card.first(QStringLiteral("N"))->components();
            ASSERT_TRUE(exported.contains(n.value(0) + ';' + n.value(1))) << name.toStdString();
            const VCard& back = exported[n.value(0) + ';' + n.value(1)];
            QStringList properties, note;
            for (const VCardProperty& p : back.properties)
                (p.name == QLatin1String("NOTE") ? note : properties) << p.text() << p.components().join('\n');
            for (const VCardProperty& p : card.properties) {
                if (!personal(card, p)) continue;
                for (const QString& piece : pieces(p)) {
                    EXPECT_TRUE(found(piece, properties.join('\n')))
                        << name.toStdString() << ": " << p.name.toStdString() << " " << piece.toStdString();
                    EXPECT_FALSE(note.join('\n').contains(piece))
                        << name.toStdString() << ": " << piece.toStdString() << " went out as note text";
                }
            }
        }

    Book second;
    use(second);
    exchange::importContacts(*second.db, out);
    const char* rows = "SELECT FirstName, LastName, Street, SecondAddress, City, Province, Country, Postal, Phone, Mobile, "
                       "Email, Business, Notes, BirthMonth, BirthDate, BirthYear, Gender FROM People ORDER BY PeopleID";
    const auto text = [&](Book& book) {
        QStringList out;
        for (const QVariantList& row : book.db->rows(rows)) {
            QStringList cells;
            for (const QVariant& cell : row) cells << cell.toString();
            out << cells.join('|');
        }
        return out;
    };
    const QStringList before = text(first), after = text(second);
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) EXPECT_EQ(after[i].toStdString(), before[i].toStdString());
    use(first);
}

// The note's lines that are no property's stay the note; those that are
// become their properties, with their kinds and labels.
TEST(NotesOut, TurnsLabelledLinesIntoProperties) {
    const exchange::NotesOut out = exchange::propertiesOfNotes(QStringLiteral(
        "Likes tea, not coffee\nPhone (work, fax): 0113 222223\nE-mail: b@example.org\nRelated (child): Tom\n"
        "Web (HomePage): https://x.example\nOther: X-SIP: sip:a@b\nFull name: 田中 雪\nBirthday: 1850-02-03\n"
        "Name prefix: Dr.\nAddress (work): 1 Road, Leeds\nNo label here: but a colon\nOther: END: VCARD\n"
        "Other: UID: x\nPhone (home;x=y): 1\nMessaging (a:b): c"));
    // Nothing a note says can end the card, give it a second identity or break its parameters.
    EXPECT_EQ(out.note, "Likes tea, not coffee\nNo label here: but a colon\nOther: END: VCARD\nOther: UID: x");
    EXPECT_EQ(out.fullName, QStringLiteral("田中 雪"));
    EXPECT_EQ(out.birthday, "1850-02-03");
    EXPECT_EQ(out.prefix, "Dr.");
    QStringList written;
    for (const exchange::NoteProperty& p : out.properties)
        written << QString::fromUtf8(p.name) + '|' + QString::fromUtf8(p.params) + '|' + p.value + '|' + p.label;
    EXPECT_EQ(written, QStringList({"TEL|TYPE=work,fax|0113 222223|", "EMAIL||b@example.org|",
                                    "X-ABRELATEDNAMES||Tom|_$!<Child>!$_", "URL||https://x.example|_$!<HomePage>!$_",
                                    "X-SIP||sip:a@b|", "ADR|TYPE=work|;;1 Road\\, Leeds;;;;|", "TEL||1|home;x=y",
                                    "IMPP||c|"}));
}

// A line that names the form its property came in goes out in that form,
// with its group and parameters and no label of the line's rule.
TEST(NotesOut, ALineGoesOutInTheFormItNames) {
    const struct {
        const char* line;
        const char* written;  // name|group|params|label
    } table[] = {
        {"Related (manager; X-MS-MANAGER): Dana Birkby", "X-MS-MANAGER|||"},
        {"Related (child; RELATED; TYPE=child): Noah Brown", "RELATED||TYPE=child|"},
        {"Messaging (skype; IMPP; X-SERVICE-TYPE=Skype; TYPE=pref): skype:hiro", "IMPP||X-SERVICE-TYPE=Skype;TYPE=pref|"},
        {"Web (blog; X-EVOLUTION-BLOG-URL): https://b.example", "X-EVOLUTION-BLOG-URL|||"},
        {"E-mail (EMAIL; item2; PREF=2): a@example.il", "EMAIL|item2|PREF=2|"},
        {"Related (child): Tom", "X-ABRELATEDNAMES|||_$!<Child>!$_"},  // no form named: the rule's own
    };
    for (const auto& c : table) {
        const exchange::NotesOut out = exchange::propertiesOfNotes(QString::fromUtf8(c.line));
        ASSERT_EQ(out.properties.size(), 1) << c.line;
        const exchange::NoteProperty& p = out.properties.first();
        EXPECT_EQ(QString::fromUtf8(p.name) + '|' + p.group + '|' + QString::fromUtf8(p.params) + '|' + p.label,
                  QString::fromUtf8(c.written))
            << c.line;
    }
    // Android's entries: a relation or an event by its type number, or
    // type 0 with its own label; the 16 fields Android writes.
    const struct {
        const char* line;
        const char* entry;
    } android[] = {
        {"Related (child; X-ANDROID-CUSTOM): Luca Rossi", "vnd.android.cursor.item/relation;Luca Rossi;3;;;;;;;;;;;;;"},
        {"Related (Godmother; X-ANDROID-CUSTOM): Carla Bruni",
         "vnd.android.cursor.item/relation;Carla Bruni;0;Godmother;;;;;;;;;;;;"},
        {"Date (other; X-ANDROID-CUSTOM): 1999-03-03", "vnd.android.cursor.item/contact_event;1999-03-03;2;;;;;;;;;;;;;"},
        {"Nickname (X-ANDROID-CUSTOM): Marchino", "vnd.android.cursor.item/nickname;Marchino;1;;;;;;;;;;;;;"},
    };
    for (const auto& c : android) {
        const exchange::NotesOut out = exchange::propertiesOfNotes(QString::fromUtf8(c.line));
        ASSERT_EQ(out.properties.size(), 1) << c.line;
        EXPECT_EQ(out.properties.first().name, "X-ANDROID-CUSTOM") << c.line;
        EXPECT_EQ(out.properties.first().value, QString::fromUtf8(c.entry)) << c.line;
    }
}

// A value an import cut to fit its column goes out whole while the column
// still holds the cut; once the column was changed, the line stays the note's.
TEST(NotesOut, GivesAValueCutToFitItsColumnWholeWhileTheColumnHoldsTheCut) {
    const QString street = QStringLiteral("1234 Extraordinarily Long Street Name");
    const QHash<QString, QString> columns = {{"Street", street.left(exchange::kLongestEntry)}, {"City", "Bangor"},
                                             {"Country", QStringLiteral("United Kingdom of Great Britain")}};
    const exchange::NotesOut out = exchange::propertiesOfNotes(
        "Street: " + street + "\nCity: Llanfairpwllgwyngyllgogerychwyrndrobwll\nCountry: United Kingdom of Great "
        "Britain and Northern Ireland\nPostal code: LL61 5UJ LL61 5UJ LL61 5UJ LL61 5UJ",
        [&](const QString& label) { return columns.value(label); });
    EXPECT_EQ(out.whole, (QHash<QString, QString>{{"Street", street}}));
    EXPECT_EQ(out.note, "City: Llanfairpwllgwyngyllgogerychwyrndrobwll\nCountry: United Kingdom of Great Britain and "
                        "Northern Ireland\nPostal code: LL61 5UJ LL61 5UJ LL61 5UJ LL61 5UJ");
}

}  // namespace
