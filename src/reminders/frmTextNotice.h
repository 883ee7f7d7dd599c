#pragma once
// The notice window "Kinfolio Reminders...": one row per kind of reminder
// that is due, a note beside the row whose clip plays, the details of a
// clicked kind to the right, and three buttons that close it and then act
// on the main window.

#include "platform/widgets/form.h"
#include "platform/widgets/lists.h"

#include <QListWidget>
#include <QPoint>
#include <functional>

namespace platform {
class Label;
class PictureBox;
}  // namespace platform

namespace reminders {

// A list that reports where the mouse moves over it, in twips from its top.
class NoticeList : public platform::ChoiceList {
    Q_OBJECT
public:
    explicit NoticeList(QWidget* parent = nullptr);

signals:
    void mouseMovedAt(int yTwips);
    // A row was chosen with the keyboard (the arrow keys, Home, End...).
    void rowChosenByKey(QListWidgetItem* item);

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// Where a notice window of this outer width stands on the screen: the top
// left corner of its frame, centred across, a quarter of the way down.
QPoint noticeFramePosition(const QRect& screen, int outerWidth);

// Where the hover bar goes for the mouse at yTwips over a list of `rows` rows.
enum class HoverBar { Leave, Hide, Row0, Row1, Row2 };
HoverBar hoverBarFor(int rows, int yTwips);

}  // namespace reminders

class FrmTextNotice : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "frmTextNotice";

    FrmTextNotice();
    void Load() override;
    void Unload() override;
    void setTips() override;

    // Centred across the screen, a quarter of the way down.
    void place();
    // The start-up notice: shown without blocking and above other windows.
    void showOnTop();
    // Shows a message in place of the list ("Reminders are not active...").
    void showMessage(const QString& text);
    // Runs `then` once the window has been drawn on the screen, unless the
    // window has gone by then.
    void whenDrawn(std::function<void()> then);

protected:
    void placeForShowing() override;

private:
    void buildOption(int index, const QString& caption, int top);
    void onOption(int index);
    void onNoticeClicked(const QString& text);
    void moveHoverBar(int yTwips);

    reminders::NoticeList* lstNotices = nullptr;
    QListWidget* lstMoreInfo = nullptr;
    platform::Label* lblExplain = nullptr;
    platform::PictureBox* picSelect = nullptr;
    void moveToPlace();

    bool m_placed = false;
};

inline FrmTextNotice& frmTextNotice() { return platform::forms::instance<FrmTextNotice>(); }
