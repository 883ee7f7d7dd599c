#pragma once
// Lists that can hold everyone: the rows are read once per filling into a
// model, each row carrying the key of the record behind it, and a view shows
// them without a widget item per row. The list box speaks as the pages do:
// ListCount, ListIndex, List and ItemData.

#include "platform/data/listRows.h"

#include <QAbstractListModel>
#include <QFont>
#include <QHash>
#include <QListView>
#include <QListWidget>
#include <QString>
#include <optional>
#include <stop_token>
#include <vector>

class QComboBox;

namespace platform {

class ListRowDelegate;

// How wide a list's rows are drawn: the pixel width of the widest text, and
// the first row of each script other than Latin the rows hold.
struct RowTexts {
    int widest = 0;
    std::vector<int> rowsOfOtherScripts;
};

// What a list's rows give a view: the text as the display role, the key as
// ItemData (the user role).
class KeyedRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    static constexpr int KeyRole = Qt::UserRole;

    qint64 key(int r) const { return source().key(sourceRow(r)); }
    QString text(int r) const { return source().text(sourceRow(r)); }
    QByteArrayView utf8(int r) const { return source().utf8(sourceRow(r)); }
    // The row whose key this is, -1 for none.
    int rowOfKey(qint64 key) const;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // How wide the rows are drawn in the font: as measured where they were
    // read, or else measured now.
    RowTexts measure(const QFont& font) const;

protected:
    // The rows shown are rows of these: all of them, or those of one kind.
    virtual const ListRows& source() const = 0;
    virtual std::size_t sourceRow(int r) const = 0;
    virtual int kind() const { return -1; }
    void forgetKeys() { m_rowOfKey.reset(); }

private:
    mutable std::optional<QHash<qint64, int>> m_rowOfKey;  // made when first asked
};

// Rows held in order, replaced whole at each filling.
class RowsModel : public KeyedRowsModel {
    Q_OBJECT
public:
    using KeyedRowsModel::KeyedRowsModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    const ListRows& rows() const { return m_rows; }
    void setRows(ListRows rows);

protected:
    const ListRows& source() const override { return m_rows; }
    std::size_t sourceRow(int r) const override { return std::size_t(r); }

private:
    ListRows m_rows;
};

// The rows of another model that are of one kind, in its order; it follows
// the other model's fillings.
class RowsOfKind : public KeyedRowsModel {
    Q_OBJECT
public:
    RowsOfKind(const RowsModel& all, int kind, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;

protected:
    const ListRows& source() const override { return m_all.rows(); }
    std::size_t sourceRow(int r) const override { return std::size_t(m_rows[std::size_t(r)]); }
    int kind() const override { return m_kind; }

private:
    void pick();
    const RowsModel& m_all;
    int m_kind;
    std::vector<int> m_rows;  // rows of m_all
};

// A list box over a model of keyed rows. One row at most is selected; a
// change of the selected row, by the user or from code, reports it at once.
// No row looks chosen until one is, and a chosen row stays chosen until
// another is (neither a Ctrl+click nor a press below the rows empties the
// list). A long row is shown whole:
// the list scrolls sideways as far as the widest row needs. A refilled list
// shows its first rows; a row chosen before the list is laid out that far (by
// keys typed while it was filled) is shown once it is.
class ListBox : public QListView {
    Q_OBJECT
public:
    // A list box over rows of its own (see rows()).
    explicit ListBox(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // The box's own rows; nullptr once it shows another model.
    RowsModel* rows() const { return qobject_cast<RowsModel*>(m_rows); }

    int ListCount() const;
    // The selected row, -1 for none. The current row is not the selection:
    // a list that takes the focus makes its first row current without
    // selecting it.
    int ListIndex() const;
    // Selects the row and shows it, at once or, while the list is not laid
    // out yet, once it is; -1 selects none.
    void setListIndex(int row);
    QString List(int row) const;
    qint64 ItemData(int row) const;
    int rowOfKey(qint64 key) const;
    // The pixel width of the widest row's text, as the sideways scroll uses it.
    int widestText() const { return m_widest; }
    // The first row of each script other than Latin that the rows hold.
    const std::vector<int>& rowsOfOtherScripts() const { return m_rowsOfOtherScripts; }

signals:
    // The selected row changed (-1: none is selected now).
    void selectedRowChanged(int row);
    // A row was clicked, whether or not it was selected already.
    void rowClicked(int row);

protected:
    void reset() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void updateGeometries() override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    void measureRows();
    void showChosenRow();
    KeyedRowsModel* m_rows = nullptr;
    int m_widest = 0;
    std::vector<int> m_rowsOfOtherScripts;
    bool m_chosenRowToShow = false;  // not yet in view, until the list is laid out
    ListRowDelegate* m_delegate = nullptr;
};

// What a click or key does to a list that holds one choice: it never leaves
// the list without one, neither by unchoosing the chosen row (a Ctrl+click,
// Ctrl+Space) nor by a press below the rows, where there is none to choose.
QItemSelectionModel::SelectionFlags keepingTheChoice(QItemSelectionModel::SelectionFlags command,
                                                     const QModelIndex& index);

// A short list of a page's own entries (widget items) that holds one choice
// as every list does.
class ChoiceList : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override {
        return keepingTheChoice(QListWidget::selectionCommand(index, event), index);
    }
};

// Makes a list box the combo box's drop-down list, so that its entries show
// whole as in every list, scrolling sideways.
ListBox* useListBox(QComboBox* combo);

// How wide the rows, or the rows of one kind (-1: all), are drawn in the
// font, measured cheaply: each text by the advances of its characters, then
// the few widest exactly. A script's first row is counted among the rows
// measured.
RowTexts measureRowTexts(const QFont& font, const ListRows& rows, int kind = -1);

// The same on any thread, for all the rows and the rows of each kind, in
// each of the fonts (the lists' own, copied on the window's thread), kept
// with the rows (ListRows::setMeasures); a list shown in one of these fonts
// then measures nothing. False, and nothing kept, once a stop is asked.
bool measureRowsBeside(const QList<QFont>& fonts, ListRows& rows, const std::stop_token& stop);

// A copy of the font that shares nothing with it that measuring changes, to
// be handed to another thread.
QFont fontForAnotherThread(const QFont& font);

}  // namespace platform
