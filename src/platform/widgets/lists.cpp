#include "platform/widgets/lists.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

// ---------------------------------------------------------------- models

int KeyedRowsModel::rowOfKey(qint64 wanted) const {
    if (!m_rowOfKey) {
        m_rowOfKey.emplace();
        const int count = rowCount();
        m_rowOfKey->reserve(count);
        // From the last row up, so the first row of a key is the one kept.
        for (int r = count - 1; r >= 0; --r) m_rowOfKey->insert(key(r), r);
    }
    return m_rowOfKey->value(wanted, -1);
}

QVariant KeyedRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // An editable combo box reads its entries' texts as the edit role.
    if (role == Qt::DisplayRole || role == Qt::EditRole) return text(index.row());
    if (role == KeyRole) return key(index.row());
    return {};
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

void RowsModel::setRows(ListRows rows) {
    beginResetModel();
    m_rows = std::move(rows);
    forgetKeys();
    endResetModel();
}

RowsOfKind::RowsOfKind(const RowsModel& all, int kind, QObject* parent)
    : KeyedRowsModel(parent), m_all(all), m_kind(kind) {
    connect(&all, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&all, &QAbstractItemModel::modelReset, this, [this] {
        pick();
        endResetModel();
    });
    pick();
}

void RowsOfKind::pick() {
    m_rows.clear();
    forgetKeys();
    const ListRows& all = m_all.rows();
    std::size_t ofKind = 0;
    for (std::size_t r = 0; r < all.size(); ++r) ofKind += all.kind(r) == m_kind;
    m_rows.reserve(ofKind);
    for (std::size_t r = 0; r < all.size(); ++r)
        if (all.kind(r) == m_kind) m_rows.push_back(int(r));
}

int RowsOfKind::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

// ---------------------------------------------------------------- measuring

namespace {

// Character advances of one font, each measured once.
class Advances {
public:
    explicit Advances(const QFont& font) : m_metrics(font), m_latin(0x800, -1) { m_ascii.fill(-1); }
    // The sum of the characters' advances of a text in plain ASCII; -1 for
    // any other text.
    int ofAscii(QByteArrayView utf8) {
        int sum = 0;
        for (char byte : utf8) {
            if (byte & 0x80) return -1;
            int& known = m_ascii[std::size_t(byte)];
            if (known < 0) [[unlikely]]
                known = advance(QLatin1Char(byte));
            sum += known;
        }
        return sum;
    }
    // The same of any text; -1 when it holds a character made of two code
    // units, which only a whole measure gets right.
    int of(const QString& text) {
        int sum = 0;
        for (QChar c : text) {
            if (c.isSurrogate()) return -1;
            sum += advance(c);
        }
        return sum;
    }
    int exact(const QString& text) const { return m_metrics.horizontalAdvance(text); }

private:
    int advance(QChar c) {
        const char16_t u = c.unicode();
        if (u < m_latin.size()) {
            int& known = m_latin[u];
            if (known < 0) known = m_metrics.horizontalAdvance(c);
            return known;
        }
        auto found = m_other.find(u);
        if (found == m_other.end()) found = m_other.insert(u, m_metrics.horizontalAdvance(c));
        return *found;
    }

