/*
 * Builds the set-up page's captions from a kind's stored settings: the status sentence for a mode
 * and day count, the sentence for a kind switched off, the mode and count to show, and the
 * sentence for how reminders are given. Nouns come from kNouns, indexed in the order of Kind.
 */
#include "noticeCaptions.h"

namespace reminders {

namespace {

struct Nouns {
    const char* one;   // "a birthday"
    const char* all;   // "birthdays"
    const char* off;
};

const Nouns kNouns[3] = {
    {"a birthday", "birthdays", "No birthday notifications"},
    {"an anniversary", "anniversaries", "No anniversary notifications"},
    {"a calendar event", "calendar events", "No calendar notifications"},
};

}  // namespace

// A count of 0 reads the same in both modes. Example: birthday, Repeated, 7 gives "Reminder for
// all birthdays occurring over the next 7 days."
QString statusText(Kind kind, Mode mode, int n) {
    const Nouns& w = kNouns[int(kind)];
    const QString one = QString::fromLatin1(w.one);
    if (n == 0) return QStringLiteral("Reminder on the day of ") + one + '.';
    if (mode == Mode::OneDay) {
        if (n == 1) return QStringLiteral("Reminder 1 day before ") + one + '.';
        return QStringLiteral("Reminder %1 days before ").arg(n) + one + '.';
    }
    if (n == 1) return QStringLiteral("Reminder on the day of, and the day before, ") + one + '.';
    return QStringLiteral("Reminder for all %1 occurring over the next %2 days.").arg(QLatin1String(w.all)).arg(n);
}

QString offText(Kind kind) { return QString::fromLatin1(kNouns[int(kind)].off); }

QString storedStatus(Kind kind, const KindSettings& s) {
    // A set flag alone is not enough: without a day count the kind reads as off. once is tested
    // before many here.
    if (isTrue(s.once) && s.length) return statusText(kind, Mode::OneDay, *s.length);
    if (isTrue(s.many) && s.length) return statusText(kind, Mode::Repeated, *s.length);
    return offText(kind);
}

std::optional<Mode> shownMode(const KindSettings& s) {
    if (isTrue(s.many)) return Mode::Repeated;
    if (isTrue(s.once)) return Mode::OneDay;
    return std::nullopt;
}

QString shownDayCount(const KindSettings& s) {
    // Empty unless a mode is set and a day count is stored.
    return shownMode(s) && s.length ? QString::number(*s.length) : QString();
}

std::optional<QString> methodText(bool byText, bool byAudio) {
    // Neither way chosen gives no sentence at all, rather than an empty one.
    if (byText && byAudio) return QStringLiteral("Text and audio notification.");
    if (byText) return QStringLiteral("Text notification.");
    if (byAudio) return QStringLiteral("Audio notification.");
    return std::nullopt;
}

}  // namespace reminders
