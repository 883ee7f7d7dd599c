// Hover highlighting and proportional layout, on the main page.

#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"
#include "programfolder.h"
#include "userInput.h"
#include "shared/modMouseMove.h"
#include "shared/modResize.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"

#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <clocale>
#include <string>

using platform::Label;

namespace {

class MainPageTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(startProgram());
    }
    // Returns element i of the intro form's "lblOptions" label array; the tests use indices 0 to
    // 5.
    static Label* option(int i) { return frmIntro().ctl<Label>("lblOptions", i); }
};

// A backStyle of 1 marks the option under the mouse as lit and 0 as dark. Moving from option 2 to
// option 3 must darken option 2, and modMouseMove::gOptionsClear stays false while any option is
// lit.
TEST_F(MainPageTest, HoverLightsOneOptionAndTheBackgroundDarkensThemAll) {
    moveMouseOver(option(2));
    EXPECT_EQ(option(2)->backStyle(), 1);
    moveMouseOver(option(3));
    EXPECT_EQ(option(3)->backStyle(), 1);
    EXPECT_EQ(option(2)->backStyle(), 0);
    EXPECT_FALSE(modMouseMove::gOptionsClear);

    // Moving over the background darkens all six options and sets gOptionsClear.
    userInput::moveOverBackground(&frmIntro());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(option(i)->backStyle(), 0) << i;
    EXPECT_TRUE(modMouseMove::gOptionsClear);

    // Once dark, further movement over the background touches nothing.
    option(1)->setBackStyle(1);
    // With gOptionsClear already true, background movement leaves the options alone, so option 1,
    // lit by hand, stays lit.
    userInput::moveOverBackground(&frmIntro());
    EXPECT_EQ(option(1)->backStyle(), 1);
}

// The title's x and width must follow the form's width ratio within one pixel. For example, x =
// 100 on an 800-wide page becomes 150 at 1200 wide.
TEST_F(MainPageTest, LayoutFollowsTheWindowWithoutDrift) {
    auto* sub = frmIntro().parentWidget();
    auto* title = frmIntro().ctl<Label>("lblAlmanor");
    const QString tag = title->property("Tag").toString();
    const QRectF start = title->geometry();
    const QSizeF page = frmIntro().size();
    auto* main = platform::forms::ifLoaded<MdiAlmanor>();
    // The sizes grow, shrink and grow again, and each step is compared with the starting geometry.
    // Error carried over from one resize to the next would therefore show up.
    for (const QSize s : {QSize(1200, 900), QSize(800, 650), QSize(1500, 1100)}) {
        main->resize(s);
        const QSizeF now = frmIntro().size();
        EXPECT_NEAR(title->x(), start.x() * now.width() / page.width(), 1.0);
        EXPECT_NEAR(title->width(), start.width() * now.width() / page.width(), 1.0);
    }
    // The Tag holds the stored fractions; resizing reads it but must leave it as it was.
    EXPECT_EQ(title->property("Tag").toString(), tag);  // fractions are never rewritten by resizing
    ASSERT_NE(sub, nullptr);
}

TEST(LayoutText, FractionsAreWrittenWithFourDecimalsAndReadBackExactly) {
    EXPECT_EQ(modResize::formatLayout(0, 0, 0.25, 0.25), ".0000.0000.2500.2500");
    EXPECT_EQ(modResize::formatLayout(0.4, 1.0, 0.99999, -0.1), ".40001.00001.0000-.1000");
    struct Case {
        double l, t, w, h;
    };
    for (const Case c : {Case{0, 0, 0.25, 0.25}, Case{0.5, 1.0, 1.25, 0.0001}, Case{-0.1, 0.3, 2.5, 10.0},
                         Case{0.9999, 0.0, 1.0, 1.0}}) {
        const QString text = modResize::formatLayout(c.l, c.t, c.w, c.h);
        const auto back = modResize::parseLayout(text);
        EXPECT_DOUBLE_EQ(back[0], c.l) << text.toStdString();
        EXPECT_DOUBLE_EQ(back[1], c.t) << text.toStdString();
        EXPECT_DOUBLE_EQ(back[2], c.w) << text.toStdString();
        EXPECT_DOUBLE_EQ(back[3], c.h) << text.toStdString();
    }
    // Text with no number in it reads as four zeros.
    const auto junk = modResize::parseLayout("not a layout");
    for (double v : junk) EXPECT_EQ(v, 0.0);
}