    QFontMetrics m_metrics;
    std::array<int, 0x80> m_ascii;  // the advances of plain ASCII, read without a lookup
    std::vector<int> m_latin;
    QHash<char16_t, int> m_other;
};

// The widest of some rows as they go by: kerning makes a text a little
// narrower or wider than its characters added up, so the texts whose sums
// are the widest are measured whole at the end. And the first row of each
// script beside Latin, whose letters another font may give, taller than the
// list's own.
class Widest {
public:
    // The next row (at `row` of all the rows): the sum of its advances, -1
    // where only its exact width, given, is right; its text where it is not
    // plain ASCII.
    void add(int sum, std::size_t row, const QString* text, int exact) {
        if (text) noteScripts(*text);
        ++m_count;
        if (sum < 0) {
            m_widest = std::max(m_widest, exact);
        } else if (m_kept < m_sums.size()) {
            m_sums[m_kept++] = {sum, row};
            if (m_kept == m_sums.size()) findNarrowest();
        } else if (sum > m_sums[m_narrowest].width) {
            m_sums[m_narrowest] = {sum, row};
            findNarrowest();
        }
    }
    RowTexts result(const ListRows& rows, const Advances& advances) const {
        int widest = widestOfSums();
        for (std::size_t i = 0; i < m_kept; ++i) widest = std::max(widest, advances.exact(rows.text(m_sums[i].row)));
        return {widest, m_rowsOfOtherScripts};
    }
    // The same, the texts whose sums are the widest left to measure whole.
    ListRows::Measure leftToMeasure(const QString& font, int kind) const {
        ListRows::Measure measure{font, kind, widestOfSums(), m_rowsOfOtherScripts, {}};
        for (std::size_t i = 0; i < m_kept; ++i) measure.rowsToMeasureWhole.push_back(m_sums[i].row);
        return measure;
    }

private:
    struct Estimate {
        int width;
        std::size_t row;
    };
    int widestOfSums() const {
        int widest = m_widest;
        for (std::size_t i = 0; i < m_kept; ++i) widest = std::max(widest, m_sums[i].width);
        return widest;
    }
    void findNarrowest() {
        const auto byWidth = [](const Estimate& a, const Estimate& b) { return a.width < b.width; };
        m_narrowest = std::size_t(std::min_element(m_sums.begin(), m_sums.end(), byWidth) - m_sums.begin());
    }
    void noteScripts(const QString& text) {
        for (QChar c : text) {
            if (c.unicode() < 0x300) continue;  // Latin and the signs every font has
            const QChar::Script script = c.script();
            if (script == QChar::Script_Latin || script == QChar::Script_Common || m_scriptsSeen.contains(script))
                continue;
            m_scriptsSeen.insert(script);
            m_rowsOfOtherScripts.push_back(m_count);
        }
    }

    std::array<Estimate, 8> m_sums{};  // the widest so far, in no order
    std::size_t m_kept = 0;
    std::size_t m_narrowest = 0;  // of those kept, once all eight are
    int m_widest = 0;             // of the texts measured whole
    int m_count = 0;              // rows added
    QSet<QChar::Script> m_scriptsSeen;
    std::vector<int> m_rowsOfOtherScripts;
};

// Measures all the rows (kind -1) and the rows of each of the kinds in one
// pass, in `advances`; nothing once a stop is asked.
std::optional<std::vector<Widest>> measureKinds(Advances& advances, const ListRows& rows,
                                                const std::vector<int>& kinds, const std::stop_token* stop) {
    std::vector<Widest> widest(kinds.size());
    Widest* all = nullptr;
    std::vector<Widest*> ofKind;  // by kind
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] < 0) {
            all = &widest[i];
            continue;
        }
        if (std::size_t(kinds[i]) >= ofKind.size()) ofKind.resize(std::size_t(kinds[i]) + 1);
        ofKind[std::size_t(kinds[i])] = &widest[i];
    }
    QString text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (stop && r % 4096 == 0 && stop->stop_requested()) return std::nullopt;
        const int kind = rows.kind(r);
        Widest* own = kind >= 0 && std::size_t(kind) < ofKind.size() ? ofKind[std::size_t(kind)] : nullptr;
        if (!all && !own) continue;
        const QByteArrayView utf8 = rows.utf8(r);
        int sum = advances.ofAscii(utf8);
        int exact = 0;
        const QString* other = nullptr;
        if (sum < 0) {
            text = QString::fromUtf8(utf8);
            other = &text;
            sum = advances.of(text);
            if (sum < 0) exact = advances.exact(text);
        }
        for (Widest* w : {all, own})
            if (w) w->add(sum, r, other, exact);
    }
    return widest;
}

}  // namespace

