// A run of the program on a real X server (xcb), where another program, the
// sqlite3 shell, holds the database file past the program's wait for it.
// While a change waits, input reaches the window through the X server as a
// keyboard, a mouse and a window manager send it; then the refusal's message
// is answered as a user answers it, and what became of the input is written
// to standard output.
//
//   lockWaitChild FOLDER LOCK typing    the person editor's save waits; keys
//                                       go to the city box and Finish is
//                                       clicked again
//   lockWaitChild FOLDER LOCK partner   a theme chosen from the menu waits; a
//                                       partner is clicked in the anniversary
//                                       editor
//   lockWaitChild FOLDER LOCK close     a theme chosen from the menu waits; the
//                                       window manager asks the main window to
//                                       close (as its title bar's button does)

#include "anniversaries/frmAnn.h"
#include "person_editor/frmNew.h"
#include "platform/data/database.h"
#include "platform/data/fileCheck.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"
#include "platform/widgets/listFilling.h"
#include "platform/widgets/lists.h"
#include "shell/app.h"
#include "shell/mdiAlmanor.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <xcb/xcb.h>

namespace {

void say(const QString& what) {
    std::fputs(qPrintable(what + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& holds, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!holds()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Events sent to the program's window through the X server, on a connection
// of another client's, as the keyboard, the mouse and a window manager's
// close reach it.
class XServer {
public:
    XServer() : m_c(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~XServer() { xcb_disconnect(m_c); }

    // Evdev key codes, as Xvfb's default keyboard map has them.
    static constexpr xcb_keycode_t kS = 39, kN = 57, kReturn = 36;

    void key(QWidget* window, xcb_keycode_t code) {
        for (const uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
            xcb_key_press_event_t e{};
            e.response_type = type;
            e.detail = code;
            e.root = m_root;
            e.event = xcb_window_t(window->window()->winId());
            e.same_screen = 1;
            send(e.event, &e);
        }
    }

    void click(QWidget* control, QPoint at) {
        QWidget* top = control->window();
        const QPoint local = control->mapTo(top, at);
        const QPoint global = top->mapToGlobal(local);
        for (const uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
            xcb_button_press_event_t e{};
            e.response_type = type;
            e.detail = 1;
            e.root = m_root;
            e.event = xcb_window_t(top->winId());
            e.event_x = int16_t(local.x());
            e.event_y = int16_t(local.y());
            e.root_x = int16_t(global.x());
            e.root_y = int16_t(global.y());
            e.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
            e.same_screen = 1;
            send(e.event, &e);
        }
    }
    void click(QWidget* control) { click(control, control->rect().center()); }

    // What a window manager sends when the user closes the window.
    void close(QWidget* window) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = xcb_window_t(window->winId());
        e.type = atom("WM_PROTOCOLS");
        e.data.data32[0] = atom("WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        send(e.window, &e);
    }

private:
    template <class Event>
    void send(xcb_window_t window, const Event* e) {
        xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(e));
        xcb_flush(m_c);
    }
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
        free(reply);
        return a;
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
};

// The sqlite3 shell holding the write lock of the file until it lets go.
class OtherProgram {
public:
    bool hold(const QString& database) {
        m_shell.start("sqlite3", {database});
        if (!m_shell.waitForStarted()) return false;
        m_shell.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
        QByteArray said;
        return waitFor([&] { return (said += m_shell.readAllStandardOutput()).contains("held"); }, 5000);
    }
    ~OtherProgram() {
        m_shell.write("COMMIT;\n.quit\n");
        m_shell.closeWriteChannel();
        m_shell.waitForFinished(5000);
    }

private:
    QProcess m_shell;
};

// The refusal's message, answered with its button once shown a moment.
void answerMessages() {
    static QTimer* look = nullptr;
    if (look) return;
    look = new QTimer(qApp);
    QObject::connect(look, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("seen").toBool()) return;
        box->setProperty("seen", true);
        say(QStringLiteral("said: ") + box->text());
        QTimer::singleShot(300, box, [box] {
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        });
    });
    look->start(20);
}

platform::Label* option(platform::Window& page, int index) { return page.ctl<platform::Label>("lblOptions", index); }

int typing(MdiAlmanor& main, XServer& x, OtherProgram& other, const QString& database) {
    main.menuItem(QStringLiteral("mnuPersonal"))->trigger();
    auto* editor = platform::forms::ifLoaded<FrmNew>();
    if (!editor) return 3;
    x.click(option(*editor, 7));  // Edit a record
    if (!waitFor([&] { return editor->isEditing(); }, 5000)) return 4;
    auto* city = editor->ctl<QLineEdit>("txtCity");
    x.click(city);
    if (!waitFor([&] { return city->hasFocus(); }, 5000)) return 5;
    city->setText(QStringLiteral("York"));
    if (!other.hold(database)) return 6;
    QTimer::singleShot(200, [&] {
        for (const xcb_keycode_t key : {XServer::kS, XServer::kReturn, XServer::kN}) x.key(editor, key);
        x.click(option(*editor, 5));  // Finish, again
    });
    x.click(option(*editor, 5));  // Finish
    waitFor([&] { return city->text() == QLatin1String("Yorks"); }, 4000);
    waitFor([] { return false; }, 300);
    say(QStringLiteral("city: ") + city->text());
    say(QStringLiteral("province: ") + editor->ctl<QLineEdit>("txtProv")->text());
    say(QStringLiteral("editing: %1").arg(editor->isEditing()));
    return 0;
}

int partner(MdiAlmanor& main, XServer& x, OtherProgram& other, const QString& database) {
    main.menuItem(QStringLiteral("mnuAnn"))->trigger();
    auto* ann = platform::forms::ifLoaded<FrmAnn>();
    if (!ann) return 3;
    auto* wives = ann->ctl<platform::ListBox>("lstPartner1");
    if (!waitFor([&] { return wives->ListCount() == 3; }, 5000)) return 4;
    if (!other.hold(database)) return 6;
    QTimer::singleShot(200, [&] {
        x.click(wives->viewport(), wives->visualRect(wives->model()->index(1, 0)).center());
    });
    main.menuItem(QStringLiteral("mnuTheme(4)"))->trigger();
    waitFor([&] { return wives->ListIndex() == 1; }, 4000);
    waitFor([] { return false; }, 300);
    say(QStringLiteral("partner: %1 %2").arg(wives->ListIndex()).arg(ann->ctl<QWidget>("lblPartner1")->property("text").toString()));
    return 0;
}

int close(MdiAlmanor& main, XServer& x, OtherProgram& other, const QString& database) {
    if (!other.hold(database)) return 6;
    QTimer::singleShot(200, [&] { x.close(&main); });
    main.menuItem(QStringLiteral("mnuTheme(4)"))->trigger();
    // The close, once delivered, ends the event loop of kinfolio::run.
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fputs("usage: lockWaitChild FOLDER LOCK typing|partner|close\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    auto app = std::make_unique<QApplication>(argc, argv);
    app->setApplicationName("Kinfolio");
    app->setQuitOnLastWindowClosed(false);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QByteArray mode(argv[3]);
    say(QStringLiteral("platform: ") + QGuiApplication::platformName());
    if (!kinfolio::start(folder, {QString::fromLocal8Bit(argv[2])})) kinfolio::end(std::move(app), 1);
    auto* main = platform::forms::ifLoaded<MdiAlmanor>();
    platform::finishBackgroundChecks();
    platform::test::fillListsAtOnce(true);
    if (!waitFor([&] { return main->windowHandle() && main->windowHandle()->isExposed(); }, 10000))
        kinfolio::end(std::move(app), 7);
    platform::setLockWaitMs(1000);
    answerMessages();
    XServer x;
    auto other = std::make_unique<OtherProgram>();
    const QString database = folder + QStringLiteral("/almanor2002.mdb");
    int code = -1;
    QTimer::singleShot(0, [&] {
        code = mode == "typing"    ? typing(*main, x, *other, database)
               : mode == "partner" ? partner(*main, x, *other, database)
                                   : close(*main, x, *other, database);
        if (code >= 0) QCoreApplication::exit(code);
    });
    // Where the close is lost, the program would stay open.
    QTimer::singleShot(8000, [] {
        say(QStringLiteral("still open"));
        QCoreApplication::exit(8);
    });
    const int ran = kinfolio::run(*app);
    if (mode == "close" && ran != 8) say(QStringLiteral("closed"));
    other.reset();
    kinfolio::end(std::move(app), code >= 0 ? code : ran);
}
