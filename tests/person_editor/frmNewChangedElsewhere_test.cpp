// An edit finished after another program (here the sqlite3 shell, as a real
// process) changed or removed the same person meanwhile: nothing either side
// wrote is lost without a word.

#include "editedMeanwhile.h"
#include "personEditorTest.h"
#include "sqliteShell.h"

namespace {

using platform::dialogs::Answer;

using namespace editedMeanwhile;

struct Case {
    const char* name;
    QList<std::pair<const char*, QString>> typed;  // boxes the user changes
    const char* shell;                              // what the other program does meanwhile
    std::optional<Answer> answer;                   // to the question of a removed person
    QStringList messages;
    // The person afterwards, as stored and as the boxes show them; nothing
    // where nobody is left.
    std::optional<QVariantMap> row;
};

const Case kCases[] = {
    {"the same field",
     {{"txtPhone", "0303"}},
     "UPDATE People SET Phone = '0202'",
     {},
     {kChanged},
     with(kBefore, {{"Phone", "0303"}, {"Notes", "Likes tea.\nOther value (from another program, 2026-12-14): Home phone: 0202"}})},
    {"another field",
     {{"txtCity", "Leeds"}},
     "UPDATE People SET Phone = '0202', LastName = 'Lee-Hart'",
     {},
     {},
     with(kBefore, {{"City", "Leeds"}, {"Phone", "0202"}, {"LastName", "Lee-Hart"}})},
    {"the same field to the same value", {{"txtCity", "Leeds"}}, "UPDATE People SET City = 'Leeds'", {}, {},
     with(kBefore, {{"City", "Leeds"}})},
    {"removed, saved again", {{"txtCity", "Leeds"}}, "DELETE FROM People", Answer::Yes, {kRemoved},
     with(kBefore, {{"City", "Leeds"}})},
    {"removed, given up", {{"txtCity", "Leeds"}}, "DELETE FROM People", Answer::No, {kRemoved},
     std::nullopt},
};

class ChangedElsewhereTest : public PersonEditorTest {
protected:
    // The sqlite3 shell changes the file while the program has it open.
    void shell(const QString& sql) { ASSERT_EQ(sqliteShell(folder.database(), sql), ""); }
};

TEST_F(ChangedElsewhereTest, AnEditFinishedAfterAnotherProgramsChangeKeepsBoth) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (kinfolio::running()) kinfolio::stop();
        folder.open()->exec("DELETE FROM People");
        const qint64 id = addPerson("Ann", "Lee", {{"City", "York"}, {"Phone", "0101"}, {"Notes", "Likes tea."}});
        FrmNew& editor = openEditor();
        ASSERT_EQ(text("txtPhone"), "0101");
        option(7);  // Edit a record
        for (const auto& [box, value] : c.typed) type(box, value);
        shell(c.shell);
        dlg::clear();
        if (c.answer) dlg::answer(*c.answer);
        option(5);  // Finish
        awaitLists();

        EXPECT_EQ(dlg::texts(), c.messages);
        EXPECT_FALSE(editor.isEditing());
        const auto people = folder.open()->rows("SELECT PeopleID FROM People");
        if (!c.row) {
            EXPECT_TRUE(people.isEmpty());
            EXPECT_EQ(counter(), " 0 of 0 people");
            EXPECT_EQ(text("txtCity"), "");
            continue;
        }
        ASSERT_EQ(people.size(), 1);
        const qint64 saved = people[0][0].toLongLong();
        if (c.answer) {
            EXPECT_NE(saved, id);  // saved again as a new person
        }
        const QVariantMap row = personRow(saved);
        for (auto it = c.row->begin(); it != c.row->end(); ++it) {
            EXPECT_EQ(row.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
            const QString box = it.key() == "Gender" ? "cboSex"
                                : it.key() == "FirstName" ? "txtFirst"
                                : it.key() == "LastName" ? "txtLast"
                                : it.key() == "Phone" ? "txtPhone"
                                : "txt" + it.key();
            EXPECT_EQ(text(box), it.value().toString()) << box.toStdString();
        }
        EXPECT_EQ(counter(), " 1 of 1 people");
    }
}

// What another program changes after a save, before the next edit begins,
// was never on show: the next edit meets it as a change made meanwhile.
TEST_F(ChangedElsewhereTest, AChangeMadeAfterASaveMeetsTheNextEdit) {
    const qint64 id = addPerson("Ann", "Lee", {{"Phone", "0101"}});
    openEditor();
    option(7);
    type("txtCity", "Leeds");
    option(5);
    shell("UPDATE People SET Phone = '0202'");
    option(7);
    type("txtPhone", "0303");
    dlg::clear();
    option(5);
    EXPECT_EQ(dlg::texts(), QStringList{kChanged});
    EXPECT_EQ(personRow(id).value("Phone"), "0303");
    EXPECT_EQ(personRow(id).value("Notes"), "Other value (from another program, 2026-12-14): Home phone: 0202");
}

}  // namespace
