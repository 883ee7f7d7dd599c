#include "platform/widgets/notesBox.h"

#include <QKeyEvent>
#include <QKeySequence>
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
#include <vector>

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

// The direction a plain text box gives a line: that of its first letter
// written one way or the other.
Qt::LayoutDirection lineDirection(QTextBlock block) {
    while (goesOn(block)) block = block.previous();
    for (; block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text[i].unicode();
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                ++i;
            }
            switch (QChar::direction(c)) {
            case QChar::DirL: return Qt::LeftToRight;
            case QChar::DirR:
            case QChar::DirAL: return Qt::RightToLeft;
            default: break;
            }
        }
        if (!goesOn(block.next())) break;
    }
    return Qt::LeftToRight;
}

// Lays a block that goes on the line before it out in the direction of the
// whole line, as a plain text box lays out the one line: by itself it would
// take the direction of its own first letter.
class LineLayout : public QPlainTextDocumentLayout {
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;
    QRectF blockBoundingRect(const QTextBlock& block) const override {
        const QRectF bounds = QPlainTextDocumentLayout::blockBoundingRect(block);
        QTextLayout* layout = block.layout();
        if (!goesOn(block) || layout->lineCount() == 0) return bounds;
        QTextOption option = layout->textOption();
        const Qt::LayoutDirection direction = lineDirection(block);
        const Qt::LayoutDirection own = option.textDirection() != Qt::LayoutDirectionAuto ? option.textDirection()
                                        : block.text().isRightToLeft()                      ? Qt::RightToLeft
                                                                                            : Qt::LeftToRight;
        if (own == direction) return bounds;
        // The same lines again, in the line's direction.
        std::vector<std::pair<qreal, QPointF>> lines;
        for (int i = 0; i < layout->lineCount(); ++i) lines.emplace_back(layout->lineAt(i).width(), layout->lineAt(i).position());
        option.setTextDirection(direction);
        layout->setTextOption(option);
        layout->beginLayout();
        for (const auto& [width, position] : lines) {
            QTextLine line = layout->createLine();
            if (!line.isValid()) break;
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            line.setPosition(position);
        }
        layout->endLayout();
        return bounds;
    }
};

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
    auto* lines = new QTextDocument(this);
    lines->setDocumentLayout(new LineLayout(lines));
    setDocument(lines);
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

int NotesBox::notePosition(int position) const {
    int breaks = 0;
    for (QTextBlock block = document()->firstBlock().next(); block.isValid() && block.position() <= position;
         block = block.next())
        breaks += goesOn(block);
    return position - breaks;
}

int NotesBox::documentPosition(int notePosition) const {
    int breaks = 0;
    for (QTextBlock block = document()->firstBlock().next(); block.isValid(); block = block.next()) {
        if (block.position() - breaks - goesOn(block) > notePosition) break;
        breaks += goesOn(block);
    }
    return notePosition + breaks;
}

