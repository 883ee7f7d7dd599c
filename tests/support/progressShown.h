#pragma once
// While it lives, every progress dialog shows at its next step, as one does
// once its work has run past the dialog's minimum duration: a test sees the
// progress of work that a test's small files make quick. The dialog's own
// showing is what runs; only the time it waits for is taken away.

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

class ProgressShownAtOnce {
public:
    ProgressShownAtOnce() {
        // Timers run while the work gives the window its events.
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(w); progress && progress->minimumDuration() != 0)
                    progress->setMinimumDuration(0);
        });
        m_timer.start(1);
    }

private:
    QTimer m_timer;
};
