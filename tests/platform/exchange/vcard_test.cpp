// The vCard reader on cards as each kind of writer writes them, on input that
// is not vCard or is broken, and the writer's folding.

#include "platform/exchange/vcard.h"
#include "platform/exchange/vcardReadAhead.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace {

using platform::exchange::VCard;
using platform::exchange::VCardReader;

QString cardsFile(const char* name) { return QStringLiteral(KINFOLIO_TEST_CARDS "/") + QLatin1String(name); }

QList<VCard> readAll(QIODevice& in, QString* fileError = nullptr) {
    VCardReader reader(in);
    QList<VCard> cards;
    VCard card;
    while (reader.next(card)) cards.append(card);
    if (fileError) *fileError = reader.fileError();
    return cards;
}

QList<VCard> readFile(const char* name) {
    QFile file(cardsFile(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return readAll(file);
}

QList<VCard> readText(const QByteArray& text, QString* fileError = nullptr) {
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return readAll(buffer, fileError);
}

QString value(const VCard& card, const char* name) {
    const auto* p = card.first(QLatin1String(name));
    return p ? p->text() : QStringLiteral("<none>");
}

// The first card is written by a phone in 2.1. Its N keeps all five components, even the empty
// ones. Component 2 of ADR is the street. The photo is small enough to be kept in memory, and its
// decoded bytes must start with the PNG signature.
TEST(VCardReader, ReadsPhoneCardsOfVersion21WithQuotedPrintableAndIndentedBase64) {
    const auto cards = readFile("android21.vcf");
    ASSERT_EQ(cards.size(), 2);
    const VCard& c = cards[0];
    EXPECT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    EXPECT_EQ(c.version, "2.1");
    EXPECT_EQ(c.first("N")->components(), QStringList({"Müller", "Jörg", "", "", ""}));
    EXPECT_TRUE(c.all("TEL")[0]->hasType("cell"));
    EXPECT_EQ(c.first("ADR")->components().value(2), "Hauptstraße 5");
    EXPECT_EQ(value(c, "NOTE"), "First line\nSecond line that is long enough to be broken by the soft line break");
    const auto* photo = c.first("PHOTO");
    ASSERT_TRUE(photo && photo->data);
    EXPECT_EQ(photo->mediaType, "image/png");
    EXPECT_TRUE(photo->data->inMemory());
    EXPECT_TRUE(photo->data->readAll().startsWith("\x89PNG"));
    EXPECT_EQ(cards[1].first("N")->components().value(1), "Anna");
}

// The card's line stays 1 even though a byte order mark comes before BEGIN, so the mark is not
// counted as a line or as text ahead of the card.
TEST(VCardReader, ReadsVersion30WithByteOrderMarkLfEscapesAndWritersOwnProperties) {
    const auto cards = readFile("evolution30.vcf");
    ASSERT_EQ(cards.size(), 2);
    const VCard& c = cards[0];
    EXPECT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    EXPECT_EQ(c.line, 1);
    EXPECT_EQ(value(c, "NOTE"), "Likes tea, not coffee\nand cake; always");
    EXPECT_EQ(value(c, "X-EVOLUTION-FILE-AS"), "Smith, Mary");
    EXPECT_EQ(value(c, "X-EVOLUTION-SPOUSE"), "John Smith");
    EXPECT_TRUE(c.all("TEL")[0]->hasType("HOME"));
    EXPECT_TRUE(c.all("TEL")[0]->hasType("voice"));
    ASSERT_TRUE(cards[1].first("PHOTO")->data);
}

// Properties that share the group item1 are tied together. labelOf takes the label from the same
// group. A parameter unknown to the reader still comes back as a list of its values.
TEST(VCardReader, ReadsGroupedPropertiesWithTheirLabels) {
    const auto cards = readFile("apple30.vcf");
    ASSERT_EQ(cards.size(), 2);
    const VCard& c = cards[0];
    const auto* tel = c.all("TEL")[0];
    EXPECT_EQ(tel->group, "item1");
    EXPECT_EQ(c.labelOf(*tel), "Mobile");
    EXPECT_EQ(c.first("BDAY")->param("X-APPLE-OMIT-YEAR"), QStringList({"1604"}));
    EXPECT_EQ(c.labelOf(*c.first("X-ABRELATEDNAMES")), "Spouse");
    EXPECT_EQ(value(c, "FN"), "Lucía García");
}

// In 4.0 the photo comes as a data URI and its media type is taken from the URI. A RELATED value
// that is a URI is kept as written.
TEST(VCardReader, ReadsVersion40WithQuotedTypesFoldingAndDataUris) {
    const auto cards = readFile("thunderbird40.vcf");
    ASSERT_EQ(cards.size(), 2);
    const VCard& c = cards[0];
    EXPECT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    EXPECT_TRUE(c.all("TEL")[0]->hasType("CELL"));
    EXPECT_EQ(value(c, "NOTE"),
              "A very long note that is folded across lines by the writer because it goes on past seventy-five octets.");
    const auto* photo = c.first("PHOTO");
    ASSERT_TRUE(photo->data);
    EXPECT_EQ(photo->mediaType, "image/png");
    EXPECT_EQ(cards[1].first("RELATED")->text(), "urn:uuid:5d1b5c3a-8d7e-4d0e-9a55-2b9c1f2e0001");
}

// Input with no cards in it: empty, blank lines only, text before BEGIN, the header of a binary
// file, and one 200000-byte line. The PNG header gets an explicit length of 16 because its NULs
// would otherwise end the literal. Each input must give no cards and a reason in fileError.
TEST(VCardReader, RefusesAFileThatIsNotVCard) {
    const QList<QByteArray> notCards = {
        QByteArray(), QByteArray("\n\n"), QByteArray("Dear Ann,\nBEGIN:VCARD\n"),
        QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), QByteArray(200000, 'x')};
    for (const QByteArray& text : notCards) {
        QString why;
        EXPECT_TRUE(readText(text, &why).isEmpty());
        EXPECT_FALSE(why.isEmpty()) << text.left(20).toStdString();
    }
}

// In both cases the broken card is ended by the next BEGIN. The second case has an extra complete
// card before "Next One", which makes three cards, so the middle one is dropped before the checks.
TEST(VCardReader, SaysWhyABrokenCardCannotBeReadAndReadsTheNextOne) {
    struct Case {
        QByteArray card;
        const char* why;
    };
    const QList<Case> cases = {
        {"BEGIN:VCARD\nVERSION:3.0\nFN:A B\n", "no END:VCARD"},
        {"BEGIN:VCARD\nVERSION:3.0\nFN:A B\nBEGIN:VCARD\nFN:C D\nEND:VCARD\n", "no END:VCARD"},
    };
    for (const Case& c : cases) {
        auto cards = readText(c.card + "BEGIN:VCARD\nVERSION:3.0\nFN:Next One\nEND:VCARD\n");
        if (cards.size() == 3) cards.removeAt(1);  // the card that ended the one without END
        ASSERT_EQ(cards.size(), 2) << c.why;
        EXPECT_TRUE(cards[0].error.contains(QLatin1String(c.why))) << cards[0].error.toStdString();
        EXPECT_EQ(cards[0].line, 1);
        EXPECT_TRUE(cards[1].error.isEmpty()) << c.why << ": " << cards[1].error.toStdString();
        EXPECT_EQ(value(cards[1], "FN"), "Next One");
    }
}

// Puts line notes into one string of "line: what" joined by " | ", so a whole list compares in one
// check. An empty list gives "".
QString notes(const QList<platform::exchange::VCardLineNote>& list) {
    QStringList out;
    for (const auto& n : list) out << QStringLiteral("%1: %2").arg(n.line).arg(n.what);
    return out.join(QLatin1String(" | "));
}

// Each bad line is placed fourth, after BEGIN, VERSION and FN. The NUL case gives its length (11)
// because the literal holds a zero byte. The long case is a 70 KB name. Only that line may be
// skipped: the card gets no error, keeps the TEL after it, and the next card is untouched.
TEST(VCardReader, SkipsALineThatCannotBeReadAndReadsTheRestOfTheCard) {
    struct Case {
        QByteArray line;
        const char* why;  // empty: nothing skipped
    };
    const QList<Case> cases = {
        {"no colon here\n", "no ':'"},
        {"PHOTO;ENCODING=b:AAA*AAAA\n", "base64 is broken"},
        {QByteArray("NOTE:A \0 B\n", 11), "NUL"},
        {"X-" + QByteArray(70 * 1024, 'A') + ":value\n", "longer than 64 KB"},
    };
    for (const Case& c : cases) {
        const auto cards = readText("BEGIN:VCARD\nVERSION:3.0\nFN:Ann Lee\n" + c.line +
                                    "TEL:123\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nFN:Next One\nEND:VCARD\n");
        ASSERT_EQ(cards.size(), 2) << c.why;
        const VCard& card = cards[0];
        EXPECT_TRUE(card.error.isEmpty()) << c.why << ": " << card.error.toStdString();
        EXPECT_EQ(value(card, "FN"), "Ann Lee");
        EXPECT_EQ(value(card, "TEL"), "123") << c.why;
        ASSERT_EQ(card.skipped.size(), 1) << c.why;
        EXPECT_EQ(card.skipped[0].line, 4) << c.why;
        EXPECT_TRUE(card.skipped[0].what.contains(QLatin1String(c.why))) << card.skipped[0].what.toStdString();
        EXPECT_EQ(value(cards[1], "FN"), "Next One");
        EXPECT_TRUE(cards[1].skipped.isEmpty());
    }
}

// Older phones write a 2.1 photo's base64 on lines not indented, ended by a
// blank line (or by the next property).
TEST(VCardReader, ReadsA21PhotoWhoseBase64LinesAreNotIndented) {
    // The picture is 208 bytes, which is 280 base64 characters. Split every 76 characters that
    // makes lines of 76, 76, 76 and 52, none of them indented.
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\7');
    QByteArray lines;
    const QByteArray base64 = picture.toBase64();
    for (qsizetype at = 0; at < base64.size(); at += 76) lines += base64.mid(at, 76) + "\r\n";
    // The base64 ends either with a blank line or directly with the next property, TEL.
    for (const QByteArray& after : {QByteArray("\r\n"), QByteArray()}) {
        const auto cards = readText("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nPHOTO;ENCODING=BASE64;TYPE=PNG:\r\n" + lines +
                                    after + "TEL;CELL:555\r\nEND:VCARD\r\n");
        ASSERT_EQ(cards.size(), 1);
        EXPECT_TRUE(cards[0].error.isEmpty()) << cards[0].error.toStdString();
        // Nothing may be skipped, so the base64 lines are not taken as lines without a colon.
        EXPECT_EQ(notes(cards[0].skipped), "");
        const auto* photo = cards[0].first("PHOTO");
        ASSERT_TRUE(photo && photo->data);
        EXPECT_EQ(photo->data->readAll(), picture);
        EXPECT_EQ(value(cards[0], "TEL"), "555");
    }
}

TEST(VCardReader, DecodesTextInTheCharacterSetItsCardNames) {
    struct Case {
        QByteArray property;  // as the card holds it
        QString text;
        const char* guessed;  // what the reader says it read it as; empty: nothing
    };
    const QList<Case> cases = {
        // Outlook, 2.1: quoted-printable undone, then the set
        {"N;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:O=92Brien;Se=E1n", "O’Brien;Seán", ""},
        {"FN;CHARSET=windows-1252:\x93Se\xe1n\x94 \x96 \x80" "5", "“Seán” – €5", ""},
        {"FN;CHARSET=ISO-8859-8:\xf9\xec\xe5\xed \xeb\xe4\xef", "שלום כהן", ""},
        {"FN;CHARSET=Windows-1255:\xf9\xec\xe5\xed \xa4", "שלום ₪", ""},
        {"FN;CHARSET=Shift_JIS:\x93\x63\x92\x86 \x90\xe1", "田中 雪", ""},
        {"FN;CHARSET=EUC-JP:\xbb\xb3\xc5\xc4 \xb2\xd6\xbb\xd2", "山田 花子", ""},
        {"FN;CHARSET=GB2312:\xcd\xf5\xb7\xbc", "王芳", ""},
        {"FN;CHARSET=Big5:\xb3\xaf\xa4j\xa4\xe5", "陳大文", ""},
        {"FN;CHARSET=KOI8-R:\xe9\xd7\xc1\xce\xcf\xd7 \xf0\xa3\xd4\xd2", "Иванов Пётр", ""},
        {"FN;CHARSET=EUC-KR:\xb1\xe8\xb9\xce\xc1\xd8", "김민준", ""},
        {"FN;CHARSET=\"utf-8\":Zo\xc3\xab", "Zoë", ""},
        // the sets their writers fill from a wider one, as browsers read them
        {"FN;CHARSET=GB2312:\xd6\xec\xe9\x46\xbb\xf9", "朱镕基", ""},
        {"FN;CHARSET=ISO-8859-1:O\x92" "Brien", "O’Brien", ""},
        // not valid in the set named, or a set no one knows
        {"FN;CHARSET=EUC-JP:Zo\xc3\xab \xe2\x82\xac", "Zoë €", "the text is not valid EUC-JP: read as UTF-8"},
        {"FN;CHARSET=X-UNHEARD-OF:Zo\xc3\xab", "Zoë", "the character set X-UNHEARD-OF is not known: read as UTF-8"},
        {"FN;CHARSET=X-UNHEARD-OF:O\x92" "Brien", "O’Brien",
         "the character set X-UNHEARD-OF is not known: read as Windows-1252"},
        {"FN:O\x92" "Brien", "O’Brien", "the text is not valid UTF-8: read as Windows-1252"},
    };
    for (const Case& c : cases) {
        // Each case is read as both 2.1 and 3.0. The character set is applied the same way in
        // both.
        for (const char* version : {"2.1", "3.0"}) {
            const auto cards = readText(QByteArray("BEGIN:VCARD\r\nVERSION:") + version + "\r\n" + c.property +
                                        "\r\nEND:VCARD\r\n");
            ASSERT_EQ(cards.size(), 1);
            const VCard& card = cards[0];
            EXPECT_TRUE(card.error.isEmpty() && card.skipped.isEmpty()) << c.property.toStdString();
            // Index 1 because VERSION is property 0. value() gives an empty property when one is
            // missing, so the check fails instead of indexing out of range.
            EXPECT_EQ(card.properties.value(1).value, c.text) << c.property.toStdString();
            EXPECT_EQ(notes(card.guessed), *c.guessed ? QStringLiteral("3: ") + QLatin1String(c.guessed) : QString())
                << c.property.toStdString();
        }
    }
}

// In 2.1 backslashes stay as written, except that "\;" in N does not split components. In 3.0 and
// 4.0 the escapes are undone, and "\N" counts as a newline too. The second case shows that a late
// VERSION still governs the lines written before it.
TEST(VCardReader, ReadsBackslashesIn21AsWrittenAndIn30AsEscapes) {
    struct Case {
        QByteArray card;  // after BEGIN:VCARD
        QString note;
        QStringList name;
    };
    const QList<Case> cases = {
        {"VERSION:2.1\nNOTE:C:\\new\\test \\, \\\\\nN:O\\;Neil\\Smith;Ann\n", "C:\\new\\test \\, \\\\",
         {"O;Neil\\Smith", "Ann"}},
        // a VERSION after the lines it governs
        {"NOTE:C:\\new\\test\nN:Lee;Ann\nVERSION:2.1\n", "C:\\new\\test", {"Lee", "Ann"}},
        {"VERSION:3.0\nNOTE:C:\\\\new\\\\test\\nline\\, two\\;\nN:Smith\\, Jr\\;;Ann\n", "C:\\new\\test\nline, two;",
         {"Smith, Jr;", "Ann"}},
        {"VERSION:4.0\nNOTE:a\\Nb\nN:Lee;Ann\n", "a\nb", {"Lee", "Ann"}},
    };
    for (const Case& c : cases) {
        const auto cards = readText("BEGIN:VCARD\n" + c.card + "END:VCARD\n");
        ASSERT_EQ(cards.size(), 1);
        EXPECT_EQ(value(cards[0], "NOTE"), c.note) << c.card.toStdString();
        EXPECT_EQ(cards[0].first("N")->components(), c.name) << c.card.toStdString();
    }
}

// KIND is lowercased, so "Org" gives "org". A 3.0 card can give its kind with
// X-ADDRESSBOOKSERVER-KIND. Without either property kind() is empty.
TEST(VCardReader, SaysWhatACardStandsFor) {
    const QList<std::pair<QByteArray, QString>> cases = {
        {"VERSION:4.0\nKIND:group\nFN:Familia Núñez\n", "group"},
        {"VERSION:4.0\nKIND:Org\nFN:Acme Corporation\n", "org"},
        {"VERSION:3.0\nX-ADDRESSBOOKSERVER-KIND:group\nFN:Book club\n", "group"},
        {"VERSION:3.0\nFN:Ann Lee\n", ""},
    };
    for (const auto& [card, kind] : cases)
        EXPECT_EQ(readText("BEGIN:VCARD\n" + card + "END:VCARD\n").value(0).kind(), kind) << card.toStdString();
}

// 3 MB plus one byte becomes about 4.2 MB of base64 on one line. That is far past the 64 KB a line
// may have, yet the photo is not skipped, because it is decoded as it is read.
TEST(VCardReader, DecodesAPhotoOnOneLongLineIntoAFileWithoutHoldingTheLine) {
    const QByteArray picture(3 * 1024 * 1024 + 1, 'p');
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Big Photo\r\nPHOTO:data:image/jpeg;base64,");
    file.write(picture.toBase64());
    file.write("\r\nEND:VCARD\r\n");
    // The writes leave the file positioned at its end, so it must be rewound before reading.
    file.seek(0);
    const auto cards = readAll(file);
    ASSERT_EQ(cards.size(), 1);
    const auto* photo = cards[0].first("PHOTO");
    ASSERT_TRUE(photo && photo->data);
    EXPECT_FALSE(photo->data->inMemory());  // beyond a megabyte, in a file
    EXPECT_EQ(photo->data->readAll(), picture);
}

// A picture kept in memory is kept as its base64 and decoded when used: what
// the reader takes and refuses is what the decoder does, in both forms, over
// folded lines and at the edge between memory and a file.
TEST(VCardReader, TakesAPicturesBase64AsItsDecoderDoes) {
    // (1024*1024)/3*3 is 1048575 bytes, a multiple of 3, so its base64 has no padding. With "QQ=="
    // appended it decodes to 1048576 bytes, exactly a mebibyte. The last case adds a fifth '='
    // after padding that is already complete.
    const QByteArray atTheEdge((1024 * 1024) / 3 * 3, 'e');
    struct Case {
        QByteArray base64;
        QByteArray picture;  // empty: refused as broken
    };
    // Missing padding ("QUJ") is taken, and so is a fold inside the base64. Short padding, padding
    // followed by more data, too much padding, '=' mid-group and a character outside the alphabet
    // are all refused.
    const QList<Case> cases = {
        {"QUJD", "ABC"},          {"QUI=", "AB"},       {"QQ==", "A"},         {"QUJ", "AB"},
        {"QU\r\n JD", "ABC"},    {"QQ=", ""},          {"QQ==QQ==", ""},      {"Q===", ""},
        {"QU=J", ""},             {"QU*J", ""},         {atTheEdge.toBase64(), atTheEdge},
        {atTheEdge.toBase64() + "QQ==", atTheEdge + "A"}, {(atTheEdge + "A").toBase64() + "=", ""},
    };
    for (const Case& c : cases) {
        // Each base64 is tried both as ENCODING=b and as a data URI, even though the card is 3.0.
        for (const QByteArray& line : {"PHOTO;ENCODING=b;TYPE=JPEG:" + c.base64, "PHOTO:data:image/jpeg;base64," + c.base64}) {
            const auto cards = readText("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\n" + line + "\r\nEND:VCARD\r\n");
            ASSERT_EQ(cards.size(), 1);
            const auto* photo = cards[0].first(QStringLiteral("PHOTO"));
            // Only the first 40 characters name a failing case, so a megabyte of base64 is never
            // printed.
            const std::string which = line.left(40).toStdString();
            if (c.picture.isEmpty()) {
                EXPECT_FALSE(photo) << which;
                ASSERT_EQ(cards[0].skipped.size(), 1) << which;
                EXPECT_TRUE(cards[0].skipped[0].what.contains(QLatin1String("base64 is broken"))) << which;
            } else {
                ASSERT_TRUE(photo && photo->data) << which;
                // The size reported before reading must match the decoded bytes.
                EXPECT_EQ(photo->data->size(), c.picture.size()) << which;
                EXPECT_EQ(photo->data->readAll(), c.picture) << which;
            }
        }
    }
}

// Where each property stands in the card's text and its header as written,
// so that a card can be written back with its other lines as they were.
TEST(VCardReader, SaysWhereEachPropertyIsWrittenAndItsHeader) {
    // Lines are 1 BEGIN, 2 VERSION, 3-4 a folded TEL, 5 blank, 6-7 a folded NOTE, 8 no colon, 9
    // FN, 10 END. The colon inside the quoted "a:b" does not end the header. Unfolding drops one
    // of the two leading spaces. The header stops before the value's colon.
    const auto cards = readText("BEGIN:VCARD\r\nVERSION:3.0\r\nitem1.TEL;TYPE=\"a:b\";\r\n  TYPE=CELL:555\r\n"
                                "\r\nNOTE:one\r\n two\r\nno colon\r\nFN:Ann\r\nEND:VCARD\r\n");
    ASSERT_EQ(cards.size(), 1);
    QStringList where;
    for (const auto& p : cards[0].properties)
        where << QStringLiteral("%1-%2 %3").arg(p.line).arg(p.lastLine).arg(QString::fromUtf8(p.header));
    EXPECT_EQ(where, QStringList({"2-2 VERSION", "3-4 item1.TEL;TYPE=\"a:b\"; TYPE=CELL", "6-7 NOTE", "9-9 FN"}));
    EXPECT_EQ(cards[0].endLine, 10);
    // A card with no END has endLine 0.
    EXPECT_EQ(readText("BEGIN:VCARD\r\nFN:Ann\r\n")[0].endLine, 0);
}

TEST(VCardWriter, FoldsAt75OctetsWithoutSplittingACharacterAndReadsBack) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    platform::exchange::VCardWriter writer(buffer);
    // 70 'a's put two-byte é characters across the 75-octet point. Then come characters that need
    // escaping, 500 three-byte euro signs and 100 four-byte emoji.
    const QString note = QString(70, QLatin1Char('a')) + QStringLiteral("ééééé; and, more\nlines\\") +
                         QString(500, QChar(0x20AC)) + QStringLiteral("😀").repeated(100);
    writer.begin();
    writer.property("FN", platform::exchange::vcardEscaped(QStringLiteral("Zoë Example")).toUtf8());
    writer.property("NOTE", platform::exchange::vcardEscaped(note).toUtf8());
    writer.binary("PHOTO", "image/png", QByteArray(300, '\1'));
    writer.end();
    ASSERT_TRUE(writer.flush());
    // Splitting on '\n' leaves the CR on each piece. A fold inside a UTF-8 sequence would make
    // that piece invalid UTF-8 and show as a replacement character.
    for (const QByteArray& line : buffer.data().split('\n')) {
        EXPECT_LE(line.size(), 76);  // 75 octets and the CR
        EXPECT_FALSE(QString::fromUtf8(line).contains(QChar::ReplacementCharacter));
    }
    buffer.close();
    // The buffer is reopened for reading, so the note must come back through escaping and folding
    // exactly as it was.
    buffer.open(QIODevice::ReadOnly);
    const auto cards = readAll(buffer);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(value(cards[0], "NOTE"), note);
    EXPECT_EQ(cards[0].first("PHOTO")->data->readAll(), QByteArray(300, '\1'));
}

}  // namespace

