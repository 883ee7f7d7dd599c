#pragma once
// Message boxes, input boxes, file dialogs and the printer dialog all go
// through here. The program shows real Qt dialogs; a test switches on test
// mode, queues the answers beforehand and reads back what was shown. A
// message shown while the window system holds input still to deliver opens
// for a moment in test mode too, so that the input meets it as on screen.

#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QMessageBox;
class QPrinter;
class QWidget;

namespace platform::dialogs {

enum class Buttons { OK, OKCancel, YesNo, YesNoCancel };
enum class Answer { OK, Cancel, Yes, No };
// Where a message box stands: among the windows as usual, or above every
// window that is not itself kept on top (a message that must be seen over
// another program's always-on-top window).
enum class Layer { Normal, OnTop };

// The title a message carries when none is given.
QString defaultTitle();

// The icon a message box shown while the application has none yet gives the
// application first, so a message before the first window carries it too.
// Asked for only then: reading an icon costs the start time.
void setDefaultIcon(std::function<QIcon()> icon);

Answer msgBox(const QString& text, Buttons buttons = Buttons::OK, const QString& title = QString(),
             Layer layer = Layer::Normal);

// Returns the text typed, or nothing when the user cancelled.
std::optional<QString> inputBox(const QString& prompt, const QString& title = QString(),
                                const QString& defaultText = QString());

// The same for a password: what is typed is not shown. Tests answer it as
// an input box (answerText); what it shows them is of the kind "password".
std::optional<QString> passwordBox(const QString& prompt, const QString& title = QString());

// A small modal dialog listing rows, each with its own choices: one is
// picked for each (the first, until the user picks another).
struct ChoiceRow {
    QString text;
    QStringList choices;
};
struct ChoiceList {
    QString objectName;  // the dialog's; its list is "lstChoices", each row's choice "cboChoice(i)"
    QString title;
    QString prompt;
    QList<ChoiceRow> rows;
    // The window it is modal to, shown in front of it and active; the
    // active window when none is given.
    QWidget* owner = nullptr;
};
// Returns the index of the choice picked in each row, or nothing when the
// user cancelled.
std::optional<QList<int>> chooseEach(const ChoiceList& d);

struct FileDialog {
    QString title;
    QString fileName;      // proposed name (or path)
    QString filter;        // e.g. "Database files (*.mdb);;All files (*)"
    QString defaultSuffix; // without the dot
    QString directory;
};
// Returns the chosen path, or nothing when the user cancelled.
std::optional<QString> saveFile(const FileDialog& d);
std::optional<QString> openFile(const FileDialog& d);
// The open-file dialog for a photo: in the user's pictures folder, images
// first, then every file (a picture it cannot read is said so).
std::optional<QString> openPicture();
inline constexpr const char* kPictureFilter = "Images (*.bmp *.jpg *.jpeg *.png *.gif);;All files (*)";

// The message box msgBox shows: titled (the default title when none is given),
// in the designed font, wide enough for its title.
std::unique_ptr<QMessageBox> messageBox(const QString& text, Buttons buttons, const QString& title,
                                        QWidget* parent = nullptr, Layer layer = Layer::Normal);

// The printer dialog on printer (which it sets up); false when the user
// cancelled. Without a printer there is nothing to choose and it returns true.
bool printerDialog(QPrinter* printer, const QString& title = QString());

// Test mode.
namespace test {
struct Shown {
    QString kind;  // "msgbox", "input", "password", "save", "open", "printer", "choices"
    QString title;
    QString text;       // message boxes: the text as the box shows it; the printer dialog: the file it proposes;
                        // choice lists: the prompt, then each row and its choices ("row: a | b"), a line each
    Buttons buttons = Buttons::OK;
    QString directory;  // file dialogs: the folder they open in
    QString filter;     // file dialogs: the file types offered
    bool onTop = false; // message boxes: the box as built carries the stay-on-top hint
};
void enable(bool on = true);
bool enabled();
void answer(Answer a);                       // next message box answer
void answerText(std::optional<QString> t);   // next input box: text, or nothing for Cancel
void answerFile(std::optional<QString> path);// next file dialog: path, or nothing for Cancel
void answerPrinter(Answer a);                // next printer dialog: OK (the default) or Cancel
void answerChoices(std::optional<QList<int>> c);// next choice list: a choice for each row, or nothing for Cancel
                                             // (none queued: the first choice of each row)
QList<Shown> shown();
QStringList texts();                         // the texts of the message boxes shown
void clear();
}  // namespace test

}  // namespace platform::dialogs
