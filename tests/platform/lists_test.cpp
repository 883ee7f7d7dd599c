// The rows a long list is filled from: texts joined from two parts as the
// query gives them, in any script, and the widest of them measured as the
// font draws it.

#include "platform/database.h"
#include "platform/lists.h"
#include "programfolder.h"

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

const char* const kNames[][2] = {
    {"Anna", "Smith"},
    {"Zoë", "Ångström"},
    {"Дмитрий", "Иванов"},
    {"Ali 😀", "Ömer"},
    {"", "Lee"},
};

TEST(ListRows, JoinTheirTwoPartsAndKeepEveryCharacter) {
    TempProgramFolder folder;
    auto db = folder.open();
    for (const auto& name : kNames)
        db->exec("INSERT INTO People (FirstName, LastName, Gender) VALUES (?, ?, 'Female')", {name[0], name[1]});
    db->exec("INSERT INTO People (FirstName, LastName, Gender) VALUES ('Bo', NULL, 'Male')");
    // Left out: a kind written otherwise, and none.
    db->exec("INSERT INTO People (FirstName, LastName, Gender) VALUES ('Cy', 'Doe', 'male'), ('Di', 'Roe', NULL)");

    const platform::ListRows rows = platform::readListRows(
        *db, "SELECT PeopleID, LastName, FirstName, Gender FROM People ORDER BY PeopleID", QLatin1StringView(", "),
        {"Female", "Male"});

    QStringList expected;
    for (const auto& name : kNames) expected << QString::fromUtf8(name[1]) + ", " + QString::fromUtf8(name[0]);
    expected << ", Bo";  // a missing part counts as empty
    ASSERT_EQ(rows.size(), std::size_t(expected.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows.text(r), expected[qsizetype(r)]);
        EXPECT_EQ(rows.key(r), qint64(r) + 1);
        EXPECT_EQ(rows.kind(r), r + 1 == rows.size() ? 2 : 1);
    }
}

TEST(ListRows, TheWidestTextIsMeasuredAsTheFontDrawsIt) {
    platform::RowsModel model;
    platform::ListRows rows;
    QStringList texts = {"Ann", "Weißmüller-Østergaard, Zoë", "Иванов, Дмитрий", "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀"};
    for (const QString& text : texts) rows.append(qint64(rows.size()) + 1, text);
    model.setRows(std::move(rows));

    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
    EXPECT_EQ(platform::widestTextWidth(font, model), widest);
    // Without the row of emoji, the widest row is one of several scripts.
    texts.removeLast();
    platform::ListRows fewer;
    for (const QString& text : texts) fewer.append(qint64(fewer.size()) + 1, text);
    model.setRows(std::move(fewer));
    widest = 0;
    for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
    EXPECT_EQ(platform::widestTextWidth(font, model), widest);

    // Many rows, the widest of them anywhere among them.
    QStringList many;
    for (int i = 0; i < 60; ++i) many << QString(1 + (i * 37) % 60, QLatin1Char(i % 2 ? 'W' : 'i'));
    platform::ListRows manyRows;
    for (const QString& text : many) manyRows.append(qint64(manyRows.size()) + 1, text);
    model.setRows(std::move(manyRows));
    widest = 0;
    for (const QString& text : many) widest = std::max(widest, metrics.horizontalAdvance(text));
    // Each row fits; the advances added up may run a pixel or so per ten
    // characters beyond the text drawn, which only widens the scroll.
    const int measured = platform::widestTextWidth(font, model);
    EXPECT_GE(measured, widest);
    EXPECT_LE(measured, widest + widest / 50);
}

}  // namespace
