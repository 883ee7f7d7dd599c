#pragma once
// A display of the X window system of the test's own (Xvfb), for the program
// run on Qt's xcb platform as on a desktop, and a close of a window sent as
// a window manager sends it (its title bar's close button, Alt+F4): the
// WM_DELETE_WINDOW message, which Qt's xcb platform keeps with the user's
// input, not with the window system's other events.

#include <QProcess>
#include <QString>

class VirtualDisplay {
public:
    // Starts Xvfb on a free display number.
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    // ":N", or empty where Xvfb did not start.
    const QString& name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// Sends the window, on the display named by DISPLAY, the window manager's
// close, through a connection of its own to the display (so from any
// thread). False where the display could not be reached.
bool closeAsTheWindowManager(unsigned long window);
