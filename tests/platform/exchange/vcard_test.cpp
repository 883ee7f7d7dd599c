// The vCard reader on cards as each kind of writer writes them, on input that
// is not vCard or is broken, and the writer's folding.

#include "platform/exchange/vcard.h"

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

TEST(VCardReader, SaysWhyABrokenCardCannotBeReadAndReadsTheNextOne) {
    struct Case {
        QByteArray card;
        const char* why;
    };
    const QList<Case> cases = {
        {"BEGIN:VCARD\nVERSION:3.0\nFN:A B\n", "no END:VCARD"},
        {"BEGIN:VCARD\nVERSION:3.0\nFN:A B\nPHOTO;ENCODING=b:AAA*AAAA\nEND:VCARD\n", "base64 is broken"},
        {"BEGIN:VCARD\nVERSION:3.0\nFN:A \xff\xfe B\nEND:VCARD\n", "not valid UTF-8"},
        {QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:A \0 B\nEND:VCARD\n", 43), "NUL"},
        {"BEGIN:VCARD\nVERSION:3.0\nno colon here\nEND:VCARD\n", "no ':'"},
    };
    for (const Case& c : cases) {
        const auto cards = readText(c.card + "BEGIN:VCARD\nVERSION:3.0\nFN:Next One\nEND:VCARD\n");
        ASSERT_EQ(cards.size(), 2) << c.why;
        EXPECT_TRUE(cards[0].error.contains(QLatin1String(c.why))) << cards[0].error.toStdString();
        EXPECT_EQ(cards[0].line, 1);
        EXPECT_TRUE(cards[1].error.isEmpty()) << c.why << ": " << cards[1].error.toStdString();
        EXPECT_EQ(value(cards[1], "FN"), "Next One");
    }
}

TEST(VCardReader, DecodesAPhotoOnOneLongLineIntoAFileWithoutHoldingTheLine) {
    const QByteArray picture(3 * 1024 * 1024 + 1, 'p');
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Big Photo\r\nPHOTO:data:image/jpeg;base64,");
    file.write(picture.toBase64());
    file.write("\r\nEND:VCARD\r\n");
    file.seek(0);
    const auto cards = readAll(file);
    ASSERT_EQ(cards.size(), 1);
    const auto* photo = cards[0].first("PHOTO");
    ASSERT_TRUE(photo && photo->data);
    EXPECT_FALSE(photo->data->inMemory());  // beyond a megabyte, in a file
    EXPECT_EQ(photo->data->readAll(), picture);
}

TEST(VCardWriter, FoldsAt75OctetsWithoutSplittingACharacterAndReadsBack) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    platform::exchange::VCardWriter writer(buffer);
    const QString note = QString(70, QLatin1Char('a')) + QStringLiteral("ééééé; and, more\nlines\\") +
                         QString(500, QChar(0x20AC)) + QStringLiteral("😀").repeated(100);
    writer.begin();
    writer.property("FN", platform::exchange::vcardEscaped(QStringLiteral("Zoë Example")).toUtf8());
    writer.property("NOTE", platform::exchange::vcardEscaped(note).toUtf8());
    writer.binary("PHOTO", "image/png", QByteArray(300, '\1'));
    writer.end();
    ASSERT_TRUE(writer.flush());
    for (const QByteArray& line : buffer.data().split('\n')) {
        EXPECT_LE(line.size(), 76);  // 75 octets and the CR
        EXPECT_FALSE(QString::fromUtf8(line).contains(QChar::ReplacementCharacter));
    }
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    const auto cards = readAll(buffer);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(value(cards[0], "NOTE"), note);
    EXPECT_EQ(cards[0].first("PHOTO")->data->readAll(), QByteArray(300, '\1'));
}

}  // namespace
