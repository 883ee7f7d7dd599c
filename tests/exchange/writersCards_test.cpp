// The cards of Google, Fastmail, Proton, Apple (an organisation), Outlook 365
// and Samsung, in Greek, Chinese, Irish, Hebrew, Russian, Japanese and
// Korean: each value in its column or its labelled line, and the export
// giving each back in its own place, form, group and parameters.

#include "exchange/contactsExchange.h"
#include "exchangeBook.h"
#include "platform/exchange/vcard.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using platform::exchange::VCard;
using platform::exchange::VCardProperty;

QString cards(const char* name) { return QStringLiteral(KINFOLIO_TEST_CARDS "/") + QLatin1String(name); }

class WritersCardsTest : public ExchangeBookTest {
protected:
    QVariantMap row(const QString& first, const QString& last) {
        platform::Statement s(*db, "SELECT * FROM People WHERE FirstName = ? AND LastName = ?", {first, last});
        QVariantMap out;
        if (!s.step()) {
            ADD_FAILURE() << "no " << first.toStdString() << " " << last.toStdString();
            return out;
        }
        for (int i = 0; i < s.columnCount(); ++i) out.insert(s.columnName(i), s.value(i));
        return out;
    }
    QStringList notes(const QString& first, const QString& last) {
        return row(first, last).value("Notes").toString().split('\n');
    }
    // The export, card by card, by FN.
    QHash<QString, VCard> exported() {
        const QString out = scratch.filePath("out.vcf");
        EXPECT_EQ(exchange::exportContacts(*db, out).failure, platform::BackupFailure::None);
        QFile file(out);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        platform::exchange::VCardReader reader(file);
        QHash<QString, VCard> byName;
        VCard card;
        while (reader.next(card)) byName.insert(card.first("FN")->text(), card);
        return byName;
    }
    // Each property of a card as "group.NAME;params:value" (the group
    // by the label it carries, as readers pair them), sorted.
    static QStringList written(const VCard& card, const QString& name) {
        QStringList out;
        for (const VCardProperty& p : card.properties) {
            if (p.name != name) continue;
            QString params;
            for (const auto& [k, v] : p.params) params += ';' + k + '=' + v;
            const QString label = card.labelOf(p);
            out << (label.isEmpty() ? QString() : '[' + label + "] ") + (p.group.isEmpty() ? QString() : p.group + '.') +
                       p.name + params + ':' + p.text();
        }
        out.sort();
        return out;
    }

    QTemporaryDir scratch;
};

