// The person editor open on a person while the phone (vdirsyncer and khard)
// changes or removes the same person and the running program syncs: the
// user's save keeps both sides' changes, says so, and the next sync takes
// the merged person to the server.

#include "../person_editor/editedMeanwhile.h"
#include "person_editor/frmNew.h"
#include "platform/data/database.h"
#include "platform/exchange/vcard.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"

#include "phoneClient.h"
#include "sqliteShell.h"
#include "windowSyncTest.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <optional>

namespace {

namespace dlg = platform::dialogs::test;
using platform::dialogs::Answer;

using namespace editedMeanwhile;

struct Case {
    const char* name;
    QList<std::pair<const char*, QString>> typed;  // boxes the user changes
    // What the phone does to the card meanwhile: a field of khard's template
    // set, or the card removed (no field).
    const char* field;
    QString value;
    std::optional<Answer> answer;  // to the question of a removed person
    QStringList messages;
    // The person afterwards, as stored and as the boxes show them; nothing
    // where nobody is left.
    std::optional<QVariantMap> row;
    // What the server's card holds after the next sync (none left: empty).
    QStringList there;
};

const Case kCases[] = {
    {"a field only the phone changed",
     {{"txtCity", "Leeds"}},
     "Email",
     "\n    home : ann@example.org",
     {},
     {},
     with(kBefore, {{"City", "Leeds"}, {"Email", "ann@example.org"}}),
     {"Leeds", "ann@example.org", "0101"}},
    {"the same field on both",
     {{"txtPhone", "0303"}},
     "Phone",
     "\n    home : 0202",
     {},
     {kChanged},
     with(kBefore, {{"Phone", "0303"}, {"Notes", "Likes tea.\nOther value (from the server, 2026-12-14): Home phone: 0202"}}),
     {"0303", "Other value (from the server, 2026-12-14): Home phone: 0202"}},
    {"removed on the phone, saved again",
     {{"txtCity", "Leeds"}},
     nullptr,
     {},
     Answer::Yes,
     {kRemoved},
     with(kBefore, {{"City", "Leeds"}}),
     {"Leeds", "0101", "Likes tea."}},
    {"removed on the phone, given up", {{"txtCity", "Leeds"}}, nullptr, {}, Answer::No, {kRemoved},
     std::nullopt, {}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EditorDuringSyncTest : public WindowSyncTest, public ::testing::WithParamInterface<Case> {
protected:
    FrmNew& editor() { return *platform::forms::ifLoaded<FrmNew>(); }
    QString text(const QString& box) {
        QObject* c = editor().control(box);
        if (auto* line = qobject_cast<QLineEdit*>(c)) return line->text();
        if (auto* notes = qobject_cast<QPlainTextEdit*>(c)) return notes->toPlainText();
        if (auto* combo = qobject_cast<QComboBox*>(c)) return combo->currentText();
        ADD_FAILURE() << "no box " << box.toStdString();
        return {};
    }
    void editorOption(int index) { clickLabel(editor().ctl<platform::Label>("lblOptions", index)); }
    QString ann(PhoneClient& phone) {
        for (const auto& [uid, card] : phone.cards())
            if (card.contains("FN:Ann Lee")) return uid;
        return {};
    }
};

TEST_P(EditorDuringSyncTest, TheSaveKeepsBothSidesChangesAndTheNextSyncSendsThem) {
    const Case& c = GetParam();
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    const QUrl book = server.makeAddressBook("ann", "contacts", "Contacts");
    ASSERT_TRUE(cardSync::keepPassword(storeAccount(server.url().toString(), book.toString()), "secret"));
    const qint64 id = folder.addPerson("Ann", "Lee", {{"City", "York"}, {"Phone", "0101"}, {"Notes", "Likes tea."}});
    folder.addPerson("Bob", "Ray");  // the phone keeps someone when Ann goes
    countSyncs();
    ASSERT_TRUE(startProgram());
    cardSync::AutoSync::instance().syncNow();
    ASSERT_TRUE(waitFor([&] { return syncs == 1; }));
    PhoneClient phone(book, "ann", "secret");
    ASSERT_TRUE(phone.sync()) << phone.output().toStdString();
    const QString uid = ann(phone);
    ASSERT_FALSE(uid.isEmpty());

    // The user begins an edit; the phone changes the person meanwhile, and
    // the running program syncs.
    menu("mnuPersonal")->trigger();
    ASSERT_NE(platform::forms::ifLoaded<FrmNew>(), nullptr);
    editorOption(7);  // Edit a record
    for (const auto& [box, value] : c.typed) editor().ctl<QLineEdit>(box)->setText(value);
    if (c.field)
        ASSERT_TRUE(phone.edit(uid, c.field, c.value)) << phone.output().toStdString();
    else
        ASSERT_TRUE(phone.remove(uid)) << phone.output().toStdString();
    ASSERT_TRUE(phone.sync()) << phone.output().toStdString();
    syncNowInTheDialog();
    const QString summary = stored()->lastSummary;
    EXPECT_TRUE(summary.contains(c.field ? "Here: 0 added, 1 changed, 0 removed." : "Here: 0 added, 0 changed, 1 removed."))
        << summary.toStdString();
    ASSERT_TRUE(editor().isEditing());

    dlg::clear();
    if (c.answer) dlg::answer(*c.answer);
    editorOption(5);  // Finish
    awaitLists();
    EXPECT_EQ(dlg::texts(), c.messages);
    EXPECT_FALSE(editor().isEditing());
    auto db = folder.open();
    platform::Statement st(*db, "SELECT * FROM People WHERE FirstName = 'Ann'");
    if (c.row) {
        ASSERT_TRUE(st.step());
        QVariantMap row;
        for (int i = 0; i < st.columnCount(); ++i) row.insert(st.columnName(i), st.value(i));
        EXPECT_FALSE(st.step()) << "more than one person";
        if (c.answer) {
            EXPECT_NE(row["PeopleID"].toLongLong(), id);  // saved again as a new person
        }
        for (auto it = c.row->begin(); it != c.row->end(); ++it)
            EXPECT_EQ(row[it.key()].toString(), it.value().toString()) << it.key().toStdString();
        for (const char* box : {"Phone", "City", "Email", "Notes"})
            EXPECT_EQ(text(QStringLiteral("txt") + box), c.row->value(box).toString()) << box;
    } else {
        EXPECT_FALSE(st.step());
    }

    // The next sync takes the person as saved to the server, and the phone
    // gets it there.
    syncNowInTheDialog();
    ASSERT_TRUE(phone.sync()) << phone.output().toStdString();
    QStringList cards;
    for (const auto& [uid, card] : phone.cards())
        if (card.contains("FN:Ann Lee")) cards << QString::fromUtf8(card);
    if (c.there.isEmpty()) {
        EXPECT_TRUE(cards.isEmpty()) << stored()->lastSummary.toStdString();
        return;
    }
    ASSERT_EQ(cards.size(), 1) << stored()->lastSummary.toStdString();
    // The card's lines unfolded: a value is found as the card escapes it.
    const QString card = cards.first().remove(QRegularExpression(QStringLiteral("\r?\n[ \t]")));
    for (const QString& value : c.there)
        EXPECT_TRUE(card.contains(platform::exchange::vcardEscaped(value))) << value.toStdString() << "\n" << card.toStdString();
}

// A synced person whose field another program changed after the sync: the
// value kept in Notes is that program's, not the server's.
TEST_F(EditorDuringSyncTest, AValueAnotherProgramWroteAfterTheSyncIsKeptAsAnotherPrograms) {
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    const QUrl book = server.makeAddressBook("ann", "contacts", "Contacts");
    ASSERT_TRUE(cardSync::keepPassword(storeAccount(server.url().toString(), book.toString()), "secret"));
    folder.addPerson("Ann", "Lee", {{"City", "York"}, {"Phone", "0101"}, {"Notes", "Likes tea."}});
    countSyncs();
    ASSERT_TRUE(startProgram());
    cardSync::AutoSync::instance().syncNow();
    ASSERT_TRUE(waitFor([&] { return syncs == 1; }));

    menu("mnuPersonal")->trigger();
    ASSERT_NE(platform::forms::ifLoaded<FrmNew>(), nullptr);
    editorOption(7);  // Edit a record
    editor().ctl<QLineEdit>("txtPhone")->setText("0303");
    ASSERT_EQ(sqliteShell(folder.database(), "UPDATE People SET Phone = '0202'"), "");
    dlg::clear();
    editorOption(5);  // Finish
    awaitLists();
    EXPECT_EQ(dlg::texts(), QStringList{kChanged});
    EXPECT_EQ(folder.open()->scalar("SELECT Notes FROM People WHERE FirstName = 'Ann'").toString(),
              "Likes tea.\nOther value (from another program, 2026-12-14): Home phone: 0202");
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorDuringSyncTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
                             return name.toStdString();
                         });

}  // namespace