// The rows as the list lays them out and draws them: as wide as the widest
// text needs, and the row the keyboard stands on framed only once it is
// chosen (taking the focus puts the keyboard on the first row, which must
// not look chosen).
class ListRowDelegate : public QStyledItemDelegate {
public:
    ListRowDelegate(ListBox* list) : QStyledItemDelegate(list), m_list(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize hint = QStyledItemDelegate::sizeHint(option, index);
        const int textWidth = option.fontMetrics.horizontalAdvance(index.data().toString());
        hint.setWidth(std::max(hint.width(), hint.width() - textWidth + m_list->widestText()));
        hint.setHeight(std::max(hint.height(), tallestRow(option, index)));
        return hint;
    }
    // The rows or the font changed: the tallest row is measured again.
    void forgetTallestRow() { m_tallest = 0; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!(option->state & QStyle::State_Selected)) option->state &= ~QStyle::State_HasFocus;
    }

private:
    // The list's rows are all as high as its first (one size for all keeps
    // long lists fast): as high as the tallest of its first row and a row of
    // each other script the list holds, whatever script the first row is in.
    int tallestRow(const QStyleOptionViewItem& option, const QModelIndex& index) const {
        if (m_tallest > 0) return m_tallest;
        QStyleOptionViewItem sample = option;
        initStyleOption(&sample, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        m_tallest = style->sizeFromContents(QStyle::CT_ItemViewItem, &sample, QSize(), widget).height();
        for (int row : m_list->rowsOfOtherScripts()) {
            sample.text = m_list->List(row);
            m_tallest = std::max(m_tallest, style->sizeFromContents(QStyle::CT_ItemViewItem, &sample, QSize(), widget).height());
        }
        return m_tallest;
    }

    ListBox* m_list;
    mutable int m_tallest = 0;  // 0 until measured
};

RowTexts measureRowTexts(const QFont& font, const ListRows& rows, int kind) {
    Advances advances(font);
    return measureKinds(advances, rows, {kind}, nullptr)->front().result(rows, advances);
}

bool measureRowsBeside(const QList<QFont>& fonts, ListRows& rows, const std::stop_token& stop) {
    std::vector<int> kinds = {-1};
    std::vector<bool> seen;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int kind = rows.kind(r);
        if (kind < 0) continue;
        if (std::size_t(kind) >= seen.size()) seen.resize(std::size_t(kind) + 1);
        if (!seen[std::size_t(kind)]) kinds.push_back(kind);
        seen[std::size_t(kind)] = true;
    }
    std::vector<ListRows::Measure> measures;
    for (const QFont& font : fonts) {
        Advances advances(font);
        const std::optional<std::vector<Widest>> measured = measureKinds(advances, rows, kinds, &stop);
        if (!measured) return false;
        for (std::size_t i = 0; i < kinds.size(); ++i)
            measures.push_back((*measured)[i].leftToMeasure(font.key(), kinds[i]));
    }
    rows.setMeasures(std::move(measures));
    return true;
}

QFont fontForAnotherThread(const QFont& font) {
    // A setter that changes a value gives the copy a description of its own;
    // the font engines it then finds are those of the thread it measures on.
    QFont own(font);
    own.setKerning(!font.kerning());
    own.setKerning(font.kerning());
    return own;
}

RowTexts KeyedRowsModel::measure(const QFont& font) const {
    if (const ListRows::Measure* m = source().measure(font.key(), kind())) {
        int widest = m->widest;
        const QFontMetrics metrics(font);
        for (std::size_t row : m->rowsToMeasureWhole)
            widest = std::max(widest, metrics.horizontalAdvance(source().text(row)));
        return {widest, m->rowsOfOtherScripts};
    }
    return measureRowTexts(font, source(), kind());
}

// ---------------------------------------------------------------- ListBox

namespace {
// Rows laid out between two events: some 5 ms of the window's thread.
constexpr int kRowsLaidOutAtOnce = 50000;
}  // namespace

ListBox::ListBox(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);  // one line each: thousands of rows lay out at once
    // Hundreds of thousands are laid out a slice at a time between events,
    // and scrolled by the pixel: scrolling by the row sets the scroll bar up
    // from every row's place at each change of the list's size.
    setLayoutMode(QListView::Batched);
    setBatchSize(kRowsLaidOutAtOnce);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    m_delegate = new ListRowDelegate(this);
    setItemDelegate(m_delegate);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit rowClicked(index.row());
    });
    setModel(new RowsModel(this));
}