// A number or an address with a label of the user's own keeps it, in a
// line naming its field, and goes back out with it, in a group of its
// own, with no type the label did not say; one whose label says the kind
// ("Office") goes into that kind's field.
TEST_F(WritersCardsTest, ALabelOfTheUsersOwnIsKeptAndGoesOutWithItsNumber) {
    exchange::importContacts(*db, cards("googleLabels30.vcf"));
    exchange::importContacts(*db, cards("fastmail30.vcf"));
    exchange::importContacts(*db, cards("proton40.vcf"));

    const QVariantMap eleni = row(QStringLiteral("Ελένη"), QStringLiteral("Παπαδοπούλου"));
    EXPECT_EQ(eleni.value("Phone").toString(), "+30 210 555 0199");
    const QStringList eleniNotes = notes(QStringLiteral("Ελένη"), QStringLiteral("Παπαδοπούλου"));
    for (const char* line : {"Phone label: Γραφείο 2", "Address (Εξοχικό): Πανεπιστημίου 10 / Αθήνα / / 106 71 / Ελλάδα",
                             "Date (Начало работы): 2015-09-01", "Related (Выпуск): Μαρία"})
        EXPECT_TRUE(eleniNotes.contains(QString::fromUtf8(line))) << line << "\n" << eleniNotes.join('\n').toStdString();

    const QVariantMap wei = row(QStringLiteral("伟"), QStringLiteral("王"));
    EXPECT_EQ(wei.value("Business").toString(), "+86 10 6500 0001");  // "Office" says work
    EXPECT_EQ(wei.value("Phone").toString(), "+86 10 6500 0002");
    EXPECT_EQ(wei.value("Email").toString(), "wei@example.cn");
    const QStringList weiNotes = notes(QStringLiteral("伟"), QStringLiteral("王"));
    for (const char* line : {"E-mail label: personal", "Phone (Γραφείο 2): +86 10 6500 0003", "Business label: Office"})
        EXPECT_TRUE(weiNotes.contains(QString::fromUtf8(line))) << line << "\n" << weiNotes.join('\n').toStdString();

    const QVariantMap sean = row(QStringLiteral("Seán"), QStringLiteral("O'Brien"));
    EXPECT_EQ(sean.value("Mobile").toString(), "+353 1 555 0199");
    EXPECT_TRUE(notes(QStringLiteral("Seán"), QStringLiteral("O'Brien")).contains("Mobile label: boat"));

    const auto out = exported();
    const VCard& e = out[QStringLiteral("Ελένη Παπαδοπούλου")];
    QStringList tel = written(e, "TEL");
    ASSERT_EQ(tel.size(), 2);
    EXPECT_TRUE(tel[1].startsWith(QStringLiteral("[Γραφείο 2] item"))) << tel.join('\n').toStdString();
    EXPECT_TRUE(tel[1].endsWith(QStringLiteral(".TEL:+30 210 555 0199"))) << tel[1].toStdString();
    QStringList adr = written(e, "ADR");
    EXPECT_TRUE(adr.join('\n').contains(QStringLiteral("[Εξοχικό] item")));
    bool partsInPlace = false;
    for (const VCardProperty* a : e.all("ADR"))
        partsInPlace = partsInPlace || a->components() == QStringList({"", "", QStringLiteral("Πανεπιστημίου 10"), QStringLiteral("Αθήνα"),
                                                                    "", "106 71", QStringLiteral("Ελλάδα")});
    EXPECT_TRUE(partsInPlace) << adr.join('\n').toStdString();

    const VCard& w = out[QStringLiteral("王伟")];
    EXPECT_TRUE(written(w, "EMAIL").join('\n').contains(QStringLiteral("[personal] item"))) << written(w, "EMAIL").join('\n').toStdString();
    // "Office" says the kind, and the number goes out as it came: with its label, and no type.
    bool office = false;
    for (const QString& t : written(w, "TEL")) office = office || (t.startsWith("[Office] item") && t.endsWith(".TEL:+86 10 6500 0001"));
    EXPECT_TRUE(office) << written(w, "TEL").join('\n').toStdString();

    const VCard& s = out[QStringLiteral("Seán O'Brien, Jr.")];
    tel = written(s, "TEL");
    EXPECT_TRUE(tel.contains(QStringLiteral("TEL;TYPE=home:+353 1 555 0100"))) << tel.join('\n').toStdString();
    bool boat = false;
    for (const QString& t : tel) boat = boat || (t.startsWith("[boat] item") && t.endsWith(".TEL;TYPE=cell:+353 1 555 0199"));
    EXPECT_TRUE(boat) << tel.join('\n').toStdString();
}

// What a line keeps beyond the value (a group, parameters) goes back out:
// Proton's X-PM- lines in the group of the address they speak of,
// Fastmail's profile with its type, a nickname with its type.
TEST_F(WritersCardsTest, AnOtherLineKeepsItsGroupAndParameters) {
    exchange::importContacts(*db, cards("fastmail30.vcf"));
    exchange::importContacts(*db, cards("proton40.vcf"));
    const QStringList sean = notes(QStringLiteral("Seán"), QStringLiteral("O'Brien"));
    EXPECT_TRUE(sean.contains("Other (TYPE=twitter): X-SOCIAL-PROFILE: seanobrien")) << sean.join('\n').toStdString();
    EXPECT_TRUE(sean.contains("Nickname (TYPE=short_name): Shay")) << sean.join('\n').toStdString();
    const QStringList amira = notes("Amira", "Haddad");
    for (const char* line : {"E-mail group: item1", "Other (item1): X-PM-ENCRYPT: true", "Other (item1): X-PM-SIGN: true",
                             "Other (item1): X-PM-SCHEME: pgp-mime"})
        EXPECT_TRUE(amira.contains(QString::fromUtf8(line))) << line << "\n" << amira.join('\n').toStdString();

    const auto out = exported();
    const VCard& s = out[QStringLiteral("Seán O'Brien, Jr.")];
    EXPECT_EQ(written(s, "X-SOCIAL-PROFILE"), QStringList({"X-SOCIAL-PROFILE;TYPE=twitter:seanobrien"}));
    EXPECT_EQ(written(s, "NICKNAME"), QStringList({"NICKNAME;TYPE=short_name:Shay"}));
    const VCard& a = out["Amira Haddad"];
    EXPECT_EQ(written(a, "X-PM-ENCRYPT"), QStringList({"item1.X-PM-ENCRYPT:true"}));
    EXPECT_EQ(written(a, "X-PM-SCHEME"), QStringList({"item1.X-PM-SCHEME:pgp-mime"}));
    EXPECT_TRUE(written(a, "EMAIL").contains("item1.EMAIL;PREF=1:amira@proton.example"))
        << written(a, "EMAIL").join('\n').toStdString();
}

