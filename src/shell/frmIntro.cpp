/*
 * Builds the main page as an MDI child: the theme picture, a book picture, the title and its bar,
 * small blocks, eight hidden circles, and a panel of six option labels. Load registers the
 * controls for resizing, applies tips and theme, and starts a 100 ms timer. Each timer tick counts
 * up and reveals one circle from tick 4 to tick 11, then stops the timer at tick 12. Ticks are not
 * counted while the main window is minimized. A click on an option goes to onOptionClicked, which
 * either hides this page and shows another, unloads the main window, or checks reminders.
 */
#include "frmIntro.h"

#include "charts/frmCharts.h"
#include "contacts/frmAlmanor.h"
#include "mdiAlmanor.h"
#include "pictures.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/twips.h"
#include "reminders/modTextNotices.h"
#include "shared/globals.h"
#include "shared/modMouseMove.h"
#include "shared/modResize.h"
#include "shared/modThemes.h"
#include "shared/modToolTips.h"
#include "calendar/frmReminders.h"
#include "occasions/frmSpecial.h"

using platform::Image;
using platform::Label;
using platform::Shape;
using platform::moveTwips;
using platform::passOver;

namespace {

// The caption is set when the label is built; the tip is applied by setTips.
struct OptionSpec {
    const char* caption;
    const char* tip;
};

// Indexed as the options are; shown in the order 0, 1, 2, 3, 5, 4.
const OptionSpec kOptions[6] = {
    {" Find personal information", "Find addresses, phone numbers, birthdays..."},
    {" View birthdays and anniversaries by month", "Birthdays and wedding anniversaries by month"},
    {" Make charts ", "Graphical presentation of your records"},
    {" Open calendar", "Monthly calendar of your important events"},
    {" Exit program", "Close Kinfolio"},
    {" Check for event reminders", "Check for birthday, anniversary, or calendar event reminders"},
};
// Maps option index to panel row, so Exit (4) lands on the bottom row 5 and the reminder check (5)
// on row 4.
const int kOptionRow[6] = {0, 1, 2, 3, 5, 4};

struct CircleSpec {
    int left, top, diameter;
    unsigned colour;
};
// Ordered as the timer shows them: from the smallest circle at the right (left 9840, diameter 90)
// to the largest at the left (5760, 735).
const CircleSpec kCircles[8] = {
    {9840, 360, 90, 0xCAE2F4},  {9480, 480, 135, 0xCAE2F4}, {9240, 720, 255, 0xA3D3E6},
    {8760, 960, 375, 0xA3D3E6}, {8160, 1080, 450, 0x7CBCDA}, {7440, 720, 555, 0x7CBCDA},
    {6600, 360, 645, 0x4EA8D2}, {5760, 720, 735, 0x4EA8D2},
};

}  // namespace

FrmIntro::FrmIntro() : Form(FormName, Kind::MdiChild, 11160, 7935) {
    setWindowTitle("Main page");
    buildPictures();
    buildTitle();
    buildCircles();
    buildOptions();
    // Created disabled in effect, since only Load enables it; addControl registers it under the
    // name tmrTimer.
    tmrTimer = new platform::Timer(this);
    addControl(tmrTimer, "tmrTimer");
    tmrTimer->setInterval(100);
    platform::on(tmrTimer, &platform::Timer::tick, this, [this] { onTimer(); });
    platform::on(this, &Form::resized, this, [this] { onResize(); });
    platform::on(this, &Form::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });
}

void FrmIntro::buildPictures() {
    auto* theme = make<Image>("imgTheme", this);
    theme->setStretch(true);
    moveTwips(theme, 0, 0, 5895, 4695);
    platform::on(theme, &Image::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });

    auto* book = make<Image>("Image1", this);
    book->setStretch(true);
    book->setPicture(shell::bookPicture());
    moveTwips(book, 4680, 6120, 1710, 1125);
}

