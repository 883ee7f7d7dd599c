#include "platform/widgets/notesBox.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

namespace platform {

bool holdsUnbreakableRun(const QString& text, int longest) {
    if (text.size() <= longest) return false;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype last = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        qsizetype end = at;  // the blanks a line ends with take no room
        while (end > last && text[end - 1].isSpace()) --end;
        if (end - last > longest) return true;
        last = at;
    }
    return false;
}

NotesBox::NotesBox(QWidget* parent) : QPlainTextEdit(parent) {
    connect(document(), &QTextDocument::contentsChange, this, &NotesBox::followChange);
}

// A text set whole is looked at whole, and may go back to word wrapping; an
// edit looks only at the lines it touched, so a key costs no more than the
// layout of its line.
void NotesBox::followChange(int position, int /*removed*/, int added) {
    const bool whole = position == 0 && added >= document()->characterCount() - 1;
    if (!whole && wordWrapMode() == QTextOption::WrapAnywhere) return;
    const QTextBlock first = document()->findBlock(position);
    const QTextBlock last = whole ? document()->lastBlock() : document()->findBlock(position + added);
    bool unbreakable = false;
    for (QTextBlock block = first; block.isValid() && !unbreakable; block = block.next()) {
        unbreakable = holdsUnbreakableRun(block.text());
        if (block == last) break;
    }
    const QTextOption::WrapMode mode = unbreakable ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (mode != wordWrapMode() && (whole || unbreakable)) setWordWrapMode(mode);
}

}  // namespace platform
