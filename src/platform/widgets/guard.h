#pragma once
// Event handlers run through guarded(): an error that the handler itself
// does not deal with shows its message (the general one, or what the data
// layer says of the database file's trouble) and the program keeps running.

#include <QObject>
#include <QString>
#include <functional>
#include <utility>

namespace platform {

inline constexpr const char* kGeneralError = "There has been an error. Please try again.";

// Shows the message for the failure being handled (called inside a catch):
// what the data layer says of the database file's trouble (fileTrouble: a
// file gone, replaced, damaged, held by another program or not written), or
// the general message for any other failure. The file's trouble is said once
// in one action: words said already since the action began are not said again.
void showFailure();

// Shows what the data layer says of the database file's trouble, where the
// failure being handled is the file's (true); false for any other failure,
// and for damage (which its notice says, once), where the caller says what
// became of its own step.
bool showFileFailure();

namespace detail {
// The handling of one event: the outermost begins an action of the user's,
// in which the same trouble of the file is said once (a page that shows its
// record again after a read that failed meets the same trouble again).
class Action {
public:
    Action();
    ~Action();
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
};
}  // namespace detail

// While it lives (a modal window's own event loop, run from the handler
// that showed it), every event handled begins an action of its own; the
// action that showed the window goes on afterwards as it was.
class ActionsAnew {
public:
    ActionsAnew();
    ~ActionsAnew();
    ActionsAnew(const ActionsAnew&) = delete;
    ActionsAnew& operator=(const ActionsAnew&) = delete;

private:
    int m_depth;
    QString m_said;
};

template <class F>
void guarded(F&& f) {
    const detail::Action action;
    try {
        std::forward<F>(f)();
    } catch (...) {
        showFailure();
    }
}

// Runs a step whose failure is passed over: what follows runs all the same.
template <class F>
void passOver(F&& step) {
    try {
        std::forward<F>(step)();
    } catch (...) {
    }
}

// connect() for event handlers: the handler (which takes no arguments) runs guarded.
template <class Sender, class Signal, class F>
QMetaObject::Connection on(Sender* sender, Signal signal, QObject* context, F handler) {
    return QObject::connect(sender, signal, context, [handler](auto&&...) { guarded(handler); });
}

}  // namespace platform
