// How every built page and dialog presents itself: captions that fit in the
// designed fonts at 96 and 120 dots per inch, message boxes titled after the
// product, fixed dialogs that keep their size, open centred on the main window
// and close with Esc, Tab passing over what cannot be typed in, the help window and the program's icon.

#include "anniversaries/frmAnn.h"
#include "calendar/frmCalEdit.h"
#include "calendar/frmPrintCal.h"
#include "calendar/frmReminders.h"
#include "captions.h"
#include "charts/frmCharts.h"
#include "contacts/frmAlmanor.h"
#include "occasions/frmSpecial.h"
#include "person_editor/frmNew.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "programfolder.h"
#include "reminders/frmNotice.h"
#include "reminders/frmTextNotice.h"
#include "shared/modHelp.h"
#include "shell/frmAbout.h"
#include "shell/frmAutoStart.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"
#include "userInput.h"

#include <QAction>
#include <QApplication>
#include <QImageReader>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QMessageBox>
#include <QTest>
#include <QTextEdit>
#include <cmath>
#include <functional>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;
using platform::Label;

namespace {

// Every built page and dialog, opened as the user first sees it. A page that
// is built joins the checks below with one line here.
struct Opening {
    const char* name;
    std::function<QWidget*()> open;
};
const Opening kWindows[] = {
    {"mdiAlmanor", [] { return &mdiAlmanor(); }},
    {"frmIntro", [] { return &frmIntro(); }},
    {"frmAlmanor", [] { frmAlmanor().Show(); return &frmAlmanor(); }},
    {"frmNew", [] { frmNew().Show(); return &frmNew(); }},
    {"frmAnn", [] { frmAnn().Show(); return &frmAnn(); }},
    {"frmAbout", [] { frmAbout().Show(); return &frmAbout(); }},
    {"frmAutoStart", [] { frmAutoStart().Show(); return &frmAutoStart(); }},
    {"frmSpecial", [] { frmSpecial().Show(); return &frmSpecial(); }},
    {"frmCharts", [] { frmCharts().Show(); return &frmCharts(); }},
    {"frmTextNotice", [] { frmTextNotice().Show(); return &frmTextNotice(); }},
    {"frmNotice", [] { frmNotice().Show(); return &frmNotice(); }},
    {"HelpWindow", [] { modHelp::ShowContents(); return modHelp::helpWindow(); }},
    {"frmReminders", [] { frmIntro().Hide(); frmReminders().Show(); return &frmReminders(); }},
    {"frmCalEdit", [] { return &frmCalEdit(); }},
    {"frmPrintCal", [] { return &frmPrintCal(); }},
};

class CaptionsTest : public ProgramTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(CaptionsTest, EveryCaptionFitsInADesignedFont) {
    const auto [which, dpi] = GetParam();
    ASSERT_TRUE(startProgram());
    QWidget* window = kWindows[which].open();
    ASSERT_NE(window, nullptr);
    settle();
    EXPECT_EQ(captionProblems(window, dpi), QStringList()) << kWindows[which].name << " at " << dpi << " dpi";
}

INSTANTIATE_TEST_SUITE_P(Windows, CaptionsTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kWindows))), ::testing::Values(96, 120)),
                         [](const auto& info) {
                             return std::string(kWindows[std::get<0>(info.param)].name) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "dpi";
                         });

// The checker itself: a caption too long for its control and a foreign font
// family are both reported, by the control's name.
TEST(CaptionCheck, ReportsCutCaptionsAndForeignFamilies) {
    QWidget window;
    auto* fits = new QLabel("Home phone", &window);
    fits->setObjectName("fits");
    fits->setFont(platform::systemFont());
    fits->setGeometry(0, 0, 120, 20);
    auto* cut = new QCheckBox("Business phone", &window);
    cut->setObjectName("cut");
    cut->setFont(platform::designedFont("Arial", 9.75, true));
    cut->setGeometry(0, 30, 60, 20);
    auto* foreign = new QLabel("Notes", &window);
    foreign->setObjectName("foreign");
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPointSizeF(8.25);
    foreign->setFont(serif);
    foreign->setGeometry(0, 60, 120, 20);
    window.setFont(platform::systemFont());
    const QStringList problems = captionProblems(&window, 96);
    ASSERT_EQ(problems.size(), 2) << problems.join("\n").toStdString();
    EXPECT_TRUE(problems[0].startsWith("cut: \"Business phone\"")) << problems[0].toStdString();
    EXPECT_TRUE(problems[1].startsWith("foreign: font family")) << problems[1].toStdString();
    // Small text drawn at 120 dpi is a little wider than 96 dpi text scaled
    // up: a caption with no room to spare is caught only there.
    auto* tight = new QLabel("Wedding anniversaries");
    tight->setFont(platform::systemFont());
    tight->setFixedSize(int(std::ceil(QFontMetricsF(tight->font()).horizontalAdvance(tight->text()))), 20);
    EXPECT_EQ(captionProblems(tight, 96), QStringList());
    EXPECT_EQ(captionProblems(tight, 120).size(), 1);
    delete tight;
}

