#include "platform/widgets/notesBox.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <utility>
#include <QMimeData>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QAbstractTextDocumentLayout>
#include <algorithm>

namespace platform {

namespace {

// The mark of a block that goes on the line of the block before it.
constexpr int kGoesOn = QTextFormat::UserProperty + 43;

bool goesOn(const QTextBlock& block) { return block.isValid() && block.blockFormat().boolProperty(kGoesOn); }

// The text from one position of the document to another, with a line break
// between two blocks only where the second does not go on the first's line.
QString noteText(const QTextDocument& document, int from, int to) {
    QString text;
    text.reserve(to - from);
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        if (block.position() > from && !goesOn(block)) text += QLatin1Char('\n');
        const int start = std::max(from, block.position());
        const int end = std::min(to, block.position() + block.length() - 1);
        if (end > start) text += block.text().mid(start - block.position(), end - start);
    }
    return text;
}

}  // namespace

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

QString NotesBox::text() const { return noteText(*document(), 0, document()->characterCount() - 1); }

namespace {

// The wrap mode a change leaves a box in: a text set whole is looked at
// whole, and may go back to word wrapping; an edit looks only at the lines it
// touched, so a key costs no more than the layout of its line. Also says
// whether the change left a block longer than kLongestBlock.
QTextOption::WrapMode wrapModeAfter(const QTextDocument& document, QTextOption::WrapMode mode, int position,
                                    int added, bool* tooLong = nullptr) {
    const bool whole = position == 0 && added >= document.characterCount() - 1;
    const bool anywhere = mode == QTextOption::WrapAnywhere;
    if (!whole && anywhere && !tooLong) return mode;
    const QTextBlock first = document.findBlock(position);
    const QTextBlock last = whole ? document.lastBlock() : document.findBlock(position + added);
    bool unbreakable = false;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (tooLong && block.length() - 1 > NotesBox::kLongestBlock) *tooLong = true;
        if (!unbreakable && (whole || !anywhere)) unbreakable = holdsUnbreakableRun(block.text());
        if (block == last || (unbreakable && !tooLong)) break;
    }
    if (unbreakable) return QTextOption::WrapAnywhere;
    return whole ? QTextOption::WrapAtWordBoundaryOrAnywhere : mode;
}

}  // namespace

void keepWrappingLinear(QTextEdit* box) {
    QObject::connect(box->document(), &QTextDocument::contentsChange, box, [box](int position, int, int added) {
        const QTextOption::WrapMode mode = wrapModeAfter(*box->document(), box->wordWrapMode(), position, added);
        if (mode != box->wordWrapMode()) box->setWordWrapMode(mode);
    });
}

// A block that the change left too long is cut once the change is done.
void NotesBox::followChange(int position, int /*removed*/, int added) {
    bool tooLong = false;
    const QTextOption::WrapMode mode = wrapModeAfter(*document(), wordWrapMode(), position, added, &tooLong);
    if (mode != wordWrapMode()) setWordWrapMode(mode);
    if (tooLong) queueCut(false);
}

void NotesBox::queueCut(bool anew) {
    m_cutAnew = m_cutAnew || anew;
    if (m_cutQueued) return;
    m_cutQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_cutQueued = false;
        const bool whole = std::exchange(m_cutAnew, false);
        cutLongBlocks(whole);
    });
}

// A block cut while the box was hidden, or at another width, was cut where
// no line begins now.
void NotesBox::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    if (event->oldSize().width() != event->size().width() && document()->blockCount() > 1) queueCut(true);
}

void NotesBox::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    if (document()->blockCount() > 1) queueCut(true);
}

