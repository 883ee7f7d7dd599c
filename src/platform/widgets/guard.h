#pragma once
// Event handlers run through guarded(): an error that the handler itself
// does not deal with shows its message (the general one, or what the data
// layer says of the database file's trouble) and the program keeps running.

#include <QObject>
#include <functional>
#include <utility>

namespace platform {

inline constexpr const char* kGeneralError = "There has been an error. Please try again.";

// Shows the message for the failure being handled (called inside a catch):
// what the data layer says of the database file's trouble (fileTrouble: a
// file gone, replaced, damaged, held by another program or not written), or
// the general message for any other failure.
void showFailure();

// Shows what the data layer says of the database file's trouble, where the
// failure being handled is the file's (true); false for any other failure,
// and for damage (which its notice says, once), where the caller says what
// became of its own step.
bool showFileFailure();

template <class F>
void guarded(F&& f) {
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
