#include "frmAbout.h"

#include "dialogPictures.h"
#include "platform/widgets/controls.h"
#include "platform/desktop/desktop.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/twips.h"
#include "shared/globals.h"
#include "shared/modMouseMove.h"
#include "shared/modThemes.h"
#include "shared/modToolTips.h"

#include <QAction>

using platform::Image;
using platform::Label;
using platform::moveTwips;
using platform::passOver;

namespace {

// The tips stored with the box; the tips switch gives other texts (setTips).
const char* const kExitTip = "Close window";
// Differs from the text setTips gives option 1 only by its trailing space.
const char* const kMailTip = "Click to send email ";

}  // namespace

FrmAbout::FrmAbout() : Form(FormName, Kind::Dialog, 6390, 3480) {
    setWindowTitle("About Kinfolio");
    setBackColor(0xFFFFFF);
    buildPictures();
    buildTexts();
    buildOptions();
    // Leaving an option for the bare form clears its highlight.
    platform::on(this, &Form::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });
}

void FrmAbout::buildPictures() {
    auto* icon = make<Image>("Image2", this);
    icon->setPicture(shell::threeFiguresIcon());
    moveTwips(icon, 120, 120, 480, 480);

    auto* logo = make<Image>("Image1", this);
    logo->setStretch(true);
    logo->setPicture(shell::makerLogo());
    moveTwips(logo, 840, 480, 5280, 1095);
}

void FrmAbout::buildTexts() {
    auto* title = make<Label>("Label3", this);
    title->setText("Kinfolio 2.0 powered by");
    title->setFontSpec("Arial", 9.75, true);
    moveTwips(title, 840, 120, 3495, 375);

    auto* suggestions = make<Label>("lblSuggestions", this);
    suggestions->setText("For more information, contact:");
    suggestions->setFontSpec("Arial", 8.25);
    suggestions->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    moveTwips(suggestions, 1800, 1680, 2535, 375);
    // Moving from the address onto this label also clears the option highlight.
    platform::on(suggestions, &Label::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });

    const char* notice[2] = {"Copyright \u00A9 Kinfolio Software", "All rights reserved."};
    for (int line = 0; line < 2; ++line) {
        // Gives lblCopyright1 and lblCopyright2; the second is looked up by that name just below.
        auto* copyright = make<Label>(QStringLiteral("lblCopyright%1").arg(line + 1), this);
        copyright->setText(QString::fromUtf8(notice[line]));
        copyright->setFontSpec("Arial", 8.25);
        copyright->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        moveTwips(copyright, 1440, 2400 + 240 * line, 3255, 255);
    }
    platform::on(ctl<Label>("lblCopyright2"), &Label::mouseMoved, this,
                 [this] { modMouseMove::OptionsReset(*this); });
}

void FrmAbout::buildOptions() {
    const QCursor hand = shell::pointingHandCursor();

    // Exit is index 0 of the lblOptions array and the address is index 1; setTips and
    // OptionsMouseOver address them by these indices.
    auto* exit = make<Label>("lblOptions", this, 0);
    exit->setText("Exit");
    exit->setFontSpec("Arial", 9.75);
    exit->setAlignment(Qt::AlignCenter);
    exit->setFrameStyle(QFrame::Box | QFrame::Plain);
    exit->setBackColor(0x00CCFF);
    exit->setCursor(hand);
    exit->setToolTip(kExitTip);
    moveTwips(exit, 2520, 3000, 1095, 255);
    platform::on(exit, &Label::clicked, this, [this] { platform::forms::unload(this); });
    // The default action unloads the form just as a click on Exit does.
    setDefaultAction([this] { platform::forms::unload(this); });
    platform::on(exit, &Label::mouseMoved, this, [this] { modMouseMove::OptionsMouseOver(*this, 0); });

    auto* mail = make<Label>("lblOptions", this, 1);
    mail->setText(SupportAddress);
    mail->setFontSpec("Arial", 9.75, true);
    mail->setForeColor(0xFF0000);
    mail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mail->setCursor(hand);
    mail->setToolTip(kMailTip);
    moveTwips(mail, 1800, 1920, 2535, 255);
    platform::on(mail, &Label::clicked, this, [this] { sendMail(); });
}

void FrmAbout::Load() {
    // With tips on, the tips stored with the controls stay as they are.
    if (gToolTipsOff) passOver([this] { modToolTips::ClearTips(*this); });
    passOver([] { modThemes::ApplyTheme(); });
}

// Replaces the stored tips by array index, so it depends on the indices given in buildOptions.
void FrmAbout::setTips() {
    ctl<Label>("lblOptions", 0)->setToolTip("Go back to the main page");
    ctl<Label>("lblOptions", 1)->setToolTip("Click to send email");
}

// When no mail program takes the link nothing is said; the box stays open.
void FrmAbout::sendMail() { platform::desktop::openUrl(platform::desktop::mailTo(SupportAddress)); }
