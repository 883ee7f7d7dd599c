#include "standins.h"

#include "frmIntro.h"
#include "platform/controls.h"
#include "platform/guard.h"
#include "platform/twips.h"
#include "shared/globals.h"
#include "shared/modMouseMove.h"
#include "shared/modThemes.h"
#include "shared/modToolTips.h"

namespace shell {

using platform::Label;

StandInPage::StandInPage(const QString& name, const QString& title)
    : Form(name, Kind::MdiChild, 11160, 7935) {
    setWindowTitle(title);
    auto* caption = make<Label>("lblTitle", this);
    caption->setText(title);
    caption->setFontSpec("Times New Roman", 24);
    platform::moveTwips(caption, 1200, 1200, 9000, 900);
    // Index 0 makes this label the one that setTips finds with ctl<Label>("lblOptions", 0), and
    // the one the hover handler is told about.
    auto* back = make<Label>("lblOptions", this, 0);
    back->setText(" << Main");
    back->setFontSpec("Arial", 9.75, true);
    back->setBackColor(0x00CCFF);
    back->setCursor(Qt::PointingHandCursor);
    platform::moveTwips(back, 1200, 6600, 1500, 255);
    platform::on(back, &Label::clicked, this, [this] {
        // The page is unloaded before the intro form is shown, so the two are never up together.
        platform::forms::unload(this);
        frmIntro().Show();
    });
    platform::on(back, &Label::mouseMoved, this, [this] { modMouseMove::OptionsMouseOver(*this, 0); });
    // Mouse moves over the form itself, outside the label, go to OptionsReset, the counterpart of
    // the label's OptionsMouseOver call.
    platform::on(this, &Form::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });
}

// A panel starts hidden; the derived page decides when one shows.
platform::Frame* StandInPage::addPanel(const QString& name) {
    auto* f = make<platform::Frame>(name, this);
    f->hide();
    return f;
}

void StandInPage::Load() {
    modToolTips::ApplyTipsOnLoad(*this);
    modThemes::ApplyTheme();
}

void StandInPage::setTips() { ctl<Label>("lblOptions", 0)->setToolTip("Go back to the main page"); }

StandInDialog::StandInDialog(const QString& name, const QString& title)
    : Form(name, Kind::Dialog, 5400, 2400) {
    setWindowTitle(title);
    auto* caption = make<Label>("lblTitle", this);
    caption->setText(title);
    caption->setFontSpec("Arial", 12, true);
    platform::moveTwips(caption, 480, 480, 4400, 400);
    auto* ok = make<Label>("lblOptions", this, 0);
    ok->setText(" OK");
    ok->setFontSpec("Arial", 9.75, true);
    ok->setBackColor(0x00CCFF);
    ok->setCursor(Qt::PointingHandCursor);
    platform::moveTwips(ok, 480, 1560, 900, 255);
    platform::on(ok, &Label::clicked, this, [this] { platform::forms::unload(this); });
    // The default action closes the dialog the same way a click on OK does.
    setDefaultAction([this] { platform::forms::unload(this); });
}

void StandInDialog::Load() { modThemes::ApplyTheme(); }

}  // namespace shell


// The form name and title go to StandInDialog, which builds the whole dialog.
FrmNotice::FrmNotice() : StandInDialog(FormName, "Set reminders") {}