namespace {

// A document layout that lays nothing out, for a document whose blocks are
// laid out by hand, or not at all where only their characters are read; it
// gives them the paint device the box's text is measured for.
class Unlaid : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

// What a key does to the cursor or the text in a plain text box.
struct KeyAction {
    enum Kind { None, Move, Erase } kind = None;
    QTextCursor::MoveOperation op = QTextCursor::NoMove;
    QTextCursor::MoveMode mode = QTextCursor::MoveAnchor;
};

// The keys as QPlainTextEdit reads them, in its order; the moves to the
// start or end of the note and the keys that act on a selection are left to
// it, as they are the same in one line or in blocks.
KeyAction actionOf(QKeyEvent* event, bool hasSelection) {
    using K = QKeySequence;
    constexpr auto move = QTextCursor::MoveAnchor;
    constexpr auto keep = QTextCursor::KeepAnchor;
    static const struct {
        K::StandardKey key;
        QTextCursor::MoveOperation op;
        QTextCursor::MoveMode mode;
    } moves[] = {
        {K::MoveToNextChar, QTextCursor::Right, move},
        {K::MoveToPreviousChar, QTextCursor::Left, move},
        {K::SelectNextChar, QTextCursor::Right, keep},
        {K::SelectPreviousChar, QTextCursor::Left, keep},
        {K::SelectNextWord, QTextCursor::WordRight, keep},
        {K::SelectPreviousWord, QTextCursor::WordLeft, keep},
        {K::SelectStartOfLine, QTextCursor::StartOfLine, keep},
        {K::SelectEndOfLine, QTextCursor::EndOfLine, keep},
        {K::SelectStartOfBlock, QTextCursor::StartOfBlock, keep},
        {K::SelectEndOfBlock, QTextCursor::EndOfBlock, keep},
        {K::SelectStartOfDocument, QTextCursor::NoMove, keep},
        {K::SelectEndOfDocument, QTextCursor::NoMove, keep},
        {K::SelectPreviousLine, QTextCursor::Up, keep},
        {K::SelectNextLine, QTextCursor::Down, keep},
        {K::MoveToNextWord, QTextCursor::WordRight, move},
        {K::MoveToPreviousWord, QTextCursor::WordLeft, move},
        {K::MoveToEndOfBlock, QTextCursor::EndOfBlock, move},
        {K::MoveToStartOfBlock, QTextCursor::StartOfBlock, move},
        {K::MoveToNextLine, QTextCursor::Down, move},
        {K::MoveToPreviousLine, QTextCursor::Up, move},
        {K::MoveToStartOfLine, QTextCursor::StartOfLine, move},
        {K::MoveToEndOfLine, QTextCursor::EndOfLine, move},
    };
    for (const auto& m : moves)
        if (event->matches(m.key)) return {m.op == QTextCursor::NoMove ? KeyAction::None : KeyAction::Move, m.op, m.mode};
    if (hasSelection) return {};
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier))
        return {KeyAction::Erase, QTextCursor::PreviousCharacter};
    if (event->matches(K::Cut)) return {};
    if (event->matches(K::Delete)) return {KeyAction::Erase, QTextCursor::NextCharacter};
    if (event->matches(K::Backspace)) return {KeyAction::Erase, QTextCursor::PreviousCharacter};
    if (event->matches(K::DeleteEndOfWord)) return {KeyAction::Erase, QTextCursor::NextWord};
    if (event->matches(K::DeleteStartOfWord)) return {KeyAction::Erase, QTextCursor::PreviousWord};
    return {};
}

// The shown lines of one line of the note around the cursor, held in one
// block or more: from the start of one shown line to the end of another.
struct Stretch {
    const QTextDocument* document;
    int start, end;

    // A block's shown lines, laid out where they were not.
    static const QTextLayout* lines(const QTextBlock& block) {
        block.document()->documentLayout()->blockBoundingRect(block);
        return block.layout();
    }
    // Where the shown line that holds the position starts and ends.
    int lineStart(int position) const {
        const QTextBlock block = document->findBlock(position);
        const QTextLayout* layout = lines(block);
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        return block.position() + (line.isValid() ? line.textStart() : 0);
    }
    int lineEnd(int position) const {
        const QTextBlock block = document->findBlock(position);
        const QTextLayout* layout = lines(block);
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        if (!line.isValid() || line.lineNumber() + 1 >= layout->lineCount()) return block.position() + block.length() - 1;
        return block.position() + layout->lineAt(line.lineNumber() + 1).textStart();
    }
    bool startsLine() const {
        const QTextBlock block = document->findBlock(start);
        return start == block.position() && !goesOn(block);
    }
    bool endsLine() const {
        const QTextBlock block = document->findBlock(end);
        return end == block.position() + block.length() - 1 && !goesOn(block.next());
    }
    // Takes in shown lines before (or after) with at least as many characters
    // as it holds.
    void growBack() {
        const int target = start - std::max(1, end - start);
        while (start > target && !startsLine()) {
            // Whole blocks where they fit, which need not be laid out.
            const QTextBlock block = document->findBlock(start);
            const int whole = start > block.position() ? block.position() : block.previous().position();
            start = whole >= target ? whole : lineStart(start - 1);
        }
    }
    void growOn() {
        const int target = end + std::max(1, end - start);
        while (end < target && !endsLine()) {
            const QTextBlock block = document->findBlock(end);
            const int blockEnd = block.position() + block.length() - 1;
            const QTextBlock next = block.next();
            const int whole = end < blockEnd ? blockEnd : next.position() + next.length() - 1;
            end = whole <= target ? whole : lineEnd(end == blockEnd ? end + 1 : end);
        }
    }
    // The position in the joined text of a position of the document in it.
    int joined(int position) const {
        int breaks = 0;
        for (QTextBlock b = document->findBlock(start).next(); b.isValid() && b.position() <= position; b = b.next())
            ++breaks;
        return position - start - breaks;
    }
    // The position of the document of one in the joined text: where two blocks
    // meet, the start of the later one (or the end of the earlier, for the end
    // of a stretch of text).
    int at(int joinedPosition, bool endOfText = false) const {
        int joinedStart = 0;
        for (QTextBlock b = document->findBlock(start);; b = b.next()) {
            const int from = std::max(start, b.position());
            const int to = std::min(end, b.position() + b.length() - 1);
            const bool later = !endOfText && joinedPosition == joinedStart + to - from && to < end;
            if (joinedPosition <= joinedStart + to - from && !later) return from + joinedPosition - joinedStart;
            joinedStart += to - from;
        }
    }
};

}  // namespace

