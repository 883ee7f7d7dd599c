// A person imported from a card without a gender: every page shows them, and
// the person editor asks for the gender at their next save.

#include "exchange/contactsExchange.h"
#include "personEditorTest.h"
#include "shared/program.h"

#include <QTemporaryDir>

namespace {

class ImportedPersonTest : public PersonEditorTest {
protected:
    // Imports the one card (its lines, without BEGIN, VERSION and END), then starts the program.
    void importThenStart(const QByteArray& lines) {
        QTemporaryDir scratch;
        QFile card(scratch.filePath("one.vcf"));
        ASSERT_TRUE(card.open(QIODevice::WriteOnly));
        card.write("BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n");
        card.close();
        shared::setProgramFolder(folder.path());
        ASSERT_EQ(exchange::importContacts(*folder.open(), card.fileName()).added, 1);
        ASSERT_TRUE(startProgram());
    }
};

TEST_F(ImportedPersonTest, WithoutAGenderIsShownEverywhereAndAskedForAtTheNextSave) {
    ASSERT_NO_FATAL_FAILURE(importThenStart("N:Nogender;Noa;;;\r\nBDAY:1990-05-06\r\n"));
    dlg::clear();
    for (const char* pageCommand : {"mnuLists(0)", "mnuLists(1)", "mnuAnn"}) {
        menu(pageCommand)->trigger();
        EXPECT_EQ(dlg::texts(), QStringList()) << pageCommand;
    }
    FrmNew& editor = openEditor();
    (void)editor;
    EXPECT_EQ(shownName(), "Nogender, Noa");
    EXPECT_EQ(text("cboSex"), "");
    option(7);
    type("txtCity", "Leeds");
    option(5);
    EXPECT_EQ(dlg::texts(), QStringList{"A gender must be entered, or click Cancel"});
    EXPECT_EQ(focused(), "cboSex");
    dlg::clear();
    pick("cboSex", "Female");
    option(5);
    EXPECT_EQ(dlg::texts(), QStringList());
    EXPECT_EQ(scalar("SELECT Gender || ' ' || City FROM People"), "Female Leeds");
}

// A card of one name is saved by the person editor as it was imported.
TEST_F(ImportedPersonTest, OfOneNameIsSavedAsImported) {
    ASSERT_NO_FATAL_FAILURE(importThenStart("N:;Mom;;;\r\nFN:Mom\r\nGENDER:F\r\n"));
    openEditor();
    dlg::clear();
    option(7);
    type("txtCity", "Leeds");
    option(5);
    EXPECT_EQ(dlg::texts(), QStringList());
    EXPECT_EQ(scalar("SELECT FirstName || '|' || LastName || '|' || City FROM People"), "Mom|-|Leeds");
}

}  // namespace