void ListBox::setModel(QAbstractItemModel* model) {
    QItemSelectionModel* before = selectionModel();
    m_rows = qobject_cast<KeyedRowsModel*>(model);
    measureRows();
    QListView::setModel(model);
    if (before && before != selectionModel()) before->deleteLater();
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit selectedRowChanged(ListIndex()); });
}

void ListBox::reset() {
    measureRows();
    QListView::reset();
    m_chosenRowToShow = false;
    scrollToTop();
    horizontalScrollBar()->setValue(0);
}

// Qt scrolls to the new current row only as far as the rows are laid out:
// a long list lays out the rest a slice at a time, and the row chosen is
// shown once it is there.
void ListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    if (!current.isValid() || ListIndex() != current.row()) return;
    m_chosenRowToShow = true;
    if (isVisible()) showChosenRow();
}

// Up or Down with no row chosen chooses the first row, whichever row the
// keyboard stands on unseen.
void ListBox::keyPressEvent(QKeyEvent* e) {
    const bool arrow = (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && e->modifiers() == Qt::NoModifier;
    if (arrow && ListIndex() < 0 && ListCount() > 0) {
        setListIndex(0);
        e->accept();
        return;
    }
    QListView::keyPressEvent(e);
}

QItemSelectionModel::SelectionFlags keepingTheChoice(QItemSelectionModel::SelectionFlags command,
                                                     const QModelIndex& index) {
    if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) return QItemSelectionModel::NoUpdate;
    if (!index.isValid() && (command & QItemSelectionModel::Clear)) return QItemSelectionModel::NoUpdate;
    return command;
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex& index, const QEvent* event) const {
    return keepingTheChoice(QListView::selectionCommand(index, event), index);
}

void ListBox::updateGeometries() {
    QListView::updateGeometries();
    // Qt sets the sideways scroll as if the vertical scroll bar took no room,
    // which leaves the end of the widest row out of reach.
    QScrollBar* sideways = horizontalScrollBar();
    const int reach = contentsSize().width() - viewport()->width();
    if (reach > sideways->maximum()) sideways->setMaximum(reach);
    if (m_chosenRowToShow && isVisible()) showChosenRow();
}

// Until the list is laid out it cannot scroll: each layout tries again until
// the chosen row is in view.
void ListBox::showChosenRow() {
    const int chosen = ListIndex();
    if (chosen < 0) {
        m_chosenRowToShow = false;
        return;
    }
    const QModelIndex index = model()->index(chosen, 0);
    scrollTo(index);
    const QRect row = visualRect(index);
    m_chosenRowToShow = row.top() < 0 || row.bottom() >= viewport()->height();
}

void ListBox::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) {
        measureRows();
        scheduleDelayedItemsLayout();
    }
    QListView::changeEvent(e);
}

void ListBox::measureRows() {
    RowTexts measured = m_rows ? m_rows->measure(font()) : RowTexts{};
    m_widest = measured.widest;
    m_rowsOfOtherScripts = std::move(measured.rowsOfOtherScripts);
    m_delegate->forgetTallestRow();
}

int ListBox::ListCount() const { return model() ? model()->rowCount() : 0; }

int ListBox::ListIndex() const {
    if (!selectionModel()) return -1;
    const QModelIndexList chosen = selectionModel()->selectedIndexes();
    return chosen.isEmpty() ? -1 : chosen.first().row();
}

void ListBox::setListIndex(int row) {
    if (row < 0 || row >= ListCount()) {
        clearSelection();
        return;
    }
    setCurrentIndex(model()->index(row, 0));
    m_chosenRowToShow = true;
    if (isVisible()) showChosenRow();
}

QString ListBox::List(int row) const { return model()->index(row, 0).data().toString(); }

qint64 ListBox::ItemData(int row) const { return model()->index(row, 0).data(KeyedRowsModel::KeyRole).toLongLong(); }

int ListBox::rowOfKey(qint64 key) const { return m_rows ? m_rows->rowOfKey(key) : -1; }

ListBox* useListBox(QComboBox* combo) {
    auto* list = new ListBox;
    combo->setView(list);
    // The drop-down turns its sideways scroll bar off.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return list;
}

}  // namespace platform