using AppearanceTest = ProgramTest;

TEST_F(AppearanceTest, MessageBoxesAreTitledAfterTheProductAndShowTheirTitle) {
    EXPECT_EQ(platform::dialogs::defaultTitle(), "Kinfolio");
    folder.addPerson("Ann", "Smith");
    ASSERT_TRUE(startProgram());
    frmAlmanor().Show();
    clickLabel(frmAlmanor().ctl<Label>("lblOptions", 3));  // e-mail with no name chosen
    ASSERT_FALSE(dlg::shown().isEmpty());
    for (const auto& shown : dlg::shown()) EXPECT_EQ(shown.title, "Kinfolio") << shown.text.toStdString();

    // A short text in a box with a long title: the box grows to show the title.
    for (const QString& title : {QString(), QStringLiteral("Delete anniversary information")}) {
        const auto box = platform::dialogs::messageBox("OK", platform::dialogs::Buttons::OK, title);
        box->show();
        const QString shown = title.isEmpty() ? QStringLiteral("Kinfolio") : title;
        EXPECT_EQ(box->windowTitle(), shown);
        EXPECT_EQ(QFontInfo(box->font()).family(), "Liberation Sans");
        EXPECT_GT(box->width(), box->fontMetrics().horizontalAdvance(shown) + 100) << shown.toStdString();
    }
}

// The fixed dialogs: designed size, no maximising, centred on the main
// window, Esc closes them and Enter runs their default action where they have one.
TEST_F(AppearanceTest, FixedDialogsKeepTheirSizeOpenCentredAndCloseWithEsc) {
    struct Case {
        const char* name;
        std::function<platform::Form*()> open;
        QSize designed;
        bool enterCloses;
    };
    const Case cases[] = {
        {"frmAbout", [] { frmAbout().Show(); return &frmAbout(); }, {426, 232}, true},
        {"frmAutoStart", [] { frmAutoStart().Show(); return &frmAutoStart(); }, {486, 282}, false},
        {"frmCalEdit", [] { frmCalEdit().Show(); return &frmCalEdit(); }, {416, 472}, false},
        {"frmPrintCal", [] { frmPrintCal().Show(); return &frmPrintCal(); }, {464, 192}, false},
    };
    ASSERT_TRUE(startProgram());
    mdiAlmanor().setGeometry(100, 80, 900, 700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Form* d = c.open();
        EXPECT_EQ(d->size(), c.designed);
        EXPECT_EQ(d->minimumSize(), c.designed);
        EXPECT_EQ(d->maximumSize(), c.designed);
        EXPECT_FALSE(d->windowFlags() & Qt::WindowMaximizeButtonHint);
        const QPoint offCentre = d->frameGeometry().center() - mdiAlmanor().frameGeometry().center();
        EXPECT_LE(offCentre.manhattanLength(), 2);

        userInput::pressIn(d, Qt::Key_Return);
        settle();
        EXPECT_EQ(forms::isLoaded(c.name), !c.enterCloses);
        if (!forms::isLoaded(c.name)) d = c.open();
        userInput::pressIn(d, Qt::Key_Escape);
        settle();
        EXPECT_FALSE(forms::isLoaded(c.name));
    }
}

TEST_F(AppearanceTest, EscEndsAModalDialogOpenedFromTheMenu) {
    ASSERT_TRUE(startProgram());
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        ASSERT_TRUE(forms::isLoaded("frmAutoStart"));
        userInput::pressIn(&frmAutoStart(), Qt::Key_Escape);
    });
    menu("mnuAutostart")->trigger();  // returns once the dialog has closed
    EXPECT_TRUE(ran);
    EXPECT_FALSE(forms::isLoaded("frmAutoStart"));
}

