// The rows a long list is filled from: texts joined from two parts as the
// query gives them, in any script, and the widest of them measured as the
// font draws it.

#include "platform/data/database.h"
#include "platform/data/job.h"
#include "platform/widgets/lists.h"
#include "programfolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QTest>
#include <QWidget>
#include "userInput.h"
#include <gtest/gtest.h>
#include <optional>
#include <stop_token>
#include <thread>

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

// More rows than any block of rows a list once kept, the first with no text:
// each row keeps its own key, kind and text, moved or not.
TEST(ListRows, ManyRowsStartingWithAnEmptyTextKeepEachRow) {
    constexpr int kRows = 9000;
    const auto textOf = [](int r) { return r == 0 ? QString() : QStringLiteral("Row %1 ä").arg(r); };
    platform::ListRows rows;
    for (int r = 0; r < kRows; ++r) rows.append(1000 + r, textOf(r), r % 3);
    const auto expectEveryRow = [&](const platform::ListRows& list) {
        ASSERT_EQ(list.size(), std::size_t(kRows));
        for (int r = 0; r < kRows; ++r) {
            EXPECT_EQ(list.key(std::size_t(r)), 1000 + r);
            EXPECT_EQ(list.kind(std::size_t(r)), r % 3);
            EXPECT_EQ(list.text(std::size_t(r)), textOf(r)) << r;
        }
    };
    expectEveryRow(rows);
    platform::ListRows moved = std::move(rows);
    expectEveryRow(moved);
    platform::ListRows& same = moved;
    moved = std::move(same);
    expectEveryRow(moved);
}

QList<qint64> keysOf(const platform::ListRows& rows) {
    QList<qint64> keys;
    for (std::size_t r = 0; r < rows.size(); ++r) keys << rows.key(r);
    return keys;
}

// Everyone's keys as SQLite orders the joined names through the names'
// collation, people of one name by their keys.
QList<qint64> keysInNameOrder(platform::Database& db) {
    QList<qint64> keys;
    for (const QVariantList& row :
         db.rows("SELECT PeopleID FROM People ORDER BY (ifnull(LastName,'') || ifnull(FirstName,'')) COLLATE NAMES, "
                 "PeopleID"))
        keys << row[0].toLongLong();
    return keys;
}

// Rows read in name order follow the collation locale without regard to
// case, the two parts run into each other, and people of one name keep the
// order of their keys, as SQLite orders them through the names' collation.
TEST(ListRows, ReadInNameOrderTheyFollowTheNamesCollation) {
    LocaleScope locale("sv_SE");
    TempProgramFolder folder;
    auto db = folder.open();
    const char* const names[][2] = {{"Zoë", "Ångström"}, {"anna", "smith"}, {"Bob", "Smithe"}, {"Anna", "SMITH"},
                                    {nullptr, "Smit"},   {"Öla", "Öberg"}, {"Emil", "Oberg"},  {"Émile", "Zola"},
                                    {"Zed", "Smith"},    {"", ""}};
    for (const auto& name : names)
        db->exec("INSERT INTO People (FirstName, LastName) VALUES (?, ?)",
                 {name[0] ? QVariant(QString::fromUtf8(name[0])) : QVariant(), QString::fromUtf8(name[1])});
    const platform::ListRows rows =
        platform::readListRows(*db, "SELECT PeopleID, LastName, FirstName FROM People", QLatin1StringView(", "), {},
                               platform::RowOrder::ByName);
    const QList<qint64> sorted = keysInNameOrder(*db);
    EXPECT_EQ(keysOf(rows), sorted);
    EXPECT_EQ(rows.text(0), ", ");
    EXPECT_EQ(rows.text(rows.size() - 1), QString::fromUtf8("Öberg, Öla"));  // Ö after Z, in Swedish

    // Read beside the window, with the list of keys a recordset walks: the
    // keys are those of the sorted rows, handed over once.
    platform::ListQuery query{"SELECT PeopleID, LastName, FirstName FROM People", QLatin1StringView(", "), {},
                              platform::RowOrder::ByName};
    query.keyList = true;
    std::optional<platform::ListRowsRead> read;
    QObject context;
    const auto job = platform::readListRowsBeside(*db, query, &context,
                                                  [&read](platform::ListRowsRead r) { read = std::move(r); });
    QTRY_VERIFY(read.has_value());
    ASSERT_TRUE(read->read);
    const std::vector<qint64> keys = read->rows.takeKeys();
    EXPECT_EQ(QList<qint64>(keys.begin(), keys.end()), sorted);
    EXPECT_EQ(read->rows.size(), keys.size());
    EXPECT_EQ(read->rows.key(0), sorted.first());
}

