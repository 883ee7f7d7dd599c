#pragma once
// Event handlers run through guarded(): an error that the handler itself
// does not deal with shows its message (the general one, or that the
// database file cannot be written) and the program keeps running.

#include <QObject>
#include <QString>
#include <functional>
#include <utility>

namespace platform {

class ReadOnlyError;

inline constexpr const char* kGeneralError = "There has been an error. Please try again.";

// Shows the message for the failure being handled (called inside a catch):
// a change refused because the program writes nothing to the database file
// says why (it cannot be written, or it is damaged: the notice of the file
// first, once) and names the file; a database file gone from its place says
// so. A file found damaged is said to be so once, and a read that fails on
// it says nothing more; any other failure has the general message.
void showFailure();

// What a change refused on a file that takes none says, in a window or on the
// command line: "The database file PATH cannot be written. Your change was
// not saved." (or "is damaged").
QString notSavedMessage(const ReadOnlyError& e);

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
