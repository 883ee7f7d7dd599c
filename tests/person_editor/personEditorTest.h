/*
 * Builds on ProgramTest to drive the person editor through its widgets. openEditor starts the
 * program if needed and opens the page from the menu. Every other helper finds its control on the
 * loaded FrmNew through page(), so openEditor must come first. Reads go through the widget (text,
 * focus, colour, lock) or through a fresh connection to the stored People row; photos live in the
 * folder's PeoplePics as <id>.bmp.
 */
#pragma once
// The person editor driven as a user drives it: people seeded in the
// database, the page opened from the menu, options clicked, boxes typed into,
// buttons pressed, questions answered.

#include "anniversaries/frmAnn.h"
#include "charts/frmCharts.h"
#include "contacts/frmAlmanor.h"
#include "person_editor/frmNew.h"
#include "shared/lockableComboBox.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/widgets/twips.h"
#include "programfolder.h"
#include "shared/globals.h"
#include "shared/modHelp.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"
#include "userInput.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;
using shared::LockableComboBox;

// These are compared with backColor(), which converts the colour with platform::toBgr.
inline constexpr unsigned kViewTint = 0xD3F7FF;
inline constexpr unsigned kWhite = 0xFFFFFF;

// Name lists for tests that loop over every text box or pick list on the page.
inline const QStringList kTextBoxes = {"txtFirst",   "txtLast",  "txtStreet", "txtSecondAddress", "txtCity",
                                "txtProv",    "txtCountry", "txtPostal", "txtPhone",       "txtMobile",
                                "txtBus",     "txtEmail", "txtNotes"};
inline const QStringList kCombos = {"cboStreet", "cboSex", "cboBirthMonth", "cboBirthDate", "cboBirthYear"};

class PersonEditorTest : public ProgramTest {
protected:
    // Help requests recorded by earlier tests are cleared so each test checks only its own.
    void SetUp() override {
        ProgramTest::SetUp();
        modHelp::clearRequests();
    }

    qint64 addPerson(const QString& first, const QString& last, const QVariantMap& more = {}) {
        return folder.addPerson(first, last, more);
    }

    // Starts the program only when it is not already running, then opens the page through the menu
    // the user uses. The page returned is the one found loaded.
    FrmNew& openEditor() {
        if (!kinfolio::running()) {
            EXPECT_TRUE(startProgram());
        }
        menu("mnuPersonal")->trigger();
        auto* page = forms::ifLoaded<FrmNew>();
        EXPECT_NE(page, nullptr);
        return *page;
    }

    FrmNew& page() { return *forms::ifLoaded<FrmNew>(); }

    // Reads a control by its widget type: line edit, plain-text notes, combo box (current text) or
    // label. Any other control fails the test and returns an empty string.
    QString text(const QString& name) {
        QObject* c = page().control(name);
        if (auto* line = qobject_cast<QLineEdit*>(c)) return line->text();
        if (auto* notes = qobject_cast<QPlainTextEdit*>(c)) return notes->toPlainText();
        if (auto* combo = qobject_cast<QComboBox*>(c)) return combo->currentText();
        if (auto* label = qobject_cast<QLabel*>(c)) return label->text();
        ADD_FAILURE() << "no control " << name.toStdString();
        return {};
    }
    void type(const QString& name, const QString& value) { page().ctl<QLineEdit>(name)->setText(value); }
    // Gives "Last, First", e.g. "Nogender, Noa".
    QString shownName() { return text("txtLast") + ", " + text("txtFirst"); }
    QString counter() { return text("lblValues"); }

    void press(const QString& button) { userInput::click(page().ctl<QPushButton>(button)); }
    // Clicks the index-th label of the lblOptions control array.
    void option(int index) { clickLabel(page().ctl<platform::Label>("lblOptions", index)); }
    // A pick in the quick-fill list (a locked list does not open, but its
    // handler must not act on a pick either).
    void pickQuickFill(int index) {
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // signal is emitted by hand to reach the page's handler.
        auto* combo = page().ctl<LockableComboBox>("cboStreet");
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // A choice from a pick list, as the user makes it: the list opened with
    // F4 and the entry clicked.
    void pick(const QString& name, const QString& item) {
        // findText gives -1 for an item not in the list; the ASSERT then returns before any key is
        // pressed.
        auto* combo = page().ctl<QComboBox>(name);
        const int index = combo->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        userInput::press(combo, Qt::Key_F4);
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(list->isVisible()) << name.toStdString() << " did not open";
        // The entry is scrolled into view first, so the click lands on its visual rectangle inside
        // the viewport.
        const QModelIndex entry = list->model()->index(index, 0);
        list->scrollTo(entry);
        userInput::click(list->viewport(), list->visualRect(entry).center());
    }
    // The name of the control that has the page's keyboard focus.
    QString focused() {
        // With no focused widget, an empty name is returned.
        QWidget* f = page().focusWidget();
        return f ? f->objectName() : QString();
    }
    // A person's row as stored, column by column; empty when there is none.
    QVariantMap personRow(qint64 id) {
        // Opens its own connection, so the row read is what the database holds, not what the page
        // shows. Only the first row is read.
        auto db = folder.open();
        platform::Statement st(*db, "SELECT * FROM People WHERE PeopleID = ?", {id});
        QVariantMap row;
        if (st.step())
            for (int i = 0; i < st.columnCount(); ++i) row.insert(st.columnName(i), st.value(i));
        return row;
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return folder.open()->scalar(sql, params); }
    QStringList quickFillItems() {
        QStringList out;
        auto* combo = page().ctl<QComboBox>("cboStreet");
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
        return out;
    }
    // Photos are stored as PeoplePics/<PeopleID>.bmp under the program folder.
    QString photoFile(qint64 peopleId) { return folder.file(QStringLiteral("PeoplePics/%1.bmp").arg(peopleId)); }
    QByteArray fileBytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    platform::Image* photo() { return page().ctl<platform::Image>("imgPerson"); }
    QString picturePath(const QString& name, const char* format, QSize size = {40, 20}) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        const QString path = folder.file(name);
        EXPECT_TRUE(img.save(path, format));
        return path;
    }
    // PeoplePics may not exist yet, hence mkpath. The bytes are PNG under a .bmp name, so the page
    // must read photos by content.
    void givePhoto(qint64 peopleId, QSize size = {40, 20}) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::red);
        QDir(folder.path()).mkpath("PeoplePics");
        // Stored under .bmp, whatever the picture's own format.
        ASSERT_TRUE(img.save(folder.file(QStringLiteral("PeoplePics/%1.bmp").arg(peopleId)), "PNG"));
    }
};

// Reads the Base palette role, the background of an editable box.
inline unsigned backColor(QWidget* w) { return platform::toBgr(w->palette().color(QPalette::Base)); }

// Combo boxes other than LockableComboBox, and any other control, report unlocked.
inline bool isLocked(QObject* c) {
    if (auto* line = qobject_cast<QLineEdit*>(c)) return line->isReadOnly();
    if (auto* notes = qobject_cast<QPlainTextEdit*>(c)) return notes->isReadOnly();
    if (auto* combo = qobject_cast<LockableComboBox*>(c)) return combo->locked();
    return false;
}
