#pragma once
// A drop-down combo box with an editable text part that can be locked: while
// locked its text and its choice cannot be changed by the user, and its list
// does not open.

#include <QComboBox>
#include <QHash>
#include <optional>

namespace shared {

class LockableComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit LockableComboBox(QWidget* parent = nullptr);

    bool locked() const { return m_locked; }
    void setLocked(bool on);
    // Puts a text into the text part, listed or not, with no entry chosen
    // unless the text is one. An empty text chooses no entry.
    void setText(const QString& text);
    void showPopup() override;
    void setModel(QAbstractItemModel* model) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    int rowOf(const QString& text);
    void watchRows();

    bool m_locked = false;
    std::optional<QHash<QString, int>> m_rows;  // each text's first row, made when first needed
};

}  // namespace shared
