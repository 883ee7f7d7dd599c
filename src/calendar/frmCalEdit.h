/*
 * Declares the editor form: private build functions and make helpers that lay out its panels and
 * controls, handlers for its options and actions, and the widget pointers those build functions
 * fill, which stay null until built.
 */
#pragma once
// The event editor: adds, deletes and changes the events of the day the user
// clicked on the calendar page, and after every change rebuilds that day's
// list on the page.

#include "eventTable.h"
#include "platform/widgets/form.h"

class QComboBox;
class QLineEdit;

namespace platform {
class Frame;
class Label;
class ListBox;
class NotesBox;
class Timer;
}  // namespace platform

class FrmCalEdit : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "frmCalEdit";
    FrmCalEdit();

    void Load() override;
    void setTips() override;

    // Public, unlike the other controls, so code outside the class can reach the timer.
    platform::Timer* tmrTimer = nullptr;

protected:
    // Receives the events of every object this form is installed on as an event filter, before
    // those objects handle them, as well as its own.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildOptions();
    void buildAddPanel();
    void buildDeletePanel();
    void buildEditPanel();
    platform::Frame* makePanel(const QString& name, int left, int top, int width, int height);
    platform::Label* makeText(QWidget* parent, const QString& caption, int left, int top, int width);
    platform::Label* makeButton(int index, const QString& caption, QWidget* parent, int left, int top, int width);
    platform::Label* makeDone(const QString& name, QWidget* parent, int left, int top);

    void onOption(int index);
    void onAction(int index);
    void openPanel(platform::Frame* panel, const QString& title);
    void openEditPanel();
    void fillDay(platform::ListBox* list);
    QList<calendar::EventRow> collectDayEventIDs();
    void loadEventForEditing(int row);
    void addEvent();
    void deleteEvent();
    void applyChanges();
    void rebuildDayList();
    void showDone(platform::Label* mark);
    void onTimer();

    platform::Label* lblDate = nullptr;
    platform::Frame* fraAdd = nullptr;
    platform::Frame* fraDelete = nullptr;
    platform::Frame* fraEdit = nullptr;
    platform::Frame* fraOptions = nullptr;
    QComboBox* cboReminders = nullptr;
    QLineEdit* txtAddTime = nullptr;
    platform::NotesBox* txtNotes = nullptr;
    platform::ListBox* lstDelete = nullptr;
    platform::ListBox* lstChanges = nullptr;
    QLineEdit* txtEvent = nullptr;
    QLineEdit* txtTime = nullptr;
    platform::NotesBox* txtNotesEdit = nullptr;
    platform::Label* lblDone = nullptr;
    platform::Label* lblDone2 = nullptr;
    platform::Label* lblDone3 = nullptr;
    int m_ticks = 0;
};

// Returns the form object that platform::forms::instance keeps for this type; the calendar page
// reaches the editor through it to call ShowModal.
inline FrmCalEdit& frmCalEdit() { return platform::forms::instance<FrmCalEdit>(); }