// A long list is put in order in parts that are then merged: the whole
// follows the collation as SQLite orders it, people of one name (spread over
// every part, read in no order) by their keys.
TEST(ListRows, AListLongEnoughToSortInPartsIsInOneOrder) {
    TempProgramFolder folder;
    auto db = folder.open();
    const char* const names[][2] = {{"Zoë", "Ångström"}, {"anna", "smith"}, {"Anna", "SMITH"}, {"Émile", "Zola"},
                                    {"Emile", "zola"},   {"Bob", "Smithe"}, {"", "Lee"},      {"Дмитрий", "Иванов"}};
    constexpr int kPeople = 40000;
    db->exec("BEGIN");
    for (int i = 0; i < kPeople; ++i) {
        const auto& name = names[(i * 5 + i / 7) % std::size(names)];
        db->exec("INSERT INTO People (FirstName, LastName) VALUES (?, ?)",
                 {QString::fromUtf8(name[0]) + QString::number(i % 13), QString::fromUtf8(name[1])});
    }
    db->exec("COMMIT");
    const platform::ListQuery query{"SELECT PeopleID, LastName, FirstName FROM People ORDER BY (PeopleID * 7919) % 40009",
                                    QLatin1StringView(", "), {}, platform::RowOrder::ByName};
    const QList<qint64> sorted = keysInNameOrder(*db);
    EXPECT_EQ(keysOf(platform::readListRows(*db, query)), sorted);

    // Read beside the window, each run of rows sorted while the next is
    // read, then the runs merged: the same order, and every text still with
    // its row.
    std::optional<platform::ListRowsRead> read;
    QObject context;
    const auto job = platform::readListRowsBeside(*db, query, &context,
                                                  [&read](platform::ListRowsRead r) { read = std::move(r); });
    QTRY_VERIFY_WITH_TIMEOUT(read.has_value(), 20000);
    ASSERT_TRUE(read->read);
    EXPECT_EQ(keysOf(read->rows), sorted);
    const auto nameOf = [&db](qint64 key) {
        const QVariantList row = db->rows("SELECT LastName || ', ' || FirstName FROM People WHERE PeopleID = ?", {key})[0];
        return row[0].toString();
    };
    for (std::size_t r : {std::size_t(0), std::size_t(4095), std::size_t(4096), read->rows.size() - 1})
        EXPECT_EQ(read->rows.text(r), nameOf(read->rows.key(r))) << r;
}

TEST(ListRows, TheWidestTextIsMeasuredAsTheFontDrawsIt) {
    QStringList many;  // the widest of them anywhere among them
    for (int i = 0; i < 60; ++i) many << QString(1 + (i * 37) % 60, QLatin1Char(i % 2 ? 'W' : 'i'));
    const QStringList scripts = {"Ann", "Weißmüller-Østergaard, Zoë", "Иванов, Дмитрий"};
    // Each row fits; the advances added up may run a pixel or so per ten
    // characters beyond the text drawn, which only widens the scroll.
    const struct {
        const char* what;
        QStringList texts;
        int slackPer50;
    } cases[] = {
        {"several scripts", scripts, 0},
        {"a row of emoji, each two code units", scripts + QStringList{"😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀"}, 0},
        {"many rows", many, 1},
    };
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    for (const auto& c : cases) {
        platform::ListRows rows;
        int widest = 0;
        for (const QString& text : c.texts) {
            rows.append(qint64(rows.size()) + 1, text);
            widest = std::max(widest, metrics.horizontalAdvance(text));
        }
        const int measured = platform::measureRowTexts(font, rows).widest;
        EXPECT_GE(measured, widest) << c.what;
        EXPECT_LE(measured, widest + widest * c.slackPer50 / 50) << c.what;
    }
}