// Text not in the written form is cut into four five-character slices. "abc.5.25xx-.5  9" gives
// "abc.5" (0, junk first), ".25xx" (0.25, trailing junk ignored), "-.5  " (-0.5) and the short "9"
// (9). Empty text gives zeros.
TEST(LayoutText, OtherTextIsReadInSlicesOfFiveCharacters) {
    struct Case {
        QString tag;
        std::array<double, 4> expected;
    };
    for (const Case& c : {Case{"", {0, 0, 0, 0}}, Case{"12345678901234567890", {12345, 67890, 12345, 67890}},
                          Case{"abc.5.25xx-.5  9", {0, 0.25, -0.5, 9}}, Case{".5000", {0.5, 0, 0, 0}}}) {
        SCOPED_TRACE(c.tag.toStdString());
        EXPECT_EQ(modResize::parseLayout(c.tag), c.expected);
    }
}

// Puts the program's number settings to German (decimal comma) for the test's length.
class GermanNumbers {
public:
    // Saves Qt's default locale and the C numeric locale, then switches both to German. Several
    // names are tried because installed locale names differ between systems.
    GermanNumbers() : m_qt(QLocale()) {
        if (const char* c = std::setlocale(LC_NUMERIC, nullptr)) m_c = c;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_NUMERIC, name)) break;
    }
    // Restores both locales, so later tests see the settings they started with.
    ~GermanNumbers() {
        QLocale::setDefault(m_qt);
        std::setlocale(LC_NUMERIC, m_c.c_str());
    }

private:
    QLocale m_qt;
    // Stays "C" if querying the C locale returned null.
    std::string m_c = "C";
};

TEST(LayoutText, FullStopsWhateverTheLocale) {
    GermanNumbers german;
    // Confirms that Qt really uses a decimal comma, so the checks below are not passing under a
    // full stop.
    ASSERT_EQ(QLocale().decimalPoint(), ",");
    EXPECT_EQ(modResize::formatLayout(0.5, 1.25, 0.0001, -0.1), ".50001.2500.0001-.1000");
    const auto back = modResize::parseLayout(".50001.2500.0001-.1000");
    EXPECT_DOUBLE_EQ(back[0], 0.5);
    EXPECT_DOUBLE_EQ(back[1], 1.25);
    EXPECT_DOUBLE_EQ(back[2], 0.0001);
    EXPECT_DOUBLE_EQ(back[3], -0.1);
}

TEST(LayoutText, ResizeAppliesTheStoredFractions) {
    struct Probe : platform::Form {
        using platform::Form::Form;
        using platform::Window::make;
    };
    // Probe exists only to expose make, so the test can build controls on a bare form.
    Probe probe("frmProbe", platform::Form::Kind::MdiChild, 6000, 4500);
    probe.resize(400, 300);
    auto* corner = probe.make<Label>("lblCorner", &probe);
    corner->setGeometry(0, 0, 100, 75);
    auto* outside = probe.make<Label>("lblOutside", &probe);
    outside->setGeometry(380, 150, 40, 300);  // reaches past the right and bottom edges
    // Records each control's fractions of the 400x300 form in its Tag. The corner's 0,0,100,75
    // becomes .25 width and .25 height. The outside control's 380,150,40,300 becomes .95, .5, .1
    // and 1.0.
    modResize::InitControlsToResize(probe);
    EXPECT_EQ(corner->property("Tag").toString(), ".0000.0000.2500.2500");
    // At 800x600 the fractions give the corner 200x150 and the outside control 760,300,80,600.
    probe.resize(800, 600);
    modResize::ResizeControls(probe);
    EXPECT_EQ(corner->geometry(), QRect(0, 0, 200, 150));
    EXPECT_EQ(outside->geometry(), QRect(760, 300, 80, 600));
    probe.resize(400, 300);
    modResize::ResizeControls(probe);
    EXPECT_EQ(outside->geometry(), QRect(380, 150, 40, 300));

    // The same under a decimal comma: the text keeps its full stops, and a
    // control reaching past the edges still comes back to its place.
    GermanNumbers german;
    // Reinitializing at 400x300 under a decimal comma must write the same full-stop text as
    // before.
    modResize::InitControlsToResize(probe);
    EXPECT_EQ(corner->property("Tag").toString(), ".0000.0000.2500.2500");
    EXPECT_EQ(outside->property("Tag").toString(), ".9500.5000.10001.0000");
    probe.resize(800, 600);
    modResize::ResizeControls(probe);
    EXPECT_EQ(corner->geometry(), QRect(0, 0, 200, 150));
    EXPECT_EQ(outside->geometry(), QRect(760, 300, 80, 600));
}

}  // namespace
