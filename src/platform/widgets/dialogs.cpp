/*
 * Shows the program's modal dialogs (message boxes, text and password prompts, a table of choices,
 * file and printer dialogs) or, in test mode, records each one and returns a queued answer
 * instead. One shared State holds the default title and icon, the test switch, one answer queue
 * per kind of dialog and the list of what was shown. A test calls test::enable, queues answers
 * with the answer functions, then reads shown() or texts(). Each dialog takes the front of its own
 * queue and falls back to a fixed answer when that queue is empty; outside test mode the dialogs
 * run through exec.
 */
#include "platform/widgets/dialogs.h"

#include "platform/widgets/controls.h"
#include "platform/widgets/keptInput.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QStandardPaths>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <deque>

namespace platform::dialogs {

namespace {

// answers feeds msgBox, texts feeds both inputBox and passwordBox, files feeds saveFile and
// openFile, printerAnswers feeds printerDialog and choices feeds chooseEach; shown grows with
// every dialog until clear.
struct State {
    QString defaultTitle = QStringLiteral("Kinfolio");
    std::function<QIcon()> defaultIcon;
    bool testMode = false;
    std::deque<Answer> answers;
    std::deque<std::optional<QString>> texts;
    std::deque<std::optional<QString>> files;
    std::deque<Answer> printerAnswers;
    std::deque<std::optional<QList<int>>> choices;
    QList<test::Shown> shown;
};

// A function-local static is built on first use, so any dialog or test call finds the state ready,
// whatever order the program starts in.
State& state() {
    static State s;
    return s;
}

// Null when none of the program's windows is active; the dialog then has no parent.
QWidget* parentWidget() { return QApplication::activeWindow(); }

// Room in a title bar for the icon and the window buttons, in pixels.
constexpr int kTitleBarButtons = 120;

// The message as the box's label draws it.
QString shownText(const QMessageBox& box) {
    // qt_msgbox_label is the name QMessageBox gives its text label; if it is not found, the raw
    // text is recorded instead.
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    return label ? platform::shownText(*label) : box.text();
}

// The answer a test gets with nothing queued, as if the first button were pressed: Yes for the
// Yes/No questions, OK for the rest.
Answer firstAnswer(Buttons b) {
    switch (b) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        return Answer::Yes;
    default:
        return Answer::OK;
    }
}

}  // namespace

// A factory, called only when a real message box is about to show and the application still has no
// window icon.
void setDefaultIcon(std::function<QIcon()> icon) { state().defaultIcon = std::move(icon); }
QString defaultTitle() { return state().defaultTitle; }

std::unique_ptr<QMessageBox> messageBox(const QString& text, Buttons buttons, const QString& title,
                                        QWidget* parent, Layer layer) {
    auto box = std::make_unique<QMessageBox>(parent);
    // The window manager keeps a box with this hint in the layer above the
    // ordinary windows, where a newly shown window goes over those already there.
    if (layer == Layer::OnTop) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->setFont(systemFont());
    box->setWindowTitle(title.isEmpty() ? state().defaultTitle : title);
    // Messages carry names, dates and notes as the user typed them: never markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    // Questions as well as messages come without an icon.
    switch (buttons) {
    case Buttons::OK:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OKCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // The title bar also holds the window's icon and buttons: a short text must
    // not leave the box too narrow to show its title.
    const int titleRoom = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box->windowTitle()) +
                          kTitleBarButtons;
    // Only a grid layout gets the spacer, in a new last row spanning every column; a title 200
    // pixels wide, for example, holds the box at least 320 pixels wide.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(titleRoom, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    return box;
}