// Rows measured where they are read, on another thread, give each list the
// widths and rows of other scripts it would measure itself: all the rows,
// and the rows of each kind counted among themselves.
TEST(ListRows, MeasuredOnAnotherThreadTheyGiveEachListItsOwnWidths) {
    // The men's rows are far wider than the women's, and hold other scripts.
    const struct {
        const char* text;
        int kind;
    } people[] = {{"Ann", 1},        {"Иванов, Дмитрий Сергеевич Петрович", 2}, {"Zoë", 1},
                  {"Bo", 2},         {"山田, 太郎 (Yamada Tarō) of the Hill", 2}, {"Åsa Öberg", 1},
                  {"Li 😀", 1},      {"שָׁלוֹם כהן", 1}, {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 2}};
    platform::ListRows rows;
    for (const auto& p : people) rows.append(qint64(rows.size()) + 1, QString::fromUtf8(p.text), p.kind);
    const QList<QFont> fonts = {QFont("Liberation Sans", 9), QFont("Liberation Serif", 14, QFont::Bold)};

    platform::ListRows measured = rows;
    bool done = false;
    std::thread beside([&] {
        QList<QFont> own;
        for (const QFont& font : fonts) own << platform::fontForAnotherThread(font);
        done = platform::measureRowsBeside(own, measured, std::stop_source().get_token());
    });
    beside.join();
    ASSERT_TRUE(done);
    // The widths as the lists showing them take them: the few widest texts
    // measured whole there.
    platform::RowsModel all;
    all.setRows(measured);
    const auto modelOf = [&all](int kind) -> std::unique_ptr<platform::KeyedRowsModel> {
        if (kind < 0) return nullptr;
        return std::make_unique<platform::RowsOfKind>(all, kind);
    };

    for (const QFont& font : fonts) {
        const QFontMetrics metrics(font);
        for (int kind : {-1, 1, 2}) {
            int widest = 0;
            std::vector<int> otherScripts;  // the first row of Cyrillic, Han, emoji, Hebrew
            int row = 0;
            for (const auto& p : people) {
                if (kind >= 0 && p.kind != kind) continue;
                const QString text = QString::fromUtf8(p.text);
                widest = std::max(widest, metrics.horizontalAdvance(text));
                const bool other = text.contains(QChar(0x0418)) || text.contains(QChar(0x5C71)) ||
                                   text.contains(QChar(0x05E9)) || text.contains(QStringLiteral("😀"));
                if (other) otherScripts.push_back(row);
                ++row;
            }
            ASSERT_NE(measured.measure(font.key(), kind), nullptr) << kind;
            const std::unique_ptr<platform::KeyedRowsModel> ofKind = modelOf(kind);
            const platform::RowTexts m = (ofKind ? *ofKind : static_cast<platform::KeyedRowsModel&>(all)).measure(font);
            EXPECT_GE(m.widest, widest) << kind;
            EXPECT_LE(m.widest, widest + widest / 50 + 1) << kind;
            EXPECT_EQ(m.rowsOfOtherScripts, otherScripts) << kind;
            // As the window's thread measures them.
            const platform::RowTexts here = platform::measureRowTexts(font, rows, kind);
            EXPECT_EQ(m.widest, here.widest) << kind;
        }
    }

    // A list of one kind shown in one of the fonts takes its own measure,
    // and a list in a font not measured measures its rows itself.
    for (const QFont& font : {fonts[0], QFont("Liberation Sans", 11)}) {
        platform::ListBox men;
        men.setFont(font);
        men.setModel(new platform::RowsOfKind(all, 2, &men));
        platform::ListBox women;
        women.setFont(font);
        women.setModel(new platform::RowsOfKind(all, 1, &women));
        EXPECT_EQ(men.widestText(), platform::measureRowTexts(font, rows, 2).widest);
        EXPECT_EQ(women.widestText(), platform::measureRowTexts(font, rows, 1).widest);
        EXPECT_LT(women.widestText(), men.widestText());
        EXPECT_EQ(men.rowsOfOtherScripts(), (std::vector<int>{0, 2}));
    }
}

