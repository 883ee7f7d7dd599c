// A person imported from a card without a gender: every page shows them, and
// the person editor asks for the gender at their next save.

#include "exchange/contactsExchange.h"
#include "personEditorTest.h"
#include "shared/program.h"

#include <QTemporaryDir>

namespace {

class ImportedPersonTest : public PersonEditorTest {};

TEST_F(ImportedPersonTest, WithoutAGenderIsShownEverywhereAndAskedForAtTheNextSave) {
    QTemporaryDir scratch;
    QFile card(scratch.filePath("one.vcf"));
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Nogender;Noa;;;\r\nBDAY:1990-05-06\r\nEND:VCARD\r\n");
    card.close();
    shared::setProgramFolder(folder.path());
    ASSERT_EQ(exchange::importContacts(*folder.open(), card.fileName()).added, 1);

    ASSERT_TRUE(startProgram());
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

}  // namespace
