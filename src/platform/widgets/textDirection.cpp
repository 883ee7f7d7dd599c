/*
 * Wraps stored texts in Unicode isolates only where they hold a right-to-left or
 * direction-changing character, puts a left-to-right mark before composed lines that do, and sets
 * a text box's default direction to left to right. The text functions share one test,
 * turnsItsLine.
 */
#include "platform/widgets/textDirection.h"

#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QVariant>
#include <algorithm>
#include <iterator>

namespace platform {

namespace {

// Each of these marks is a single UTF-16 unit, so it joins a QString as one QChar.
constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopDirectionalIsolate(0x2069);
constexpr QChar kLeftToRightMark(0x200E);

// Letters written right to left, Arabic digits, and the marks that change
// the direction of what follows them.
constexpr QChar::Direction kTurning[] = {QChar::DirR,   QChar::DirAL,  QChar::DirAN,  QChar::DirRLE,
                                         QChar::DirRLO, QChar::DirLRE, QChar::DirLRO, QChar::DirPDF,
                                         QChar::DirRLI, QChar::DirLRI, QChar::DirFSI, QChar::DirPDI};

bool turnsItsLine(const QString& text) {
    // Going through UCS-4 classifies a right-to-left letter outside the Basic Multilingual Plane
    // as one code point, not as two surrogates of no direction.
    const QList<uint> characters = text.toUcs4();
    return std::any_of(characters.begin(), characters.end(), [](uint c) {
        return std::find(std::begin(kTurning), std::end(kTurning), QChar::direction(char32_t(c))) != std::end(kTurning);
    });
}

}  // namespace

QString isolated(const QString& text) {
    if (!turnsItsLine(text)) return text;
    return kFirstStrongIsolate + text + kPopDirectionalIsolate;
}

QString isolated(const QVariant& field) { return field.isNull() ? QString() : isolated(field.toString()); }

QString leftToRightLine(const QString& line) { return turnsItsLine(line) ? kLeftToRightMark + line : line; }

void showComposedLines(QTextEdit* box) {
    // Copying the default option and changing only its direction keeps the wrapping and other
    // settings already on the document.
    QTextOption option = box->document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    box->document()->setDefaultTextOption(option);
}

}  // namespace platform
