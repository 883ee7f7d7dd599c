// The three printouts of the Print menu at a desktop with no printer: each
// goes to a new PDF file in the documents folder (made when missing), each
// starts portrait whatever the printout before it chose, and the real print
// dialog proposes a name it can take as it stands.

#include "calendar/frmPrintCal.h"
#include "contacts/frmAlmanor.h"
#include "occasions/frmSpecial.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/desktop/desktop.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/print/printer.h"
#include "printedpdf.h"
#include "printouts.h"
#include "programfolder.h"
#include "userInput.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>
#include <functional>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;
using platform::Label;

namespace {

class PrintToPdfTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "a printer is set up here";
        ASSERT_FALSE(QStandardPaths::findExecutable("pdfinfo").isEmpty()) << "poppler-utils is needed";
        documents = folder.file("home/Documents");
        platform::desktop::test::setDocumentsFolder(documents);
        printed = nullptr;
        platform::setPrinterBackend(std::make_unique<platform::QtPrinterBackend>());
        folder.addPerson("Ann", "Smith", {{"Phone", "555-1000"}, {"BirthMonth", "December"}, {"BirthDate", "5"}});
        folder.open()->exec("INSERT INTO Reminders (Month, Event, Date, Notes) VALUES (?, ?, ?, ?)",
                            {"December", "Carols", "2026-12-24", "At the church hall"});
        ASSERT_TRUE(startProgram());
    }
    void TearDown() override {
        ProgramTest::TearDown();
        platform::setPrinterBackend(std::make_unique<platform::RecordingPrinterBackend>());
    }

    void printContacts() {
        menu("mnuLists(0)")->trigger();
        auto* page = forms::loadedByName("frmAlmanor");
        userInput::clickBox(page->ctl<QRadioButton>("optPrint", 1));
        if (!page->ctl<QCheckBox>("chkInfo", 0)->isChecked()) userInput::clickBox(page->ctl<QCheckBox>("chkInfo", 0));
        clickLabel(page->ctl<Label>("lblOptions", 10));
    }
    void printSpecialEvents() {
        menu("mnuLists(1)")->trigger();
        auto* page = forms::loadedByName("frmSpecial");
        userInput::clickBox(page->ctl<QRadioButton>("optPrint", 0));
        clickLabel(page->ctl<Label>("lblOptions", 2));
    }
    // Prints the calendar in one format (0 portrait, 1 landscape) with its
    // list, from the dialog the Print menu opens, then closes the dialog.
    void printCalendar(int format) {
        QTimer::singleShot(0, [format] {
            auto* dialog = forms::loadedByName("frmPrintCal");
            ASSERT_NE(dialog, nullptr);
            userInput::clickBox(dialog->ctl<QRadioButton>("optFormat", format));
            userInput::clickBox(dialog->ctl<QCheckBox>("chkList"));
            clickLabel(dialog->ctl<Label>("lblOptions", 0));
            clickLabel(dialog->ctl<Label>("lblOptions", 1));
        });
        menu("mnuLists(2)")->trigger();
        settle();
    }

    QString document(const QString& name) const { return QDir(documents).filePath(name); }
    QStringList files() const { return QDir(documents).entryList(QDir::Files, QDir::Name); }
    // The files the printer dialogs proposed, in order.
    static QStringList proposals() {
        QStringList out;
        for (const auto& s : dlg::shown())
            if (s.kind == "printer") out << s.text;
        return out;
    }
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString documents;
};

// Every printout, twice in a row, accepted as proposed: a new numbered file
// each time, in the documents folder that the first printout had to make.
TEST_F(PrintToPdfTest, EachPrintoutTwiceAsProposedGivesNewFilesInAFolderItMakes) {
    ASSERT_FALSE(QFileInfo::exists(documents));
    const std::pair<const char*, std::function<void()>> printouts[] = {
        {"contact list", [this] { printContacts(); }},
        {"special events", [this] { printSpecialEvents(); }},
        {"calendar", [this] { printCalendar(0); }},
    };
    QStringList expected;
    for (const auto& [what, print] : printouts) {
        SCOPED_TRACE(what);
        const int before = int(expected.size());
        print();
        const auto numbered = [this](int n) {
            return document(n == 1 ? "Kinfolio.pdf" : QString("Kinfolio (%1).pdf").arg(n));
        };
        const QByteArray first = bytes(numbered(before + 1));
        print();
        expected << numbered(before + 1) << numbered(before + 2);
        EXPECT_EQ(proposals(), expected);
        EXPECT_EQ(dlg::texts().count(kCompleted), expected.size());
        EXPECT_TRUE(first.startsWith("%PDF"));
        EXPECT_EQ(bytes(expected[before]), first) << "the second printout left the first alone";
        EXPECT_GE(pdfPageCount(expected[before + 1]), 1);
        forms::unloadByName("frmAlmanor");
        forms::unloadByName("frmSpecial");
        forms::unloadByName("frmReminders");
        settle();
    }
    EXPECT_EQ(files().size(), 6);
}

