// A person whose record cannot be read, on the contacts page: the file's
// salvaged copy holds her with her names.

#include "contactsTest.h"

#include <QFile>

namespace {

class UnreadablePersonTest : public ContactsTest {
protected:
    void SetUp() override {
        ContactsTest::SetUp();
        shown = addPerson("Ann", "Baker", {{"Phone", "555-0101"}, {"BirthMonth", "May"}});
        addPerson("Cal", "Dent", {{"Phone", "555-0202"}});
        // Notes longer than a page: they go on in a chain of overflow pages,
        // which the name list never reads.
        unreadable = addPerson("Dora", "Eames", {{"Phone", "555-0303"}, {"Notes", QString(20000, QChar('n'))}});
        breakTheOverflowChain();
    }

    // The first overflow page of the long notes names, as the next page of
    // the chain, one past the end of the file.
    void breakTheOverflowChain() {
        qint64 first = 0, pages = 0, pageSize = 0;
        {
            auto db = folder.open();
            pageSize = db->scalar("PRAGMA page_size").toLongLong();
            pages = db->scalar("PRAGMA page_count").toLongLong();
            first = db->scalar("SELECT min(pageno) FROM dbstat WHERE name = 'People' AND pagetype = 'overflow'")
                        .toLongLong();
        }
        ASSERT_GT(first, 0);
        ASSERT_TRUE(platform::Database::closeAll());
        QFile file(folder.database());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((first - 1) * pageSize));
        const quint32 past = quint32(pages + 1);
        const char next[4] = {char(past >> 24), char(past >> 16), char(past >> 8), char(past)};
        ASSERT_EQ(file.write(next, 4), 4);
    }

    int rowOf(qint64 key) {
        for (int row = 0; row < entries().size(); ++row)
            if (keyAt(row) == key) return row;
        return -1;
    }
    int selectedRow() {
        const QModelIndexList selected = list()->selectionModel()->selectedRows();
        return selected.size() == 1 ? selected.first().row() : -1;
    }
    // The page's own messages, without the one that says the file is damaged.
    static QStringList pageMessages() {
        QStringList out;
        for (const QString& text : dlg::texts())
            if (!text.contains("is damaged")) out << text;
        return out;
    }

    qint64 shown = 0, unreadable = 0;
};

// Her row cannot be read past its notes: she is shown with what the name
// index holds of her (her names), with no error, and the others as ever.
TEST_F(UnreadablePersonTest, APersonWhoseRowCannotBeReadIsShownWithHerNames) {
    openPage();
    checkAll();
    pick("Ann Baker");
    ASSERT_EQ(page().ctl<QLineEdit>("txtPhoneInfo")->text(), "555-0101");
    dlg::clear();

    pick("Dora Eames");
    settle();
    EXPECT_EQ(pageMessages(), QStringList());
    EXPECT_EQ(selectedRow(), rowOf(unreadable));
    EXPECT_EQ(gCurrentPeopleID, unreadable);
    EXPECT_EQ(page().ctl<platform::Label>("lblName")->text(), "Dora Eames");
    EXPECT_EQ(page().ctl<QLineEdit>("txtPhoneInfo")->text(), "unavailable");  // no phone held

    dlg::clear();
    pick("Cal Dent");
    EXPECT_EQ(dlg::texts(), QStringList());
    EXPECT_EQ(page().ctl<QLineEdit>("txtPhoneInfo")->text(), "555-0202");
}

}  // namespace