bool NotesBox::keyInLongLine(QKeyEvent* event) {
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    if (!goesOn(block) && !goesOn(block.next())) return false;
    const KeyAction action = actionOf(event, cursor.hasSelection());
    if (action.kind == KeyAction::None) return false;
    if (action.kind == KeyAction::Move && !(textInteractionFlags() & Qt::TextSelectableByKeyboard)) return false;
    if (action.kind == KeyAction::Erase && isReadOnly()) return false;
    // A character erased inside a block is the same character as in the line.
    if (action.kind == KeyAction::Erase && action.op == QTextCursor::PreviousCharacter && !cursor.atBlockStart())
        return false;
    if (action.kind == KeyAction::Erase && action.op == QTextCursor::NextCharacter && !cursor.atBlockEnd())
        return false;

    // Where the first block of two ends, the cursor is where the second starts.
    const bool atBreak = cursor.atBlockEnd() && goesOn(block.next());
    const bool upDown = action.op == QTextCursor::Up || action.op == QTextCursor::Down;
    const int revision = document()->revision();
    const bool keptX = upDown && !atBreak && m_upDown.position == cursor.position() && m_upDown.revision == revision &&
                       m_upDown.x == cursor.verticalMovementX();
    // The width the box gives its lines, and where it puts them.
    document()->documentLayout()->blockBoundingRect(block);  // lays it out where it was not
    const QTextLine shown = block.layout()->lineCount() > 0 ? block.layout()->lineAt(0) : QTextLine();
    const qreal width = shown.isValid() ? shown.width() : 0;
    const qreal margin = shown.isValid() ? shown.x() : document()->documentMargin();

    // A thousand characters or so either side: Qt shapes a paragraph in
    // pieces of at most 4,096 characters, and would measure a word where a
    // piece of a longer stretch ends otherwise than the box does.
    const int reach = kLongestBlock / 4;
    Stretch stretch{document(), 0, 0};
    stretch.start = stretch.lineStart(cursor.position());
    stretch.end = stretch.lineEnd(cursor.position());
    while (cursor.position() - stretch.start < reach && !stretch.startsLine()) stretch.growBack();
    while (stretch.end - cursor.position() < reach && !stretch.endsLine()) stretch.growOn();
    for (;;) {
        // The stretch's shown lines joined, in the direction of the whole line.
        const Qt::LayoutDirection direction = stretch.startsLine() ? Qt::LayoutDirectionAuto : lineDirection(block);
        const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6")
                                .arg(stretch.start)
                                .arg(stretch.end)
                                .arg(revision)
                                .arg(width)
                                .arg(int(direction))
                                .arg(document()->defaultFont().toString());
        if (!m_joined || m_joinedKey != key || action.kind == KeyAction::Erase) {
            // Its one block is laid out here, at the box's width, and only for
            // the keys that go by shown lines; the others read its characters.
            m_joined = std::make_unique<QTextDocument>();
            m_joined->setDocumentLayout(new Unlaid(m_joined.get()));
            m_joined->documentLayout()->setPaintDevice(document()->documentLayout()->paintDevice());
            m_joined->setUndoRedoEnabled(false);
            m_joined->setDefaultFont(document()->defaultFont());
            m_joined->setDocumentMargin(document()->documentMargin());
            m_joined->setDefaultCursorMoveStyle(document()->defaultCursorMoveStyle());
            QTextOption option = document()->defaultTextOption();
            option.setTextDirection(direction);
            m_joined->setDefaultTextOption(option);
            m_joined->setPlainText(noteText(*document(), stretch.start, stretch.end));
            m_joined->firstBlock().layout()->setTextOption(option);
            m_joinedKey = key;
        }
        const bool byLines = upDown || action.op == QTextCursor::StartOfLine || action.op == QTextCursor::EndOfLine;
        if (QTextLayout* lines = m_joined->firstBlock().layout(); byLines && lines->lineCount() == 0) {
            // Laid out as the box lays out a block, at its width.
            lines->beginLayout();
            qreal height = 0;
            for (QTextLine line = lines->createLine(); line.isValid(); line = lines->createLine()) {
                line.setLeadingIncluded(true);
                line.setLineWidth(width > 0 ? width : qreal(INT_MAX));
                line.setPosition(QPointF(margin, height));
                height += line.height();
            }
            lines->endLayout();
        }
        const int length = m_joined->characterCount() - 1;
        const int from = stretch.joined(cursor.position());
        QTextCursor joined(m_joined.get());
        joined.setPosition(from);
        if (keptX) joined.setVerticalMovementX(m_upDown.x);
        // Which way the key goes along the text: Left and Right go the way
        // the line is written.
        const bool rightToLeft = m_joined->firstBlock().textDirection() == Qt::RightToLeft;
        bool back = false;
        switch (action.op) {
        case QTextCursor::Left:
        case QTextCursor::WordLeft: back = !rightToLeft; break;
        case QTextCursor::Right:
        case QTextCursor::WordRight: back = rightToLeft; break;
        case QTextCursor::Up:
        case QTextCursor::StartOfLine:
        case QTextCursor::StartOfBlock:
        case QTextCursor::PreviousCharacter:
        case QTextCursor::PreviousWord: back = true; break;
        default: break;
        }
        bool edge = false;
        if (upDown) {
            const QTextLayout* lines = m_joined->firstBlock().layout();
            const int line = lines->lineForTextPosition(from).lineNumber();
            edge = action.op == QTextCursor::Up ? line <= 0 : line >= lines->lineCount() - 1;
        }
        if (action.kind == KeyAction::Move) {
            joined.setVisualNavigation(true);
            joined.movePosition(action.op);
        } else {
            switch (action.op) {
            case QTextCursor::PreviousCharacter: joined.deletePreviousChar(); break;
            case QTextCursor::NextCharacter: joined.deleteChar(); break;
            default:
                joined.movePosition(action.op, QTextCursor::KeepAnchor);
                joined.removeSelectedText();
            }
        }
        const int removed = length - (m_joined->characterCount() - 1);
        // The end of what was erased, or where the cursor went, at the end of
        // the stretch the key went to.
        edge = edge || (back ? joined.position() == 0 : joined.position() + removed == length);
        // A key that meets the end of the stretch is given again in a longer
        // one; one that would leave the line is the box's own.
        if (edge && !(back ? stretch.startsLine() : stretch.endsLine())) {
            back ? stretch.growBack() : stretch.growOn();
            continue;
        }
        if (edge && joined.position() == from && removed == 0) return false;  // into the line before or after

        if (action.kind == KeyAction::Move) {
            const int x = joined.verticalMovementX();
            cursor.setPosition(stretch.at(joined.position()), action.mode);
            if (upDown) cursor.setVerticalMovementX(x);
            m_upDown = {upDown ? cursor.position() : -1, revision, x};
        } else if (removed > 0) {
            const int start = stretch.at(joined.position());
            cursor.setPosition(start);
            cursor.setPosition(stretch.at(joined.position() + removed, true), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        setTextCursor(cursor);
        return true;
    }
}

// A new line typed in a block that goes on the line before is a line of its
// own.
void NotesBox::keyPressEvent(QKeyEvent* event) {
    if (keyInLongLine(event)) {
        event->accept();
        return;
    }
    QTextCursor cursor = textCursor();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !isReadOnly() && goesOn(cursor.block())) {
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