// A birthday the columns keep only in part (no year 0, no 29 February
// 1985) goes out as every reader takes one without a year, the card's text
// beside it, and comes back as the same one line.
TEST_F(WritersCardsTest, ABirthdayWithoutAYearGoesOutInTheFormEveryReaderTakes) {
    exchange::importContacts(*db, cards("fastmail30.vcf"));
    const auto out = exported();
    const VCard& sean = out[QStringLiteral("Seán O'Brien, Jr.")];
    EXPECT_EQ(written(sean, "BDAY"), QStringList({"BDAY;X-APPLE-OMIT-YEAR=1604:1604-04-01"}));
    EXPECT_EQ(written(sean, "X-KINFOLIO-BDAY"), QStringList({"X-KINFOLIO-BDAY:0000-04-01"}));
    const VCard& priya = out["Dr. Priya Gupta"];
    EXPECT_EQ(written(priya, "BDAY"), QStringList({"BDAY;X-APPLE-OMIT-YEAR=1604:1604-02-29"}));
    EXPECT_EQ(written(priya, "X-KINFOLIO-BDAY"), QStringList({"X-KINFOLIO-BDAY:1985-02-29"}));

    ExchangeBookTest::TearDown();
    TempProgramFolder second;
    shared::setProgramFolder(second.path());
    auto again = second.open();
    exchange::importContacts(*again, scratch.filePath("out.vcf"));
    const QStringList lines = again->scalar("SELECT Notes FROM People WHERE FirstName = 'Priya'").toString().split('\n');
    EXPECT_EQ(lines.count("Birthday: 1985-02-29"), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(again->rows("SELECT BirthMonth, BirthDate, BirthYear FROM People WHERE FirstName = 'Priya'"),
              QList<QVariantList>({{"February", "29", QVariant()}}));
    shared::setProgramFolder(folder.path());
}

// An organisation's card (Apple's, 4.0's KIND:org) is taken in whole in the
// last name and goes back out as an organisation.
TEST_F(WritersCardsTest, AnOrganisationsCardIsTakenInAndGoesOutAsOne) {
    const auto summary = exchange::importContacts(*db, cards("appleCompany30.vcf"));
    EXPECT_EQ(summary.added, 2);
    EXPECT_TRUE(summary.notPeople.isEmpty());
    EXPECT_TRUE(notes("-", QStringLiteral("Café Zürich")).contains("Kind: organisation"));
    EXPECT_TRUE(notes("-", QStringLiteral("Нефтяная компания")).contains("Kind: organisation"));
    const auto out = exported();
    const VCard& cafe = out[QStringLiteral("Café Zürich")];
    EXPECT_EQ(written(cafe, "X-ABSHOWAS"), QStringList({"X-ABSHOWAS:COMPANY"}));
    EXPECT_EQ(written(cafe, "ORG"), QStringList({QStringLiteral("ORG:Café Zürich")}));
    EXPECT_EQ(cafe.first("N")->components().join(""), "");
    EXPECT_TRUE(written(out[QStringLiteral("Нефтяная компания")], "X-ABSHOWAS").size() == 1);
}

// An anniversary in the basic form is a date as the extended one is: the
// couple is made, and one without a spouse is kept as that date.
TEST_F(WritersCardsTest, AnAnniversaryInTheBasicFormIsReadAsADate) {
    const auto summary = exchange::importContacts(*db, cards("outlook365_30.vcf"));
    EXPECT_EQ(summary.couplesMade, 1) << summary.text("f").toStdString();
    EXPECT_EQ(db->rows("SELECT AnnMonth, AnnDate, AnnYear FROM People WHERE FirstName = 'Yuki'"),
              QList<QVariantList>({{"July", "23", "2005"}}));
    EXPECT_TRUE(notes("Noa", "Levi").contains("Anniversary: 2010-06-12")) << notes("Noa", "Levi").join('\n').toStdString();
    EXPECT_TRUE(notes("Yuki", "Tanaka").contains("Address (work): 1-2-3 Marunouchi / Chiyoda-ku / Tokyo / 100-0005 / Japan"))
        << notes("Yuki", "Tanaka").join('\n').toStdString();
    const auto out = exported();
    bool work = false;
    for (const VCardProperty* a : out["Yuki Tanaka"].all("ADR"))
        work = work || (a->hasType("WORK") && a->components().value(3) == "Chiyoda-ku" && a->components().value(6) == "Japan");
    EXPECT_TRUE(work) << written(out["Yuki Tanaka"], "ADR").join('\n').toStdString();
}

}  // namespace

