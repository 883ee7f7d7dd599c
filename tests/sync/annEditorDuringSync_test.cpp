// The anniversary editor open on a couple while a card on the server changes
// the couple's wedding date and the running program syncs: the user's Update
// keeps the user's date, the server's in both partners' Notes, says so, and
// the next sync takes the couple as saved to the server.

#include "anniversaries/couples.h"
#include "anniversaries/frmAnn.h"
#include "platform/data/database.h"
#include "platform/exchange/vcard.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "shared/lockableComboBox.h"

#include "windowSyncTest.h"

#include <QAbstractItemView>
#include <QFile>
#include <QRegularExpression>

namespace {

namespace dlg = platform::dialogs::test;

class AnnEditorDuringSyncTest : public WindowSyncTest {
protected:
    FrmAnn& editor() { return *platform::forms::ifLoaded<FrmAnn>(); }
    // The cards of the address book in Radicale's storage, by file name.
    QMap<QString, QByteArray> cardFiles() {
        QMap<QString, QByteArray> out;
        const QDir dir(server.bookFolder("ann", "contacts"));
        for (const QString& name : dir.entryList({"*.vcf"}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly)) out.insert(dir.filePath(name), file.readAll());
        }
        return out;
    }
};

TEST_F(AnnEditorDuringSyncTest, TheUpdateKeepsTheUsersDateAndTheServersInNotesAndTheNextSyncSendsIt) {
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    const QUrl book = server.makeAddressBook("ann", "contacts", "Contacts");
    ASSERT_TRUE(cardSync::keepPassword(storeAccount(server.url().toString(), book.toString()), "secret"));
    const qint64 mary = folder.addPerson("Mary", "Smith", {{"Gender", "Female"}});
    const qint64 john = folder.addPerson("John", "Smith", {{"Gender", "Male"}});
    anniversaries::recordCouple(*folder.open(), mary, john, {"June", "2", "1990"});
    countSyncs();
    ASSERT_TRUE(startProgram());
    cardSync::AutoSync::instance().syncNow();
    ASSERT_TRUE(waitFor([&] { return syncs == 1; }));

    // The user chooses the couple and picks another year.
    menu("mnuAnn")->trigger();
    auto* wives = editor().ctl<QAbstractItemView>("lstPartner1");
    ASSERT_TRUE(waitFor([&] { return wives->model()->rowCount() == 1; }));
    userInput::clickRow(wives, wives->model()->index(0, 0));
    ASSERT_EQ(editor().ctl<shared::LockableComboBox>("cboAnnYear")->currentText(), "1990");
    editor().ctl<shared::LockableComboBox>("cboAnnYear")->setText("1991");

    // Meanwhile another device changes the wedding date on both cards, and
    // the running program syncs.
    const auto before = cardFiles();
    ASSERT_EQ(before.size(), 2);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QByteArray text = it.value();
        ASSERT_TRUE(text.contains("1990-06-02")) << text.toStdString();
        text.replace("1990-06-02", "1985-06-02");
        QFile file(it.key());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    syncNowInTheDialog();
    ASSERT_EQ(folder.open()->scalar("SELECT AnnYear FROM Ann").toString(), "1985") << stored()->lastSummary.toStdString();

    dlg::clear();
    clickLabel(editor().ctl<platform::Label>("lblOptions", 0));  // Update
    ASSERT_EQ(dlg::texts().size(), 1);
    EXPECT_TRUE(dlg::texts().first().startsWith("This couple's wedding date was also changed elsewhere"))
        << dlg::texts().first().toStdString();
    const QString line = "Other value (from the server, 2026-12-14): Anniversary: 1985-06-02";
    auto db = folder.open();
    EXPECT_EQ(db->rows("SELECT AnnMonth, AnnDate, AnnYear FROM Ann"), (QList<QVariantList>{{"June", "2", "1991"}}));
    for (qint64 partner : {mary, john}) {
        EXPECT_EQ(db->scalar("SELECT AnnYear FROM People WHERE PeopleID = ?", {partner}).toString(), "1991");
        EXPECT_EQ(db->scalar("SELECT Notes FROM People WHERE PeopleID = ?", {partner}).toString(), line);
    }

    // The next sync takes the couple as saved, and the other date, to both cards.
    syncNowInTheDialog();
    const auto after = cardFiles();
    ASSERT_EQ(after.size(), 2) << stored()->lastSummary.toStdString();
    for (const QByteArray& card : after) {
        EXPECT_TRUE(card.contains("1991-06-02")) << card.toStdString();
        EXPECT_FALSE(card.contains("ANNIVERSARY:1985")) << card.toStdString();
        // The card's lines unfolded: the line is found as the card escapes it.
        const QString unfolded = QString::fromUtf8(card).remove(QRegularExpression(QStringLiteral("\r?\n[ \t]")));
        EXPECT_TRUE(unfolded.contains(platform::exchange::vcardEscaped(line))) << card.toStdString();
    }
}

}  // namespace
