#include "modTextNotices.h"

#include "platform/controls.h"
#include "platform/database.h"
#include "platform/sound.h"
#include "shell/standins.h"
#include "shared/globals.h"
#include "shared/options.h"
#include "shared/program.h"
#include "shell/mdiAlmanor.h"

int gSoundIndex = 0;

namespace modTextNotices {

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
            platform::soundChannel().send(QStringLiteral("close mp3"));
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

void CheckReminders(bool onRequest) {
    try {
        platform::Database db(shared::databasePath());
        gToolTipsOff = shared::options::read(db, QStringLiteral("ToolTips")).toBool();
        // Which birthdays, anniversaries and events are due is not worked out
        // yet: nothing is ever due. On request the notice window says so.
        if (onRequest) frmTextNotice().ShowModal();
    } catch (...) {
    }
}

}  // namespace modTextNotices
