#include "platform/exchange/calendarFile.h"

#include "platform/core/background.h"
#include "platform/data/database.h"
#include "platform/exchange/icalendar.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

namespace platform::exchange {

CalendarFileKeeper::CalendarFileKeeper(const QString& database, const QString& target, NewCalendarSource source,
                                       CannotWrite cannotWrite, int waitMs, QObject* parent)
    : QObject(parent),
      m_database(database),
      m_target(target),
      m_newSource(std::move(source)),
      m_cannotWrite(std::move(cannotWrite)) {
    m_wait.setSingleShot(true);
    m_wait.setInterval(waitMs);
    connect(&m_wait, &QTimer::timeout, this, &CalendarFileKeeper::begin);
}

CalendarFileKeeper::~CalendarFileKeeper() = default;

void CalendarFileKeeper::changed() {
    if (m_reader || m_writing) {
        m_again = true;
        return;
    }
    if (!m_wait.isActive()) m_wait.start();
}

void CalendarFileKeeper::writeNow() {
    if (m_reader || m_writing) {
        m_again = true;
        return;
    }
    m_wait.stop();
    begin();
}

bool CalendarFileKeeper::idle() const { return !m_wait.isActive() && !m_reader && !m_writing && !m_again; }

void CalendarFileKeeper::begin() {
    m_again = false;
    m_reader = m_newSource();
    readSlice();
}

// One slice, then the window's events, then the next slice.
void CalendarFileKeeper::readSlice() {
    bool done = false;
    try {
        if (!m_db) m_db = std::make_unique<Database>(m_database, ReadBy::PageCache);
        done = m_reader->readSlice(*m_db);
    } catch (const DbError& e) {
        // The file cannot be read now (gone, damaged, held): the calendar
        // file keeps what it holds until the next change or start. A change
        // the source needed (the book's identity) that another program's
        // lock refused is said, as a file not written is.
        m_db.reset();
        m_reader.reset();
        if (dynamic_cast<const FileInUseError*>(&e)) {
            finished(BackupFailure::InUse, m_written);
            return;
        }
        emit roundEnded();
        if (m_again) changed();
        return;
    }
    if (!done) {
        QTimer::singleShot(0, this, &CalendarFileKeeper::readSlice);
        return;
    }
    m_db.reset();
    auto dates = std::make_shared<CalendarDates>(std::move(m_reader->dates()));
    m_reader.reset();
    m_writing = true;
    // Built and written on a thread of its own; the result comes back to
    // this thread, if the keeper is still there.
    inBackground<int>([dates, database = m_database, target = m_target, written = m_written,
                       keeper = QPointer<CalendarFileKeeper>(this)](const StopToken&) {
        const QByteArray digest = calendarDigest(*dates);
        BackupFailure failure = BackupFailure::None;
        if (digest != written || !QFile::exists(target))
            failure = writeCalendarFile(database, *dates, target).failure;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [keeper, failure, digest] {
                    if (keeper) keeper->finished(failure, digest);
                },
                Qt::QueuedConnection);
        return 0;
    });
}

void CalendarFileKeeper::finished(BackupFailure failure, const QByteArray& digest) {
    m_writing = false;
    if (failure == BackupFailure::None) {
        m_written = digest;
        m_said = false;
    } else if (!m_said) {
        m_said = true;
        if (m_cannotWrite) m_cannotWrite(m_target, failure);
    }
    emit roundEnded();
    if (m_again) changed();
}

}  // namespace platform::exchange