// In test mode the box is built without a parent and recorded with the text its label would draw
// and whether it stays on top; it is run only when input is queued.
Answer msgBox(const QString& text, Buttons buttons, const QString& title, Layer layer) {
    const QString t = title.isEmpty() ? state().defaultTitle : title;
    if (state().testMode) {
        const auto box = messageBox(text, buttons, t, nullptr, layer);
        state().shown << test::Shown{"msgbox", t, shownText(*box), buttons, {}, {},
                                     box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)};
        // Input the window system holds meets the box as it meets a shown
        // one: the box's own event loop takes it, the windows it blocks lose it.
        if (inputQueued()) {
            // The zero-delay timer fires inside the box's own loop: pending events reach the box
            // first, then it closes. The value returned below still comes from the answer queue,
            // not from this close.
            QTimer::singleShot(0, box.get(), [shown = box.get()] {
                QCoreApplication::processEvents();
                shown->done(QMessageBox::Ok);
            });
            box->exec();
        }
        // With nothing queued, the test gets firstAnswer.
        if (state().answers.empty()) return firstAnswer(buttons);
        const Answer a = state().answers.front();
        state().answers.pop_front();
        return a;
    }
    // The icon is set once, before the first real box, so the box's title bar shows it.
    if (QGuiApplication::windowIcon().isNull() && state().defaultIcon)
        QGuiApplication::setWindowIcon(state().defaultIcon());
    const auto box = messageBox(text, buttons, t, parentWidget(), layer);
    // Yes, No and Cancel map directly. Any other result, such as Ok, gives OK for the OK and
    // OKCancel boxes and Cancel for the Yes/No ones.
    switch (box->exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return buttons == Buttons::OK ? Answer::OK
               : (buttons == Buttons::OKCancel ? Answer::OK : Answer::Cancel);
    }
}

namespace {

// Shared by inputBox and passwordBox. Both draw from the one texts queue; kind only labels the
// record, which holds the prompt but not the default text. An empty queue answers nullopt, as a
// cancel would.
std::optional<QString> textBox(const char* kind, const QString& prompt, const QString& title,
                               const QString& defaultText, QLineEdit::EchoMode echo) {
    const QString t = title.isEmpty() ? state().defaultTitle : title;
    if (state().testMode) {
        state().shown << test::Shown{kind, t, prompt, Buttons::OKCancel};
        if (state().texts.empty()) return std::nullopt;
        auto a = state().texts.front();
        state().texts.pop_front();
        return a;
    }
    QInputDialog dlg(parentWidget());
    dlg.setFont(systemFont());
    dlg.setWindowTitle(t);
    dlg.setLabelText(prompt);
    dlg.setTextEchoMode(echo);
    dlg.setTextValue(defaultText);
    // A cancel or a closed window gives nullopt, which stays distinct from an accepted empty text.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.textValue();
}

}  // namespace

std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    return textBox("input", prompt, title, defaultText, QLineEdit::Normal);
}

std::optional<QString> passwordBox(const QString& prompt, const QString& title) {
    return textBox("password", prompt, title, QString(), QLineEdit::Password);
}

// The test record holds the prompt, then one line per row such as "Sex: male | female". An empty
// queue answers 0 for every row, the first choice of each.
std::optional<QList<int>> chooseEach(const ChoiceList& d) {
    const QString t = d.title.isEmpty() ? state().defaultTitle : d.title;
    if (state().testMode) {
        QStringList lines{d.prompt};
        for (const ChoiceRow& row : d.rows) lines << row.text + QStringLiteral(": ") + row.choices.join(QStringLiteral(" | "));
        state().shown << test::Shown{"choices", t, lines.join(QLatin1Char('\n')), Buttons::OKCancel, {}, {}};
        if (state().choices.empty()) return QList<int>(d.rows.size(), 0);
        auto a = state().choices.front();
        state().choices.pop_front();
        return a;
    }
    // With an owner, the dialog blocks only that window; without one, it is application-modal over
    // the active window.
    QDialog dlg(d.owner ? d.owner : parentWidget());
    dlg.setObjectName(d.objectName);
    dlg.setWindowTitle(t);
    dlg.setFont(systemFont());
    if (d.owner)
        dlg.setWindowModality(Qt::WindowModal);
    else
        dlg.setModal(true);
    auto* layout = new QVBoxLayout(&dlg);
    auto* prompt = new QLabel(d.prompt, &dlg);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    // Two columns: the row's text and a combo box of its choices, named by row index.
    auto* list = new QTableWidget(int(d.rows.size()), 2, &dlg);
    list->setObjectName(QStringLiteral("lstChoices"));
    list->horizontalHeader()->hide();
    list->verticalHeader()->hide();
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QList<QComboBox*> boxes;
    for (int i = 0; i < d.rows.size(); ++i) {
        list->setItem(i, 0, new QTableWidgetItem(d.rows[i].text));
        auto* box = new QComboBox(list);
        box->setObjectName(QStringLiteral("cboChoice(%1)").arg(i));
        box->addItems(d.rows[i].choices);
        list->setCellWidget(i, 1, box);
        boxes.append(box);
    }
    list->resizeColumnsToContents();
    list->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    // The width is the larger of the size hint and the columns' total plus 40 pixels; columns 300
    // pixels wide give at least 340.
    dlg.resize(std::max(dlg.sizeHint().width(), list->horizontalHeader()->length() + 40), dlg.sizeHint().height());
    // In front and active, not left under a window shown before it.
    dlg.show();
    dlg.raise();
    dlg.activateWindow();
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    QList<int> picked;
    // A row without choices reports -1, which is raised to 0, so every index returned is
    // non-negative.
    for (QComboBox* box : boxes) picked.append(std::max(box->currentIndex(), 0));
    return picked;
}

