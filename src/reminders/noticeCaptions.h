#pragma once
// The captions of the reminder set-up page: what a kind's settings are, and
// how due reminders are given.

#include "reminderSettings.h"

#include <QString>
#include <optional>

namespace reminders {

enum class Mode { OneDay = 0, Repeated = 1 };

// "Reminder 7 days before a birthday.", "Reminder on the day of an anniversary."...
QString statusText(Kind kind, Mode mode, int dayCount);
// "No birthday notifications", "No anniversary notifications", "No calendar notifications".
QString offText(Kind kind);
// The status of a stored kind: its one-day flag first, then its repeated
// flag, each only with a day count; otherwise the off text. The activity
// flag plays no part.
QString storedStatus(Kind kind, const KindSettings& s);
// The mode option a stored kind shows: repeated when its repeated flag is
// set, else one day only when that flag is; nothing when neither is.
std::optional<Mode> shownMode(const KindSettings& s);
// The day count a stored kind's combo shows: its count when it has a mode,
// otherwise nothing.
QString shownDayCount(const KindSettings& s);
// "Text notification.", "Audio notification.", "Text and audio notification.";
// nothing when neither box is ticked.
std::optional<QString> methodText(bool byText, bool byAudio);

}  // namespace reminders
