#pragma once
// What every printout test reads: the message of a finished print and the
// height of a printed line in the lists' font.

#include "platform/print/printer.h"

#include <QFontMetricsF>
#include <QString>

inline const QString kCompleted = QStringLiteral("Printing completed");

// The line height of Arial at this size, as the printer advances by it.
inline double lineHeight(double points, bool bold = false) {
    return QFontMetricsF(platform::PrintFont{"arial", points, bold}.qfont()).lineSpacing();
}