void FrmIntro::buildTitle() {
    auto* people = make<Label>("lblPeople", this);
    people->setText("People");
    people->setFontSpec("Times New Roman", 48);
    people->setForeColor(0x808000);
    moveTwips(people, 1200, 1320, 2880, 1095);

    auto* almanor = make<Label>("lblAlmanor", this);
    almanor->setText("Almanor");
    almanor->setFontSpec("Times New Roman", 48);
    moveTwips(almanor, 4080, 1320, 4200, 1095);

    auto* bar = make<Shape>("shpTwo", this);
    bar->setFill(0x808000);
    bar->setBorderStyle(0);
    moveTwips(bar, 1200, 2520, 7080, 60);

    // Small blocks along the left edge of the option panel.
    const int blockTops[5] = {4560, 4920, 5280, 5640, 6000};
    for (int i = 0; i < 5; ++i) {
        auto* block = make<Shape>(QStringLiteral("Shape%1").arg(i + 1), this);
        block->setFill(0x808000);
        block->setBorderStyle(0);
        // The 60 offset centres a 135-high block on a 255-high option row: (255 − 135) / 2 = 60.
        moveTwips(block, 1500, blockTops[i] + 60, 135, 135);
    }
}

void FrmIntro::buildCircles() {
    for (int i = 0; i < 8; ++i) {
        const CircleSpec& c = kCircles[i];
        // Array indices run 4 to 11, so onTimer can use its tick count directly as the index of
        // the circle to show.
        auto* circle = make<Shape>("shpOne", this, i + 4);
        circle->setKind(Shape::Circle);
        circle->setFill(c.colour);
        circle->setBorderStyle(0);
        moveTwips(circle, c.left, c.top, c.diameter, c.diameter);
        circle->hide();
    }
}

void FrmIntro::buildOptions() {
    auto* panel = make<Shape>("shpLabels", this);
    panel->setBorderColor(0x808000);
    moveTwips(panel, 1800, 4320, 4455, 2535);
    for (int i = 0; i < 6; ++i) {
        auto* option = make<Label>("lblOptions", this, i);
        option->setText(kOptions[i].caption);
        option->setFontSpec("Arial", 9.75, true);
        option->setBackColor(0x00CCFF);
        option->setCursor(Qt::PointingHandCursor);
        // For example, option 5 sits on row 4 at 4560 + 360 × 4 = 6000, and Exit on row 5 at 6360.
        moveTwips(option, 1920, 4560 + 360 * kOptionRow[i], 4215, 255);
        platform::on(option, &Label::clicked, this, [this, i] { onOptionClicked(i); });
        platform::on(option, &Label::mouseMoved, this, [this, i] { modMouseMove::OptionsMouseOver(*this, i); });
    }
}

void FrmIntro::Load() {
    modResize::InitControlsToResize(*this);
    passOver([this] { modToolTips::ApplyTipsOnLoad(*this); });
    passOver([] { modThemes::ApplyTheme(); });
    // The animation starts only here; the constructor leaves the timer stopped.
    tmrTimer->setEnabled(true);
}

void FrmIntro::setTips() {
    for (int i = 0; i < 6; ++i) ctl<Label>("lblOptions", i)->setToolTip(kOptions[i].tip);
}

void FrmIntro::onResize() { modResize::ResizeControls(*this); }

void FrmIntro::onOptionClicked(int index) {
    switch (index) {
    case 0:
    case 1:
    case 2:
        // The highlight is reset before hiding, so the option is not still lit when the page comes
        // back.
        modMouseMove::OptionsReset(*this);
        Hide();
        if (index == 0) frmAlmanor().Show();
        if (index == 1) frmSpecial().Show();
        if (index == 2) frmCharts().Show();
        break;
    case 3:
        modMouseMove::OptionsReset(*this);
        Hide();
        // Cleared just before the calendar form is shown.
        gCalendarThemed = false;
        frmReminders().Show();
        break;
    case 4:
        // Exit unloads the main window, not just this page.
        platform::forms::unload(&mdiAlmanor());
        break;
    case 5:
        // The sound index goes back to 0 before each check started from here.
        gSoundIndex = 0;
        modTextNotices::CheckReminders(true);
        break;
    }
}

void FrmIntro::onTimer() {
    // Null when the main window is not loaded; the animation then runs regardless.
    auto* main = platform::forms::ifLoaded<MdiAlmanor>();
    // Returning before the increment pauses the animation, which resumes at the same circle once
    // the window is restored.
    if (main && main->WindowState() == MdiAlmanor::Minimized) return;
    ++m_ticks;
    // Ticks 1 to 3 show nothing, a 300 ms pause; tick 4 shows shpOne(4), tick 11 the last circle,
    // and tick 12 stops the timer.
    if (m_ticks >= 4 && m_ticks <= 11)
        ctl<Shape>("shpOne", m_ticks)->show();
    else if (m_ticks >= 12)
        tmrTimer->setEnabled(false);
}
