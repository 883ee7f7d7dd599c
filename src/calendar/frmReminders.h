#pragma once
// The calendar page: one month of the user's events on a grid of 37 day
// cells (a day number over a list of that day's events), the month and year
// with their drop lists, next and previous month, back to the main page and
// the printout. A click on a day number opens the event editor; a click on
// an event line shows its time and notes in a pop-up beside the list.

#include "calendarTexts.h"
#include "eventTable.h"
#include "platform/widgets/form.h"

class QListWidget;
class QTextEdit;

namespace platform {
class Label;
class ListBox;
class PictureBox;
class Shape;
}  // namespace platform

class FrmReminders : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "frmReminders";
    FrmReminders();

    void Load() override;
    bool holdsDatabase() const override { return true; }
    void setTips() override;

    // Sets gMonthName from gMonth.
    void ConvertMonth();
    // Draws the month of gYear and gMonth into the cells and loads its events.
    void Calendar(int days, int first);
    // The next month.
    void Forward();
    // Writes every control's layout; the page's resize step reads it back.
    void ObjectsToResize();
    void ResizeReminders();

    // The day list of a cell, emptied and filled with rows (shown when it
    // holds a line, hidden otherwise).
    void fillDayList(int cell, const QList<calendar::EventRow>& rows);
    // The list of the clicked cell filled afresh from the table.
    void refreshDayList(int cell);
    platform::ListBox* dayList(int cell) const { return lstReminders[cell]; }
    // Whether the shown month's events were read (not where the file could
    // not be read: the page reads them at its next use).
    bool monthRead() const { return !m_monthUnread; }
    platform::Label* dayLabel(int cell) const { return lblDay[cell]; }
    QTextEdit* notesBox() const { return txtNotesDisplay; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader();
    void buildGrid();
    void buildLists();

    void show(const calendar::MonthGrid& month);
    void clearGrid();
    void LoadMonthEvents();
    // Reads the shown month's events where they could not be read (another
    // program held the file), before the use that needs them.
    void readMonthIfUnread();
    void selectShownMonth();
    void Backward();
    void onOption(int index);
    void onMonthPicked(int row);
    void onYearPicked(int row);
    void onDayClicked(int cell);
    void onEventClicked(int cell);
    void onListMouseMove(int cell, double yTwips);
    void resetMonthYearLabels();
    void hoverMonthLabel(bool month);
    void fitPicture();

    platform::Label* lblDay[calendar::kCells] = {};
    platform::ListBox* lstReminders[calendar::kCells] = {};
    platform::PictureBox* picReminders = nullptr;
    platform::PictureBox* picSelect = nullptr;
    QTextEdit* txtNotesDisplay = nullptr;
    platform::Label* lblMonth = nullptr;
    platform::Label* lblYear = nullptr;
    QListWidget* lstMonth = nullptr;
    QListWidget* lstYear = nullptr;
    bool m_pressChoseLine = false;  // the mouse press being handled chose a day list's line
    bool m_monthUnread = false;     // the shown month's events could not be read
};

inline FrmReminders& frmReminders() { return platform::forms::instance<FrmReminders>(); }
