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

// Character advances of one font, each measured once; and, as the texts go
// by, the first row of each script beside Latin, whose letters another font
// may give, taller than the list's own.
class Advances {
public:
    explicit Advances(const QFont& font) : m_metrics(font), m_latin(0x800, -1) { m_ascii.fill(-1); }
    // The sum of the characters' advances; -1 when the text holds a
    // character made of two code units, which only a whole measure gets right.
    int of(QByteArrayView utf8, int row) {
        int sum = 0;
        for (char byte : utf8) {
            if (byte & 0x80) return of(QString::fromUtf8(utf8), row);
            int& known = m_ascii[std::size_t(byte)];
            if (known < 0) [[unlikely]]
                known = advance(QLatin1Char(byte));
            sum += known;
        }
        return sum;
    }
    int of(const QString& text, int row) {
        noteScripts(text, row);
        int sum = 0;
        for (QChar c : text) {
            if (c.isSurrogate()) return -1;
            sum += advance(c);
        }
        return sum;
    }
    const std::vector<int>& rowsOfOtherScripts() const { return m_rowsOfOtherScripts; }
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

    void noteScripts(const QString& text, int row) {
        for (QChar c : text) {
            if (c.unicode() < 0x300) continue;  // Latin and the signs every font has
            const QChar::Script script = c.script();
            if (script == QChar::Script_Latin || script == QChar::Script_Common || m_scriptsSeen.contains(script))
                continue;
            m_scriptsSeen.insert(script);
            m_rowsOfOtherScripts.push_back(row);
        }
    }

    QFontMetrics m_metrics;
    std::array<int, 0x80> m_ascii;  // the advances of plain ASCII, read without a lookup
    std::vector<int> m_latin;
    QHash<char16_t, int> m_other;
    QSet<QChar::Script> m_scriptsSeen;
    std::vector<int> m_rowsOfOtherScripts;
};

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

RowTexts measureRowTexts(const QFont& font, const KeyedRowsModel& rows) {
    Advances advances(font);
    // Kerning makes a text a little narrower or wider than its characters
    // added up: the texts whose sums are the widest are measured whole.
    struct Estimate {
        int width;
        int row;
    };
    std::array<Estimate, 8> widestSums{};  // the widest so far, in no order
    std::size_t kept = 0;
    std::size_t narrowest = 0;  // of those kept, once all eight are
    const auto byWidth = [](const Estimate& a, const Estimate& b) { return a.width < b.width; };
    const int count = rows.rowCount();
    int widest = 0;
    for (int r = 0; r < count; ++r) {
        const int sum = advances.of(rows.utf8(r), r);
        if (sum < 0) {
            widest = std::max(widest, advances.exact(rows.text(r)));
        } else if (kept < widestSums.size()) {
            widestSums[kept++] = {sum, r};
            if (kept == widestSums.size())
                narrowest = std::size_t(std::min_element(widestSums.begin(), widestSums.end(), byWidth) - widestSums.begin());
        } else if (sum > widestSums[narrowest].width) {
            widestSums[narrowest] = {sum, r};
            narrowest = std::size_t(std::min_element(widestSums.begin(), widestSums.end(), byWidth) - widestSums.begin());
        }
    }
    for (std::size_t i = 0; i < kept; ++i)
        widest = std::max({widest, widestSums[i].width, advances.exact(rows.text(widestSums[i].row))});
    return {widest, advances.rowsOfOtherScripts()};
}

// ---------------------------------------------------------------- ListBox

ListBox::ListBox(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);  // one line each: thousands of rows lay out at once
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
    RowTexts measured = m_rows ? measureRowTexts(font(), *m_rows) : RowTexts{};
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