namespace {

// A key too long and too binary for a line of Notes is kept whole beside the
// person, named by its line, goes out as it came and goes with the person;
// a line an earlier version wrote in its place is never taken for a key.
TEST_F(WritersCardsTest, AKeyIsKeptWholeAndGoesOutAsItCame) {
    db->exec("DROP TABLE KeptValues");  // a file made before the table: the import makes it
    exchange::importContacts(*db, cards("proton40.vcf"));
    EXPECT_TRUE(notes("Amira", "Haddad").contains("Other: KEY (item1; PREF=1): kept, 768 bytes"))
        << notes("Amira", "Haddad").join('\n').toStdString();
    QByteArray key;
    for (int i = 0; i < 768; ++i) key.append(char((i * 37 + 11) % 256));
    EXPECT_EQ(db->rows("SELECT Name, GroupName, Params, MediaType, Data FROM KeptValues"),
              QList<QVariantList>({{"KEY", "item1", "PREF=1;VALUE=uri", "application/pgp-keys", key}}));
    folder.addPerson("Old", "Line", {{"Notes", "Other: KEY: 768 bytes of application/pgp-keys, not kept"}});

    const auto out = exported();
    const VCard& amira = out["Amira Haddad"];
    const QList<const VCardProperty*> keys = amira.all("KEY");
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0]->group, "item1");
    EXPECT_EQ(keys[0]->param("PREF"), QStringList({"1"}));
    EXPECT_TRUE(keys[0]->param("ENCODING").isEmpty());  // the data: URI it came as, not 3.0's binary form
    ASSERT_TRUE(keys[0]->data);
    EXPECT_EQ(keys[0]->mediaType, "application/pgp-keys");
    EXPECT_EQ(keys[0]->data->readAll(), key);
    EXPECT_FALSE(amira.first("NOTE") && amira.first("NOTE")->text().contains("kept,"));
    EXPECT_TRUE(out["Old Line"].all("KEY").isEmpty());
    EXPECT_EQ(out["Old Line"].first("NOTE")->text(), "Other: KEY: 768 bytes of application/pgp-keys, not kept");

    db->exec("DELETE FROM People WHERE FirstName = 'Amira'");
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM KeptValues").toInt(), 0);
}

}  // namespace