// A name taken since the dialog proposed it is not written over: the
// printout goes to the next free one.
TEST_F(PrintToPdfTest, AProposedNameTakenMeanwhileMovesOnToTheNextFreeOne) {
    const auto takeMeanwhile = [this] {
        QFile meanwhile(document("Kinfolio.pdf"));
        ASSERT_TRUE(meanwhile.open(QIODevice::WriteOnly));
        meanwhile.write("someone else's");
    };
    ASSERT_EQ(platform::printJob([&] {
                  takeMeanwhile();
                  platform::printer().Print("mine");
              }),
              platform::PrintResult::Printed);
    EXPECT_EQ(proposals(), QStringList{document("Kinfolio.pdf")});
    EXPECT_EQ(bytes(document("Kinfolio.pdf")), "someone else's");
    EXPECT_TRUE(bytes(document("Kinfolio (2).pdf")).startsWith("%PDF"));
}

// A documents folder that cannot be made (a file stands in its way) is an
// error said at once: no dialog offers a name there, nothing is printed.
TEST_F(PrintToPdfTest, ADocumentsFolderThatCannotBeMadeIsAnErrorBeforeTheDialog) {
    QFile blocker(folder.file("home"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    printContacts();
    EXPECT_TRUE(proposals().isEmpty());
    EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});
}

// The shared printer used to keep the calendar's landscape for the printouts
// after it.
TEST_F(PrintToPdfTest, ContactsAndSpecialEventsPrintPortraitAfterALandscapeCalendar) {
    const auto isLandscape = [](const QSizeF& s) { return s.width() > s.height(); };
    printCalendar(1);
    const QList<QSizeF> calendar = pdfPageSizes(document("Kinfolio.pdf"));
    ASSERT_EQ(calendar.size(), 2) << "the month, then its list on a page of its own";
    EXPECT_TRUE(isLandscape(calendar[0]) && isLandscape(calendar[1]));

    forms::unloadByName("frmReminders");
    printContacts();
    forms::unloadByName("frmAlmanor");
    printSpecialEvents();
    for (const char* name : {"Kinfolio (2).pdf", "Kinfolio (3).pdf"}) {
        const QList<QSizeF> pages = pdfPageSizes(document(name));
        ASSERT_EQ(pages.size(), 1) << name;
        EXPECT_FALSE(isLandscape(pages[0])) << name;
    }
}

// Answers the real modal windows as a user would: the print dialog is taken
// as proposed (or given a name typed into it), and any message box is noted
// and closed with its default button. A print dialog that stays open after
// that (it refused the name) is noted and cancelled.
class ModalAnswers : public QObject {
public:
    explicit ModalAnswers(std::function<QString()> typedName) : m_typedName(std::move(typedName)) {
        // Answered from the event loop, not from the timer's own call: a
        // window that an answer opens must not wait for that call to end.
        connect(&m_timer, &QTimer::timeout, this,
                [this] { QMetaObject::invokeMethod(this, [this] { answer(); }, Qt::QueuedConnection); });
        m_timer.start(20);
    }
    QStringList proposals;  // the file names the print dialog offered
    QStringList messages;   // the texts of the message boxes, and refusals

private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_answered) return;
        m_answered = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages << box->text();
            userInput::click(box->defaultButton() ? box->defaultButton() : box->buttons().first());
        } else if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
            if (m_accepted == dialog) {
                messages << "the print dialog refused its name";
                dialog->reject();
                return;
            }
            m_accepted = dialog;
            takeProposal(dialog);
        }
    }
    void takeProposal(QPrintDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>("filename");
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(name->isEnabled()) << "the dialog prints to a file";
        proposals << name->text();
        if (const QString typed = m_typedName(); !typed.isEmpty()) {
            userInput::press(name, Qt::Key_A, Qt::ControlModifier);
            userInput::type(name, typed);
        }
        userInput::click(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
    }
    std::function<QString()> m_typedName;
    QTimer m_timer;
    QPointer<QWidget> m_answered;
    QPointer<QPrintDialog> m_accepted;
};

// Through the real print dialog, with no documents folder yet: the dialog
// proposes a free numbered name there, which it takes without asking to
// overwrite or refusing an unwritable file; a name typed into it is used as
// typed, and the next printout again proposes a new free name.
TEST_F(PrintToPdfTest, TheRealPrintDialogProposesAFreeNameInTheDocumentsFolder) {
    platform::dialogs::test::enable(false);
    QString typed;
    ModalAnswers answers([&] { return typed; });
    printContacts();
    printContacts();
    typed = document("Mine.pdf");
    printContacts();
    typed.clear();
    printContacts();

    EXPECT_EQ(answers.proposals, QStringList({document("Kinfolio.pdf"), document("Kinfolio (2).pdf"),
                                              document("Kinfolio (3).pdf"), document("Kinfolio (3).pdf")}));
    EXPECT_EQ(answers.messages, QStringList(4, kCompleted));
    EXPECT_EQ(files(), QStringList({"Kinfolio (2).pdf", "Kinfolio (3).pdf", "Kinfolio.pdf", "Mine.pdf"}));
    for (const QString& name : files()) EXPECT_EQ(pdfPageCount(document(name)), 1) << name.toStdString();
}

}  // namespace