// A list box of these rows, shown in a window of its own.
struct ShownList {
    QWidget window;
    platform::ListBox* list = new platform::ListBox(&window);
    explicit ShownList(const QStringList& texts, const QFont& font = QFont("Liberation Sans", 9)) {
        list->setFont(font);
        platform::ListRows rows;
        for (const QString& text : texts) rows.append(rows.size() + 1, text);
        list->rows()->setRows(std::move(rows));
        list->setGeometry(10, 10, 200, 150);
        window.resize(220, 170);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    int rowHeight(int row) const { return list->visualRect(list->model()->index(row, 0)).height(); }
};

// A press on the strip below the last row, plain or with Ctrl, leaves the
// chosen row chosen; a press on a row still chooses it.
TEST(ListBox, APressBelowTheRowsKeepsTheChosenRow) {
    ShownList shown({"Anna Smith", "Bo Lee", "Cy Doe"});
    platform::ListBox* list = shown.list;
    userInput::clickRow(list, list->model()->index(1, 0));
    ASSERT_EQ(list->ListIndex(), 1);
    const QPoint below(20, list->visualRect(list->model()->index(2, 0)).bottom() + 20);
    ASSERT_FALSE(list->indexAt(below).isValid());
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        userInput::clickAt(&shown.window, list->viewport()->mapTo(&shown.window, below), modifiers);
        EXPECT_EQ(list->ListIndex(), 1) << int(modifiers);
    }
    userInput::clickRow(list, list->model()->index(2, 0));
    EXPECT_EQ(list->ListIndex(), 2);
}

// Every row is as high as the same row in a list of its own: a first row in
// Latin letters does not cut the taller scripts below it.
TEST(ListBox, RowsAreTallEnoughForEveryScriptWhateverTheFirstRowIs) {
    const QString tall[] = {"שָׁלוֹם כהן", "مُحَمَّد", "山田 花子", "Å̧̊ǵ̈ Ölçer"};
    for (const QString& text : tall)
        for (int size : {8, 10, 14}) {
            const QFont font("Liberation Sans", size);
            const ShownList alone({text}, font);
            const ShownList afterLatin({"Anna Smith", text}, font);
            EXPECT_GE(afterLatin.rowHeight(1), alone.rowHeight(0)) << text.toStdString() << " at " << size;
        }
}

// A list refilled with another script in the same place measures its rows
// again: the height of the rows it held before does not stay.
TEST(ListBox, ARefilledListIsAsTallAsItsNewRows) {
    const QString tall[] = {"Anna Smith", "שָׁלוֹם כהן", "مُحَمَّد", "山田 花子", "Å̧̊ǵ̈ Ölçer"};
    const QFont font("Liberation Sans", 9);
    for (const QString& before : tall)
        for (const QString& after : tall) {
            ShownList refilled({"Anna Smith", before}, font);
            platform::ListRows rows;
            rows.append(1, QStringLiteral("Anna Smith"));
            rows.append(2, after);
            refilled.list->rows()->setRows(std::move(rows));
            QApplication::processEvents();
            const ShownList fresh({"Anna Smith", after}, font);
            EXPECT_EQ(refilled.rowHeight(1), fresh.rowHeight(1)) << before.toStdString() << " then " << after.toStdString();
        }
}

// Keys typed into a list refilled with more rows than are laid out at once
// (a list of everyone still being filled) choose the row they find, and the
// list shows it, chosen, once it is laid out.
TEST(ListBox, ARowFoundByKeysBeforeTheListIsLaidOutIsShownOnceItIs) {
    ShownList shown({"Anna Smith"});
    platform::ListBox* list = shown.list;
    platform::ListRows rows;
    constexpr int kRows = 120000;
    for (int i = 0; i < kRows - 1; ++i) rows.append(i + 1, QStringLiteral("Name %1").arg(i, 6, 10, QChar('0')));
    rows.append(kRows, QStringLiteral("Zoe Zephyr"));
    list->rows()->setRows(std::move(rows));
    userInput::type(list, "zo");
    ASSERT_EQ(list->ListIndex(), kRows - 1);
    QElapsedTimer waited;
    waited.start();
    const auto inView = [&] {
        const QRect row = list->visualRect(list->model()->index(kRows - 1, 0));
        return list->viewport()->rect().contains(row);
    };
    while (!inView() && !waited.hasExpired(5000)) QTest::qWait(10);
    EXPECT_TRUE(inView());
    EXPECT_EQ(list->ListIndex(), kRows - 1);
}

}  // namespace
