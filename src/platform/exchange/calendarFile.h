#pragma once
// A calendar file kept current for the desktop's calendar programs: written
// again a moment after each change the program commits, and when asked (at
// the start). The dates are read on the keeper's thread in short slices, each
// a read of its own, by a source the owner gives (the pages' mapping of the
// rows), so the window goes on between them and a save never waits for more
// than one; the file is built, written beside its place and
// renamed into it on a thread of its own, its events at the revisions every
// export of the database shares (writeCalendarFile). A file whose events
// would be the same is not written again.
//
// When it is written: at each start, and 1.5 s after the first change not
// yet written that the program commits to people, couples, events or the
// reminder set-up. A change another program makes shows at the next start or
// the next change made here. Measured at 50,000 people (CalendarFileAfterSave):
// the file is in place some 2.3 s after a save (1.5 s of waiting for more
// changes, 0.1 s of reading in slices, then 15 MB built, written and flushed
// on its thread), and the window's thread never went more than 9.4 ms without
// its events. Its events keep the revisions every export of the database
// shares (writeCalendarFile): the record is kept in the user's state folder
// (~/.local/state/Kinfolio/calendar-revisions-HASH, named after the
// database's path) for the menu command, --export-calendar and this file
// alike.

#include "platform/data/fileBeside.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

namespace platform {
class Database;
}

namespace platform::exchange {

struct CalendarDates;

// Reads the dates of a calendar from a database in slices, each a short read
// of its own.
class CalendarSource {
public:
    virtual ~CalendarSource() = default;
    // Reads the next slice; true once everything is read.
    virtual bool readSlice(Database& db) = 0;
    virtual CalendarDates& dates() = 0;
};
// Makes a source for one round, from the first slice.
using NewCalendarSource = std::function<std::unique_ptr<CalendarSource>()>;

class CalendarFileKeeper : public QObject {
    Q_OBJECT
public:
    // Told once, on the keeper's thread, when the file cannot be written
    // (InUse: a change the source needed was refused by another program's
    // lock, and nothing was written); not again until a write has succeeded.
    using CannotWrite = std::function<void(const QString& target, BackupFailure why)>;

    CalendarFileKeeper(const QString& database, const QString& target, NewCalendarSource source,
                       CannotWrite cannotWrite, int waitMs = 1500, QObject* parent = nullptr);
    ~CalendarFileKeeper() override;

    const QString& target() const { return m_target; }
    // A change was committed: the file is written again once `waitMs` has
    // passed since the first change not yet written, so a run of changes
    // gives one write.
    void changed();
    // Writes the file now (after any write under way).
    void writeNow();
    // Nothing waits to be written and no write is under way.
    bool idle() const;

signals:
    // A round has ended: the file written, left as it was, or not written.
    void roundEnded();

private:
    void begin();
    void readSlice();
    void finished(BackupFailure failure, const QByteArray& digest);

    QString m_database;
    QString m_target;
    NewCalendarSource m_newSource;
    CannotWrite m_cannotWrite;
    QTimer m_wait;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<CalendarSource> m_reader;
    bool m_writing = false;
    bool m_again = false;
    bool m_said = false;
    QByteArray m_written;  // the digest of the events the file holds
};

}  // namespace platform::exchange