namespace {

// The property a column was read from goes out with the parameters it came
// with (a line keeps those the export would not write anyway), and a card
// imported again keeps the same line.
TEST_F(WritersCardsTest, AColumnsPropertyGoesOutWithTheParametersItCameWith) {
    struct Case {
        const char* version;
        const char* line;     // the card's property
        const char* kept;     // the Notes line, or empty where the export writes the parameters anyway
        const char* name;     // the property written
        const char* written;  // its parameters as written
    };
    const Case table[] = {
        {"3.0", "TEL;TYPE=HOME,VOICE:01904 111111", "Phone parameters: TYPE=HOME,VOICE", "TEL", "TYPE=HOME,VOICE"},
        {"2.1", "TEL;CELL;PREF:0170 5555", "Mobile parameters: TYPE=CELL,PREF", "TEL", "TYPE=CELL,PREF"},
        {"3.0", "TEL;TYPE=WORK;TYPE=pref:0113 222222", "Business parameters: TYPE=WORK,pref", "TEL", "TYPE=WORK,pref"},
        {"3.0", "TEL:030 123456", "Phone parameters: none", "TEL", ""},
        {"3.0", "TEL;TYPE=cell:07700 900123", "", "TEL", "TYPE=cell"},
        {"3.0", "EMAIL;TYPE=HOME:mary@example.com", "E-mail parameters: TYPE=HOME", "EMAIL", "TYPE=HOME"},
        {"4.0", "EMAIL;PREF=1:ann@example.ie", "E-mail parameters: PREF=1", "EMAIL", "PREF=1"},
        {"3.0", "EMAIL;TYPE=INTERNET:wei@example.cn", "", "EMAIL", "TYPE=internet"},
        {"3.0", "ADR;TYPE=WORK:;;1 Office Rd;Leeds;;LS1 1AA;UK", "Address parameters: TYPE=WORK", "ADR", "TYPE=WORK"},
        {"4.0", "FN;PREF=1:Ann Lee", "Full name parameters: PREF=1", "FN", "PREF=1"},
        {"2.1", "N;LANGUAGE=en-us:Lee;Ann;;;", "Name parameters: LANGUAGE=en-us", "N", "LANGUAGE=en-us"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.line);
        db->exec("DELETE FROM People");
        QTemporaryDir cardDir;
        const QString in = cardDir.filePath("in.vcf");
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray line(c.line);
        file.write(QByteArray("BEGIN:VCARD\r\nVERSION:") + c.version + "\r\n" +
                   (line.startsWith("N;") ? QByteArray() : QByteArray("N:Lee;Ann;;;\r\n")) + line + "\r\nEND:VCARD\r\n");
        file.close();
        exchange::importContacts(*db, in);
        const QStringList kept = notes("Ann", "Lee");
        if (*c.kept) EXPECT_TRUE(kept.contains(QLatin1String(c.kept))) << kept.join('\n').toStdString();
        EXPECT_FALSE(kept.join('\n').contains(" parameters:") && !*c.kept) << kept.join('\n').toStdString();

        const auto out = exported();
        ASSERT_EQ(out.size(), 1);
        const VCard& card = *out.cbegin();
        QStringList params;
        for (const VCardProperty* p : card.all(QLatin1String(c.name)))
            for (const auto& [k, v] : p->params) params << k + '=' + v;
        QStringList wanted;
        for (const QString& each : QString::fromLatin1(c.written).split(';', Qt::SkipEmptyParts))
            for (const QString& v : each.section('=', 1).split(',')) wanted << each.section('=', 0, 0) + '=' + v;
        EXPECT_EQ(params, wanted);

        // Imported again, the same line, once.
        db->exec("DELETE FROM People");
        exchange::importContacts(*db, scratch.filePath("out.vcf"));
        if (*c.kept) EXPECT_EQ(notes("Ann", "Lee").count(QLatin1String(c.kept)), 1) << notes("Ann", "Lee").join('\n').toStdString();
    }
}

}  // namespace

