/*
 * Builds the autostart dialog: two rounded frames, each holding a text and an Ok option, three
 * hidden notices, and an Exit option. All options share the lblOptions array, and one click
 * handler switches on the captured index: 0 unloads the form, 1 writes the start-up entry, 2
 * removes it. After a choice succeeds, showOnlyNotice shows the one notice that describes the
 * outcome and hides the other two. On failure the general error message appears and the notices
 * stay as they were. CreateShortcut makes every path in the entry absolute and writes it through
 * shell::autostart.
 */
#include "frmAutoStart.h"

#include "autostart.h"
#include "dialogPictures.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/twips.h"
#include "shared/modMouseMove.h"
#include "shared/modThemes.h"
#include "shared/program.h"

#include <QFileInfo>
#include <QIcon>

using platform::Label;
using platform::moveTwips;

namespace {

// Indexed by outcome: 0 the entry was written, 1 it was removed, 2 there was none to remove.
const char* const kNotices[3] = {"Kinfolio will start automatically", "Kinfolio will not start automatically",
                                 "Kinfolio already does not start automatically"};
// Notice 0 sits inside the start frame (960 to 2175), and notices 1 and 2 share one spot inside
// the stop frame (2400 to 3615), so at most one of them may be visible.
const int kNoticeTops[3] = {1800, 3240, 3240};

}  // namespace

FrmAutoStart::FrmAutoStart() : Form(FormName, Kind::Dialog, 7290, 4230) {
    setWindowTitle("AutoStart");
    setBackColor(0xFFFFFF);

    auto* icon = make<platform::Image>("Image1", this);
    icon->setPicture(shell::threeFiguresIcon());
    moveTwips(icon, 240, 120, 480, 480);

    // The last argument becomes the Ok option's lblOptions index and therefore picks the action
    // its click runs.
    buildChoice(960, "Shape3", "Label1", "Automatically start Kinfolio every time you log in", 6015, 1);
    buildChoice(2400, "Shape2", "Label2", "Do not start Kinfolio every time you log in", 6135, 2);
    buildNotices();
    // Exit, at 3840, lies below both frames (the lower one ends at 3615).
    buildOption(0, "Exit", 3840);

    platform::on(this, &Form::mouseMoved, this, [this] { modMouseMove::OptionsReset(*this); });
}

void FrmAutoStart::buildChoice(int shapeTop, const QString& shapeName, const QString& labelName, const QString& text,
                               int labelWidth, int option) {
    auto* frame = make<platform::Shape>(shapeName, this);
    frame->setKind(platform::Shape::RoundedRectangle);
    frame->setBorderColor(0x89B7CD);
    frame->setFill(0xF1F7FA);
    moveTwips(frame, 240, shapeTop, 6855, 1215);

    auto* label = make<Label>(labelName, this);
    label->setText(text);
    label->setFontSpec("Arial", 9.75);
    moveTwips(label, 360, shapeTop + 120, labelWidth, 375);

    // Ok sits 480 below the frame top: 1440 in the first frame and 2880 in the second.
    buildOption(option, "Ok", shapeTop + 480);
}

void FrmAutoStart::buildOption(int index, const QString& caption, int top) {
    auto* option = make<Label>("lblOptions", this, index);
    option->setText(caption);
    option->setFontSpec("Arial", 9.75);
    // Text colour comes from the palette's window-text colour, passed through toBgr into the
    // form's colour value.
    option->setForeColor(platform::toBgr(palette().color(QPalette::WindowText)));
    option->setAlignment(Qt::AlignCenter);
    option->setFrameStyle(QFrame::Box | QFrame::Plain);
    option->setBackColor(0x00CCFF);
    option->setCursor(shell::pointingHandCursor());
    moveTwips(option, 3000, top, 1095, 255);
    // index is captured by value, so each option's handlers keep their own index after the loop
    // variable changes.
    platform::on(option, &Label::mouseMoved, this, [this, index] { modMouseMove::OptionsMouseOver(*this, index); });
    platform::on(option, &Label::clicked, this, [this, index] {
        switch (index) {
        case 0:
            platform::forms::unload(this);
            break;
        case 1:
            startAutomatically();
            break;
        case 2:
            stopStartingAutomatically();
            break;
        }
    });
}

void FrmAutoStart::buildNotices() {
    for (int i = 0; i < 3; ++i) {
        auto* notice = make<Label>("lblNotice", this, i);
        notice->setText(kNotices[i]);
        notice->setFontSpec("Arial", 9.75);
        notice->setAlignment(Qt::AlignCenter);
        notice->setBackColor(0x8CE8F5);
        notice->setBackStyle(1);
        moveTwips(notice, 1320, kNoticeTops[i], 4695, 255);
        // Hidden until a choice reports its outcome through showOnlyNotice.
        notice->hide();
    }
}

void FrmAutoStart::Load() {
    // Without its icon file the dialog keeps the desktop's own window icon.
    if (const QIcon icon = shared::programIcon(); !icon.isNull()) setWindowIcon(icon);
    modThemes::ApplyTheme();
}

bool FrmAutoStart::CreateShortcut(const QString& targetPath, const QString& workingDirectory, const QString& name,
                                  const QString& folder) {
    // An empty folder, the default argument, means the autostart folder.
    const QString where = folder.isEmpty() ? shell::autostart::folder() : folder;
    // QFileInfo resolves relative paths against the current directory, so the entry holds full
    // paths to the target, its working directory and the icon file.
    const shell::autostart::Entry entry{QString::fromLatin1(shell::autostart::kEntryName),
                                        QFileInfo(targetPath).absoluteFilePath(),
                                        QFileInfo(workingDirectory).absoluteFilePath(),
                                        QFileInfo(shared::programFile("animp.ico")).absoluteFilePath()};
    // Success shows no message; the caller shows the notice instead.
    if (shell::autostart::writeEntry(shell::autostart::entryPath(where, name), entry)) return true;
    platform::dialogs::msgBox(platform::kGeneralError);
    return false;
}

void FrmAutoStart::startAutomatically() {
    // The entry name serves both as the entry's own name and as its file name in the autostart
    // folder; the notice appears only when the write succeeded.
    if (CreateShortcut(shared::programFile("Almanor"), shared::programFolder(),
                       QString::fromLatin1(shell::autostart::kEntryName)))
        showOnlyNotice(0);
}

void FrmAutoStart::stopStartingAutomatically() {
    const QString path = shell::autostart::entryPath(shell::autostart::folder(),
                                                     QString::fromLatin1(shell::autostart::kEntryName));
    // Missing is not treated as an error: it shows notice 2 in place of notice 1.
    switch (shell::autostart::removeEntry(path)) {
    case shell::autostart::Removal::Removed:
        showOnlyNotice(1);
        break;
    case shell::autostart::Removal::Missing:
        showOnlyNotice(2);
        break;
    case shell::autostart::Removal::Failed:
        // A failed removal leaves whatever notice was showing before.
        platform::dialogs::msgBox(platform::kGeneralError);
        break;
    }
}

void FrmAutoStart::showOnlyNotice(int index) {
    // An index outside 0 to 2 hides all three notices.
    for (int i = 0; i < 3; ++i) ctl<Label>("lblNotice", i)->setVisible(i == index);
}
