#pragma once
// The contacts page driven as a user drives it: people seeded in the
// database, the page opened from the main page, names clicked in the list,
// items ticked, options clicked; letters go to a folder of the test.

#include "contacts/frmAlmanor.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/desktop/desktop.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/print/printer.h"
#include "programfolder.h"
#include "userInput.h"
#include "shared/globals.h"
#include "shell/app.h"
#include "shell/frmIntro.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace dlg = platform::dialogs::test;

class ContactsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        platform::desktop::test::setDocumentsFolder(documents.path());
    }

    qint64 addPerson(const QVariant& first, const QVariant& last, QVariantMap more = {}) {
        return folder.addPerson(first, last, std::move(more));
    }

    void givePhoto(qint64 peopleId, QSize size = {40, 80}) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::red);
        QDir(folder.path()).mkpath("PeoplePics");
        ASSERT_TRUE(img.save(folder.file(QStringLiteral("PeoplePics/%1.bmp").arg(peopleId)), "BMP"));
    }

    // Starts the program and opens the page with the main page's first option.
    FrmAlmanor& openPage() {
        if (!kinfolio::running()) {
            EXPECT_TRUE(startProgram());
        }
        clickLabel(frmIntro().ctl<platform::Label>("lblOptions", 0));
        auto* p = platform::forms::ifLoaded<FrmAlmanor>();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    FrmAlmanor& page() { return *platform::forms::ifLoaded<FrmAlmanor>(); }

    QAbstractItemView* list() { return page().ctl<QAbstractItemView>("lstNames"); }
    QStringList entries() {
        QStringList out;
        const QAbstractItemModel* rows = list()->model();
        for (int i = 0; i < rows->rowCount(); ++i) out << rows->index(i, 0).data().toString();
        return out;
    }
    // The key behind a list entry.
    qint64 keyAt(int row) { return list()->model()->index(row, 0).data(Qt::UserRole).toLongLong(); }
    // Clicks the list entry that reads text.
    void pick(const QString& text) {
        const auto found = list()->model()->match(list()->model()->index(0, 0), Qt::DisplayRole, text, -1,
                                                  Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        userInput::clickRow(list(), found.first());
    }
    void arrangeBy(int index) { clickLabel(page().ctl<platform::Label>("lblNames", index)); }
    void option(int index) { clickLabel(page().ctl<platform::Label>("lblOptions", index)); }
    void checkAll() { clickLabel(page().ctl<platform::Label>("lblAll", 0)); }
    void clearAll() { clickLabel(page().ctl<platform::Label>("lblAll", 1)); }

    QCheckBox* box(const QString& name, int index = -1) {
        return index < 0 ? page().ctl<QCheckBox>(name) : page().ctl<QCheckBox>(name, index);
    }
    void tick(const QString& name, int index = -1) {
        if (!box(name, index)->isChecked()) userInput::clickBox(box(name, index));
    }
    // The database panel's "Personal records" (0) or "Wedding anniversaries" (1).
    void openEditor(int index) {
        option(11);
        userInput::clickBox(page().ctl<QRadioButton>("optData", index));
        settle();
    }
    void choosePrintMode(int index) {
        option(1);
        userInput::clickBox(page().ctl<QRadioButton>("optPrint", index));
    }

    // The text a pane shows, and whether it is on show.
    QString pane(const QString& name) {
        QObject* c = page().control(name);
        if (auto* line = qobject_cast<QLineEdit*>(c)) return line->text();
        if (auto* text = qobject_cast<QTextEdit*>(c)) return text->toPlainText();
        if (auto* label = qobject_cast<QLabel*>(c)) return label->text();
        if (auto* check = qobject_cast<QCheckBox*>(c)) return check->text();
        ADD_FAILURE() << "no control " << name.toStdString();
        return {};
    }
    bool visible(const QString& name) { return !page().ctl<QWidget>(name)->isHidden(); }

    QTemporaryDir documents;
};