namespace readAhead {

using platform::exchange::VCardReadAhead;

// Cards of every kind the reader meets, many more than are read ahead: whole
// ones, a photo, a skipped line, a card without END.
QByteArray manyCards() {
    // 700 cards. Every 7th has a 3000-byte photo (4000 base64 characters), every 11th has a line
    // without a colon, and every 97th has no END, which makes 8 such cards, starting with card 0.
    // Card 699 keeps its END, so the text ends on a whole card.
    const QByteArray photo = QByteArray(3000, '\x5a').toBase64();
    QByteArray text;
    for (int i = 0; i < 700; ++i) {
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + QByteArray::number(i) + "\r\nN:" + QByteArray::number(i) +
                ";Person;;;\r\n";
        if (i % 7 == 0) text += "PHOTO;ENCODING=b;TYPE=JPEG:" + photo + "\r\n";
        if (i % 11 == 0) text += "no colon here\r\n";
        if (i % 97 == 0) continue;  // no END: the next card ends it
        text += "END:VCARD\r\n";
    }
    return text;
}

QString described(const VCard& card) {
    // Puts a card into one string: line, error, skipped and guessed notes, then each property as
    // name=value, with photo data as base64. Comparing two cards is then one string comparison.
    QStringList out{QString::number(card.line), card.error, notes(card.skipped), notes(card.guessed)};
    for (const auto& p : card.properties)
        out << p.name + QLatin1Char('=') + p.value +
                   (p.data ? QLatin1Char('#') + QString::fromLatin1(p.data->readAll().toBase64()) : QString());
    return out.join(QLatin1Char('|'));
}

TEST(VCardReadAhead, GivesTheReadersCardsInTheirOrderWithWhereTheyEnd) {
    for (const QByteArray& text : {manyCards(), QByteArray("Dear Ann,\nBEGIN:VCARD\n"), QByteArray()}) {
        // Each reader gets its own buffer over the same bytes, so neither moves the other's
        // position.
        QBuffer one, other;
        one.setData(text);
        other.setData(text);
        one.open(QIODevice::ReadOnly);
        other.open(QIODevice::ReadOnly);
        VCardReader reader(one);
        VCardReadAhead ahead(other);
        VCard expected, got;
        qint64 before = 0;
        // Card by card, the read-ahead must give the same card, stop at the same point, and stand
        // at the same position, which must grow after every card. Refused and empty input must end
        // at once with the same fileError.
        for (;;) {
            const bool more = reader.next(expected);
            ASSERT_EQ(ahead.next(got), more);
            if (!more) break;
            EXPECT_EQ(described(got), described(expected));
            EXPECT_EQ(ahead.position(), reader.position());
            EXPECT_GT(ahead.position(), before);
            before = ahead.position();
        }
        EXPECT_EQ(ahead.fileError(), reader.fileError());
        EXPECT_FALSE(ahead.next(got));  // and stays at its end
    }
}

// An import cancelled after its first card lets its reader go, even in the
// middle of a card: the rest of a large photo is not read.
TEST(VCardReadAhead, LetGoAfterOneCardReadsNoFurther) {
    // The second card holds 48 MB of base64 after its first lines.
    const QByteArray text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:First\r\nEND:VCARD\r\n"
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Second\r\nPHOTO;ENCODING=b;TYPE=JPEG:" +
                            QByteArray(48 * 1024 * 1024, 'A') + "\r\nEND:VCARD\r\n";
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    {
        VCardReadAhead ahead(buffer);
        VCard card;
        ASSERT_TRUE(ahead.next(card));
        EXPECT_EQ(card.first(QStringLiteral("FN"))->text(), "First");
    }
    // Less than half the text has been read, so the read-ahead stopped partway through the second
    // card's 48 MB photo.
    EXPECT_LT(buffer.pos(), text.size() / 2);
}

}  // namespace readAhead
