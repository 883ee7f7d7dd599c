// List files read item by item: commas and line ends part items, leading
// blanks go, quotes come off.

#include "shared/listFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(ListFiles, ItemsArePartedByCommasAndLineEnds) {
    struct Case {
        const char* text;
        QStringList items;
    };
    const Case cases[] = {
        {"January\nFebruary\n", {"January", "February"}},
        {"January\r\nFebruary", {"January", "February"}},
        {"May,June\nJuly", {"May", "June", "July"}},
        {"   March  \n", {"March"}},
        {"\"Smith, Ann\",Bob\n", {"Smith, Ann", "Bob"}},
        {"April\n\nMay\n", {"April", "May"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shared::readDelimitedItems(QString::fromUtf8(c.text)), c.items);
    }
}

TEST(ListFiles, MissingFileIsAnError) {
    QTemporaryDir dir;
    EXPECT_THROW(shared::readListFile(dir.filePath("months.txt")), std::runtime_error);
}

}  // namespace