namespace {
// Any kind other than "save" opens. The test record keeps d.title as given, without the default
// title, and puts the suggested file name in the text field.
std::optional<QString> fileDialog(const char* kind, const FileDialog& d) {
    if (state().testMode) {
        state().shown << test::Shown{kind, d.title, d.fileName, Buttons::OKCancel, d.directory, d.filter};
        if (state().files.empty()) return std::nullopt;
        auto a = state().files.front();
        state().files.pop_front();
        return a;
    }
    QFileDialog dlg(parentWidget(), d.title, d.directory, d.filter);
    // A save accepts any name, possibly new; an open accepts only an existing file.
    dlg.setAcceptMode(QString(kind) == "save" ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(QString(kind) == "save" ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!d.defaultSuffix.isEmpty()) dlg.setDefaultSuffix(d.defaultSuffix);
    if (!d.fileName.isEmpty()) dlg.selectFile(d.fileName);
    // An accepted dialog with no file selected also gives nullopt.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first();
}
}  // namespace

std::optional<QString> saveFile(const FileDialog& d) { return fileDialog("save", d); }
std::optional<QString> openFile(const FileDialog& d) { return fileDialog("open", d); }

// Starts in the user's pictures folder, or in the home folder when there is none or it is not a
// directory.
std::optional<QString> openPicture() {
    FileDialog d;
    d.directory = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (d.directory.isEmpty() || !QFileInfo(d.directory).isDir()) d.directory = QDir::homePath();
    d.filter = QString::fromLatin1(kPictureFilter);
    return openFile(d);
}

// In test mode the recorded text is the output file name when the printer writes PDF, else empty.
// An empty queue answers true; any queued answer but OK counts as cancelled.
bool printerDialog(QPrinter* printer, const QString& title) {
    if (state().testMode) {
        const bool toFile = printer && printer->outputFormat() == QPrinter::PdfFormat;
        state().shown << test::Shown{"printer", title, toFile ? printer->outputFileName() : QString(),
                                     Buttons::OKCancel};
        if (state().printerAnswers.empty()) return true;
        const Answer a = state().printerAnswers.front();
        state().printerAnswers.pop_front();
        return a == Answer::OK;
    }
    // Without a printer there is nothing to set up, and this reports success without a dialog.
    if (!printer) return true;
    QPrintDialog dlg(printer, parentWidget());
    if (!title.isEmpty()) dlg.setWindowTitle(title);
    return dlg.exec() == QDialog::Accepted;
}

namespace test {
// Switching either way empties every queue and the shown list.
void enable(bool on) {
    state().testMode = on;
    clear();
}
bool enabled() { return state().testMode; }
void answer(Answer a) { state().answers.push_back(a); }
void answerText(std::optional<QString> t) { state().texts.push_back(std::move(t)); }
void answerFile(std::optional<QString> path) { state().files.push_back(std::move(path)); }
void answerPrinter(Answer a) { state().printerAnswers.push_back(a); }
void answerChoices(std::optional<QList<int>> c) { state().choices.push_back(std::move(c)); }
QList<Shown> shown() { return state().shown; }
// Only message boxes, in the order they were shown.
QStringList texts() {
    QStringList out;
    for (const auto& s : state().shown)
        if (s.kind == "msgbox") out << s.text;
    return out;
}
// Leaves the test switch, default title and icon as they are.
void clear() {
    state().answers.clear();
    state().texts.clear();
    state().files.clear();
    state().printerAnswers.clear();
    state().choices.clear();
    state().shown.clear();
}
}  // namespace test

}  // namespace platform::dialogs