// On the contacts page with every pane showing, Tab goes round the controls
// that take input and never stops on a heading or a display box.
TEST_F(AppearanceTest, TabPassesOverReadOnlyBoxes) {
    folder.addPerson("Ann", "Smith", {{"Phone", "555-1000"}, {"Notes", "Likes tea"}});
    ASSERT_TRUE(startProgram());
    frmAlmanor().Show();
    auto* names = frmAlmanor().ctl<QAbstractItemView>("lstNames");
    names->setCurrentIndex(names->model()->index(0, 0));
    clickLabel(frmAlmanor().ctl<Label>("lblAll", 0));
    settle();
    int readOnlyShown = 0;
    for (auto* box : frmAlmanor().findChildren<QLineEdit*>()) readOnlyShown += box->isReadOnly() && box->isVisible();
    ASSERT_GT(readOnlyShown, 0);
    userInput::focus(names);
    QStringList visited;
    for (int i = 0; i < 40; ++i) {
        userInput::press(Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        visited << now->objectName();
        if (auto* line = qobject_cast<QLineEdit*>(now)) EXPECT_FALSE(line->isReadOnly()) << visited.join(" ").toStdString();
        if (auto* text = qobject_cast<QTextEdit*>(now)) EXPECT_FALSE(text->isReadOnly()) << visited.join(" ").toStdString();
    }
    EXPECT_TRUE(visited.contains("lstNames")) << visited.join(" ").toStdString();
}

// Frames that only hold controls draw nothing of their own but their
// background, at the designed size and larger: no line or box shows under
// or around what they hold.
TEST_F(AppearanceTest, FramesWithoutABorderDrawOnlyTheirBackground) {
    struct Case {
        const char* page;
        std::function<platform::Form*()> open;
        QStringList frames;
    };
    const Case cases[] = {
        {"frmNew", [] { frmNew().Show(); return &frmNew(); }, {"fraGender", "fraBirthday", "fraCombo"}},
        {"frmAnn", [] { frmAnn().Show(); return &frmAnn(); }, {"fraDate"}},
        {"frmCharts", [] { frmCharts().Show(); return &frmCharts(); }, {"fraCity", "fraChoices"}},
        {"frmNotice", [] { frmNotice().Show(); return &frmNotice(); },
         {"fraTextAudio", "fraBirth", "fraAnn", "fraCal"}},
    };
    ASSERT_TRUE(startProgram());
    for (const Case& c : cases) {
        platform::Form* page = c.open();
        settle();
        for (const char* when : {"at the designed size", "enlarged"}) {
            if (QLatin1String(when) == QLatin1String("enlarged")) {
                page->resize(page->size() * 1.6);
                settle();
            }
            for (const QString& name : c.frames) {
                SCOPED_TRACE(std::string(c.page) + " " + name.toStdString() + " " + when);
                auto* frame = page->findChild<platform::Frame*>(name);
                ASSERT_NE(frame, nullptr);
                EXPECT_EQ(frame->borderStyle(), 0);
                // The frame alone, without the controls it holds.
                QImage drawn(frame->size(), QImage::Format_RGB32);
                drawn.fill(Qt::magenta);
                frame->render(&drawn, QPoint(), QRegion(), QWidget::DrawWindowBackground);
                const QRgb back = frame->palette().color(frame->backgroundRole()).rgb();
                int marked = 0;
                for (int y = 0; y < drawn.height(); ++y)
                    for (int x = 0; x < drawn.width(); ++x) marked += drawn.pixel(x, y) != back;
                EXPECT_EQ(marked, 0) << "of " << drawn.width() << " x " << drawn.height() << " px";
            }
        }
    }
}

TEST_F(AppearanceTest, HelpOpensOverTheMainWindowWithTheProgramsIcon) {
    ASSERT_TRUE(startProgram());
    menu("mnuContents")->trigger();
    QWidget* help = modHelp::helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isWindow());
    EXPECT_EQ(help->parentWidget(), &mdiAlmanor());
    for (const QIcon& icon : {help->windowIcon(), QApplication::windowIcon()}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
        EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
    }
    EXPECT_EQ(QGuiApplication::desktopFileName(), "Kinfolio");
    modHelp::CloseHelp();
}

TEST_F(AppearanceTest, TheIconComesInEverySizeADesktopAsksFor) {
    QImageReader icon(folder.file("animp.ico"));
    QList<int> sizes;
    for (int i = 0; i < icon.imageCount(); ++i) {
        ASSERT_TRUE(icon.jumpToImage(i));
        const QImage image = icon.read();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), image.height());
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << image.width();  // a clear corner
        sizes << image.width();
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, QList<int>({16, 24, 32, 48, 64, 128, 256}));
}

}  // namespace
