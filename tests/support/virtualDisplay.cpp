/*
 * Starts Xvfb, learns its display number through a pipe, and stops it in the destructor.
 * closeAsTheWindowManager opens an xcb connection of its own, sends the window a WM_DELETE_WINDOW
 * client message, and disconnects.
 */
#include "virtualDisplay.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <xcb/xcb.h>

VirtualDisplay::VirtualDisplay() {
    int ready[2];
    if (::pipe(ready) != 0) return;
    // Xvfb writes the display number it took to the descriptor it is given.
    m_server.setChildProcessModifier([ready] {
        ::close(ready[0]);
        // Xvfb is told to write to descriptor 3, so in the child the pipe's write end is moved
        // there, unless it already is 3.
        if (ready[1] != 3) {
            ::dup2(ready[1], 3);
            ::close(ready[1]);
        }
    });
    m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    ::close(ready[1]);
    char number[16] = {};
    qsizetype read = 0;
    // The parent's write end is closed first, so read() sees end of file if Xvfb exits without
    // writing. Reading stops at a newline, a full 15-byte buffer, or end of file.
    if (m_server.waitForStarted(10000))
        for (ssize_t n = 0; read < qsizetype(sizeof number) - 1 && !std::strchr(number, '\n'); read += n)
            if ((n = ::read(ready[0], number + read, sizeof number - 1 - read)) <= 0) break;
    ::close(ready[0]);
    // The name is set only when a whole line arrived; otherwise it stays empty.
    if (std::strchr(number, '\n')) m_name = QLatin1Char(':') + QString::fromLatin1(number).trimmed();
}

VirtualDisplay::~VirtualDisplay() {
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) m_server.kill();
    m_server.waitForFinished();
}

namespace {
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}
}  // namespace

bool closeAsTheWindowManager(unsigned long window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_client_message_event_t close = {};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = xcb_window_t(window);
    close.type = atom(c, "WM_PROTOCOLS");
    close.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    // With no event mask, the message goes to the client that made the window.
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_send_event_checked(c, 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT,
                                  reinterpret_cast<const char*>(&close)));
    // The checked send returns an X error, such as one for a window that no longer exists, as a
    // non-null reply.
    const bool sent = error == nullptr;
    std::free(error);
    xcb_disconnect(c);
    return sent;
}
