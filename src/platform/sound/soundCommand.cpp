/*
 * Splits a sound channel command into its verb, clip name and, for open, its file, and compares
 * clip names without regard to case.
 */
#include "platform/sound/soundCommand.h"

#include <QRegularExpression>

namespace platform {

SoundCommand parseSoundCommand(const QString& command) {
    SoundCommand c;
    const QString s = command.trimmed();
    c.verb = s.section(' ', 0, 0).toLower();
    if (c.verb == "open") {
        // A quoted file may hold spaces, an unquoted one is a single word, and any words between
        // the file and alias are skipped.
        static const QRegularExpression re(QStringLiteral("^open\\s+(\"([^\"]*)\"|(\\S+))(.*)\\balias\\s+(\\S+)\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(s);
        if (m.hasMatch()) {
            c.file = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
            c.alias = m.captured(5);
        }
    } else {
        // Other verbs take the second word: "status x mode" names x.
        c.alias = s.section(' ', 1, 1);
    }
    return c;
}

bool sameSoundAlias(const QString& held, const QString& named) {
    // An empty held name matches nothing, so a channel holding no clip acts on no command.
    return !held.isEmpty() && held.compare(named, Qt::CaseInsensitive) == 0;
}

}  // namespace platform
