#pragma once
// Event handlers run through guarded(): an error that the handler itself
// does not deal with shows the program's general failure message and the
// program keeps running.

#include <QObject>
#include <functional>
#include <utility>

namespace platform {

inline constexpr const char* kGeneralError = "There has been an error. Please try again.";

void showUnhandledError();

template <class F>
void guarded(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (...) {
        showUnhandledError();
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
