#include "modTextNotices.h"

#include "dueReminders.h"
#include "frmTextNotice.h"
#include "platform/core/clock.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/form.h"
#include "platform/widgets/guard.h"
#include "platform/sound/sound.h"
#include "reminderSettings.h"
#include "shared/globals.h"
#include "shared/options.h"
#include "shared/program.h"
#include "shell/mdiAlmanor.h"

#include <QDir>
#include <QMdiArea>

int gSoundIndex = 0;

namespace modTextNotices {

bool gNoticeOnRequest = false;

QStringList& soundQueue() {
    static QStringList queue;
    return queue;
}

void PlayNextNotice() {
    // The queue never brings a closed main window back (a second copy that
    // refused to run, or the program ending): a new one would start afresh.
    if (!platform::forms::exists(MdiAlmanor::FormName)) return;
    try {
        auto& main = mdiAlmanor();
        if (gSoundIndex < 0 || gSoundIndex >= soundQueue().size()) {
            main.tmrTimer->setEnabled(false);
            platform::closeClip(QStringLiteral("mp3"));
            gSoundIndex = 0;
            return;
        }
        main.tmrTimer->setEnabled(true);
        platform::soundChannel().send(QStringLiteral("open \"%1\" alias mp3").arg(soundQueue().at(gSoundIndex)));
        platform::soundChannel().send(QStringLiteral("play mp3"));
        auto& notice = frmTextNotice();
        for (int i = 0; i < 3; ++i)
            if (auto* img = notice.ctl<platform::Image>("imgNote", i)) img->setVisible(i == gSoundIndex);
        ++gSoundIndex;
    } catch (...) {
    }
}

bool reminderClipOpen() { return !platform::soundChannel().send(QStringLiteral("status mp3 mode")).isEmpty(); }

QString clipPath(reminders::Kind kind) {
    if (!QDir(shared::programFile(QStringLiteral("notices"))).exists()) return {};
    return shared::programFile(reminders::clipFile(kind));
}

namespace {

using namespace reminders;

// A fresh list of clips, one per due kind, played from the first: whatever
// an earlier check left playing is closed. Without the notices folder the
// list stays empty and nothing plays.
void rebuildQueue(const std::array<bool, 3>& due) {
    platform::closeClip(QStringLiteral("mp3"));
    soundQueue().clear();
    gSoundIndex = 0;
    for (Kind kind : kKinds)
        if (const QString clip = clipPath(kind); due[size_t(kind)] && !clip.isEmpty()) soundQueue() << clip;
}

// The window first: the first clip of a run waits for the sound libraries,
// and the notice must not wait with it.
void playOnceDrawn(FrmTextNotice& notice) {
    notice.whenDrawn([] { PlayNextNotice(); });
}

// Without a notice, the main window comes first in its place; the start-up
// check runs while the main window is being made, before it shows.
void playOnceMainWindowDrawn() {
    if (QMdiArea* area = platform::forms::mdiArea()) platform::whenDrawn(area->window(), [] { PlayNextNotice(); });
}

void showOnRequest(FrmTextNotice& notice) {
    gNoticeOnRequest = true;
    notice.ctl<platform::Label>("lblOptions", 0)->setText("Close window");
    notice.ctl<platform::Label>("lblOptions", 1)->hide();
    notice.ctl<platform::Label>("lblOptions", 2)->hide();
}

// The main window, loaded (its stored state restored) if it was not yet;
// nullptr when it refused to come up.
MdiAlmanor* mainWindow() {
    mdiAlmanor();
    return platform::forms::ifLoaded<MdiAlmanor>();
}

// The notice window, with the tip of its first option for this check.
FrmTextNotice& loadNotice(bool onRequest) {
    FrmTextNotice& notice = frmTextNotice();
    notice.ctl<platform::Label>("lblOptions", 0)
        ->setToolTip(gToolTipsOff ? QString() : onRequest ? QStringLiteral("Close window") : QStringLiteral("Open Kinfolio"));
    return notice;
}

void check(bool onRequest) {
    // A notice still up from start-up gives way to the one asked for.
    if (onRequest)
        if (auto* shown = platform::forms::ifLoaded<FrmTextNotice>(); shown && shown->isShown())
            platform::forms::unload(shown);
    platform::Database db(shared::databasePath());
    // Before the notice window loads: its load step sets its tips by this.
    gToolTipsOff = isTrue(toFlag(shared::options::read(db, QStringLiteral("ToolTips"))));
    // The check asked for from the menu always has the notice window at hand,
    // shown or not; the start-up check loads it only where it uses it.
    if (onRequest) loadNotice(onRequest);
    const ReminderSettings settings = readSettings(db);
    const std::array<bool, 3> due = dueKinds(db, settings, platform::clock::today());
    const bool anyDue = due != std::array<bool, 3>{};
    const bool text = isTrue(settings.textMessage);
    const bool audio = isTrue(settings.audioMessage);

    if (!settings.active()) {
        if (!onRequest) return;
        FrmTextNotice& notice = loadNotice(onRequest);
        showOnRequest(notice);
        notice.showMessage("Reminders are not active. Go to the Reminders Set-up page to format reminders.");
        notice.ShowModal();
        return;
    }

    if (!anyDue) {
        if (!text && !audio) return;
        FrmTextNotice& notice = loadNotice(onRequest);
        notice.ctl<QListWidget>("lstNotices")->clear();
        notice.place();
        if (!onRequest) return;
        showOnRequest(notice);
        notice.showMessage("According to your reminder settings, you have no events coming up");
        notice.ShowModal();
        return;
    }

    rebuildQueue(due);
    const bool playsNow = audio && (onRequest || isTrue(settings.reminderOnStart));
    if (!text && !playsNow) return;
    FrmTextNotice& notice = loadNotice(onRequest);
    auto* list = notice.ctl<QListWidget>("lstNotices");
    list->clear();
    for (Kind kind : kKinds)
        if (due[size_t(kind)]) list->addItem(noticeRow(kind));

    if (!text) {
        if (onRequest)
            PlayNextNotice();
        else
            playOnceMainWindowDrawn();
        return;
    }
    notice.place();
    if (onRequest) {
        showOnRequest(notice);
        if (audio) playOnceDrawn(notice);
        notice.ShowModal();
        return;
    }
    if (!isTrue(settings.reminderOnStart)) return;
    MdiAlmanor* main = mainWindow();
    if (!main) return;
    main->setWindowStateVb(MdiAlmanor::Minimized);
    notice.ctl<platform::Label>("lblOptions", 0)->setText("View Kinfolio");
    notice.ctl<platform::Label>("lblOptions", 1)->show();
    notice.ctl<platform::Label>("lblOptions", 2)->show();
    if (audio) playOnceDrawn(notice);
    notice.showOnTop();
}

}  // namespace

// Asked for, a check that cannot read the events names the file's trouble;
// at the start, the start says it.
void CheckReminders(bool onRequest) {
    try {
        check(onRequest);
    } catch (...) {
        if (onRequest) platform::showFileFailure();
    }
}

}  // namespace modTextNotices