namespace {

// A couple made of two cards goes out in the writer's own forms it came in,
// as well as in those every export writes, and comes back made, with the
// same forms kept once.
TEST_F(WritersCardsTest, AMadeCoupleGoesOutInTheFormsItCameIn) {
    struct Case {
        const char* file;
        const char* wife;  // "First Last"
        const char* forms;  // the Notes lines, one a line
        const char* spouse;  // the wife's card's spouse property, as written
        const char* wedding;  // and its anniversary property
    };
    const Case table[] = {
        {"outlook365_30.vcf", "Yuki Tanaka", "Spouse form: X-MS-SPOUSE\nAnniversary form: X-MS-ANNIVERSARY",
         "X-MS-SPOUSE:Hiro Tanaka", "X-MS-ANNIVERSARY:2005-07-23"},
        {"kde30.vcf", "Petra Novak", "Spouse form: X-KADDRESSBOOK-X-SPOUSESNAME\nAnniversary form: X-KADDRESSBOOK-X-ANNIVERSARY",
         "X-KADDRESSBOOK-X-SPOUSESNAME:Tomas Novak", "X-KADDRESSBOOK-X-ANNIVERSARY:2010-07-03"},
        {"samsung21.vcf", "서연 박", "Spouse form: X-ANDROID-CUSTOM\nAnniversary form: X-ANDROID-CUSTOM",
         "X-ANDROID-CUSTOM:vnd.android.cursor.item/relation;김민준;14;;;;;;;;;;;;;",
         "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2012-10-20;1;;;;;;;;;;;;;"},
        {"", "Ana Ruiz", "Spouse form: X-ABRELATEDNAMES; item2\nAnniversary form: X-ABDATE; item1",
         "[Spouse] item2.X-ABRELATEDNAMES:Pio Ruiz", "[Anniversary] item1.X-ABDATE:1999-05-01"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.wife);
        db->exec("DELETE FROM Ann");
        db->exec("DELETE FROM People");
        QString in = cards(c.file);
        if (!*c.file) {
            in = scratch.filePath("apple.vcf");
            QFile apple(in);
            ASSERT_TRUE(apple.open(QIODevice::WriteOnly));
            apple.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ruiz;Ana;;;\r\nX-GENDER:Female\r\nitem1.X-ABDATE:1999-05-01\r\n"
                        "item1.X-ABLabel:_$!<Anniversary>!$_\r\nitem2.X-ABRELATEDNAMES:Pio Ruiz\r\n"
                        "item2.X-ABLabel:_$!<Spouse>!$_\r\nEND:VCARD\r\n"
                        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ruiz;Pio;;;\r\nX-GENDER:Male\r\nitem1.X-ABDATE:1999-05-01\r\n"
                        "item1.X-ABLabel:_$!<Anniversary>!$_\r\nitem2.X-ABRELATEDNAMES:Ana Ruiz\r\n"
                        "item2.X-ABLabel:_$!<Spouse>!$_\r\nEND:VCARD\r\n");
        }
        const QString first = QString::fromUtf8(c.wife).section(' ', 0, 0), last = QString::fromUtf8(c.wife).section(' ', 1);
        EXPECT_EQ(exchange::importContacts(*db, in).couplesMade, 1);
        const QString forms = QString::fromUtf8(c.forms);
        EXPECT_TRUE(notes(first, last).join('\n').contains(forms)) << notes(first, last).join('\n').toStdString();

        const auto out = exported();
        const VCard& wife = out[exchange::fullName(first, last)];
        const QString spouse = QString::fromUtf8(c.spouse), wedding = QString::fromUtf8(c.wedding);
        const QString spouseName = spouse.section(':', 0, 0).section('.', -1).section(';', 0, 0);
        const QString weddingName = wedding.section(':', 0, 0).section('.', -1).section(';', 0, 0);
        EXPECT_TRUE(written(wife, spouseName).contains(spouse)) << written(wife, spouseName).join('\n').toStdString();
        EXPECT_TRUE(written(wife, weddingName).contains(wedding)) << written(wife, weddingName).join('\n').toStdString();
        EXPECT_EQ(written(wife, "X-EVOLUTION-SPOUSE").size(), 1);

        db->exec("DELETE FROM Ann");
        db->exec("DELETE FROM People");
        EXPECT_EQ(exchange::importContacts(*db, scratch.filePath("out.vcf")).couplesMade, 1);
        const QString again = notes(first, last).join('\n');
        EXPECT_EQ(again.count(QStringLiteral("Spouse form:")), 1) << again.toStdString();
        EXPECT_TRUE(again.contains(forms)) << again.toStdString();
    }
}

}  // namespace

namespace {

// A couple not made keeps the parameters of the writer's form it came in
// (Apple's type=pref), and an organisation its units apart: each goes out
// as it came.
TEST_F(WritersCardsTest, ACouplesFormAndAnOrganisationsUnitsGoOutAsTheyCame) {
    exchange::importContacts(*db, cards("apple30.vcf"));
    exchange::importContacts(*db, cards("evolution30.vcf"));
    const QStringList lucia = notes(QStringLiteral("Lucía"), QStringLiteral("García"));
    for (const char* line : {"Spouse (X-ABRELATEDNAMES; item4; TYPE=pref): Pedro Ruiz", "Anniversary (X-ABDATE; item3; TYPE=pref): 1999-05-01"})
        EXPECT_TRUE(lucia.contains(QString::fromUtf8(line))) << line << "\n" << lucia.join('\n').toStdString();
    EXPECT_TRUE(notes("Mary", "Smith").contains("Organisation: Acme Ltd / Sales")) << notes("Mary", "Smith").join('\n').toStdString();

    const auto out = exported();
    const VCard& l = out[QStringLiteral("Lucía García")];
    EXPECT_EQ(written(l, "X-ABRELATEDNAMES"), QStringList({"[Spouse] item4.X-ABRELATEDNAMES;TYPE=pref:Pedro Ruiz"}));
    EXPECT_EQ(written(l, "X-ABDATE"), QStringList({"[Anniversary] item3.X-ABDATE;TYPE=pref:1999-05-01"}));
    EXPECT_EQ(out["Mary Smith"].first("ORG")->components(), QStringList({"Acme Ltd", "Sales"}));
}

}  // namespace