// Cuts every block longer than kLongestBlock where one of its wrapped lines
// begins (every half of that length, where it is not laid out), in the one
// undo step of the change that made it: a note set whole keeps no undo step.
void NotesBox::cutLongBlocks(bool anew) {
    QTextDocument* doc = document();
    const bool keptNoStep = doc->availableUndoSteps() == 0;
    bool changed = false;
    if (anew) {
        // The blocks of each line joined again, from the last back, and laid
        // out again as one before they are cut.
        QTextCursor joining(doc);
        for (QTextBlock block = doc->lastBlock(); block.isValid();) {
            const QTextBlock before = block.previous();
            if (goesOn(block)) {
                if (!changed) keptNoStep ? joining.beginEditBlock() : joining.joinPreviousEditBlock();
                changed = true;
                joining.setPosition(block.position());
                joining.deletePreviousChar();
            }
            block = before;
        }
        if (changed) joining.endEditBlock();
    }
    QTextCursor cursor(doc);
    bool editing = false;
    const auto edit = [&] {
        if (editing) return;
        doc->availableUndoSteps() > 0 ? cursor.joinPreviousEditBlock() : cursor.beginEditBlock();
        editing = changed = true;
    };
    for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
        const int length = block.length() - 1;
        if (length <= kLongestBlock) continue;
        QList<int> cuts;  // in the block, from its start
        doc->documentLayout()->blockBoundingRect(block);  // lays it out where it was not
        const QTextLayout* layout = block.layout();
        if (layout && layout->lineCount() > 1) {
            int last = 0;
            for (int i = 1; i < layout->lineCount(); ++i) {
                const int start = layout->lineAt(i).textStart();
                if (start - last >= kLongestBlock / 2 && length - start > kLongestBlock / 4) cuts << (last = start);
            }
        } else {
            const QString text = block.text();
            for (int at = kLongestBlock / 2; length - at > kLongestBlock / 4; at += kLongestBlock / 2) {
                if (text[at].isLowSurrogate()) ++at;
                cuts << at;
            }
        }
        if (cuts.isEmpty()) continue;
        edit();
        QTextBlockFormat format = block.blockFormat();
        format.setProperty(kGoesOn, true);
        const int start = block.position();
        // From the last cut back, so that the earlier ones stay where they were.
        for (auto it = cuts.crbegin(); it != cuts.crend(); ++it) {
            cursor.setPosition(start + *it);
            cursor.insertBlock(format, cursor.charFormat());
        }
        block = doc->findBlock(start + length + int(cuts.size()));
    }
    if (editing) cursor.endEditBlock();
    if (changed && keptNoStep) doc->clearUndoRedoStacks();
}

// Where one block goes on the line of the one before, the break between them
// is no character: the keys act on the characters either side of it.
void NotesBox::keyPressEvent(QKeyEvent* event) {
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const bool atStart = cursor.positionInBlock() == 0 && goesOn(block);
    const bool atEnd = cursor.atBlockEnd() && goesOn(block.next());
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (!isReadOnly() && !cursor.hasSelection() && mods == Qt::NoModifier) {
        if (event->key() == Qt::Key_Backspace && atStart && block.previous().length() > 1) {
            cursor.movePosition(QTextCursor::PreviousCharacter);
            cursor.deletePreviousChar();
            setTextCursor(cursor);
            return;
        }
        if (event->key() == Qt::Key_Delete && atEnd && block.next().length() > 1) {
            cursor.movePosition(QTextCursor::NextCharacter);
            cursor.deleteChar();
            setTextCursor(cursor);
            return;
        }
    }
    if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) {
        const auto mode = mods == Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
        if ((event->key() == Qt::Key_Left && atStart) || (event->key() == Qt::Key_Right && atEnd)) {
            const auto step = event->key() == Qt::Key_Left ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter;
            cursor.movePosition(step, mode, 2);
            setTextCursor(cursor);
            return;
        }
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier &&
        !isReadOnly() && goesOn(block)) {
        // A new line is a line of its own, though typed in a block that goes
        // on the line before.
        QTextBlockFormat format = cursor.blockFormat();
        format.clearProperty(kGoesOn);
        cursor.insertBlock(format);
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QMimeData* NotesBox::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(noteText(*document(), cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

}  // namespace platform
