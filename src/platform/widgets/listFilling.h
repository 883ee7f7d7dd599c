#pragma once
// A page's list of everyone, filled beside the window: the page shows at
// once, and the rows are read and put in order on a job (see
// platform/data/job.h) and handed to the page on the window's thread, which
// builds the list's model of them. Until then the controls that need the
// list show the wait pointer and keep the keys and clicks given them, which
// reach them in order once the list is filled; a close, or any other
// control, is answered at once.
//
// A filling whose rows could not be read (another program held the file
// past the wait, or a read met damage) leaves the page holding none: the
// failure is shown, and the next key or click given to one of its waiting
// controls reads the rows again first, as the filling did, and reaches the
// control once they are in (the file repaired or let go meanwhile). A read
// that fails again is shown again, and the one after waits for the next use.

#include "platform/data/listRows.h"

#include <QCursor>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Database;
class Job;

class ListFilling : public QObject {
    Q_OBJECT
public:
    explicit ListFilling(QObject* parent = nullptr);
    ~ListFilling() override;

    // Reads the list's rows beside the window; a filling under way is
    // stopped first. `filled` runs on the window's thread with the rows
    // (read there, as every read is, where the job could not read them); a
    // read that fails there is shown as every failed read is (showFailure),
    // and `filled` does not run. The waiting controls keep their input till
    // then.
    void fill(Database& db, ListQuery query, QList<QWidget*> waiting, std::function<void(ListRows)> filled);
    // The same on the connection `open` gives, opened first on this thread;
    // where it cannot be opened (another program held the file past the
    // wait), that is shown and the filling has failed, as a failed read.
    void fill(std::function<Database&()> open, ListQuery query, QList<QWidget*> waiting,
              std::function<void(ListRows)> filled);
    bool filling() const { return m_job != nullptr; }
    // Whether the last filling could not read its rows: the next use reads
    // them again.
    bool failed() const { return m_failed.has_value(); }

    // Begins reading a list of the file at this path before its page is
    // built, so that the rows are read while the page is made: the first
    // fill() of the same query on that file takes the read over (its rows
    // are measured in the fonts of that fill's lists). Begun while a
    // ReadsAhead lives, and stopped with it where no fill() took it. `then`
    // runs beside the window with the rows in order, before they are handed
    // over (before they are measured): it reads ahead what the page shows
    // of them, or begins to (it touches no widget).
    static void readAhead(const QString& path, ListQuery query,
                          std::function<void(const ListRows&)> then = {});
    // The reads begun ahead while it lives: those no fill() took are stopped
    // as it goes (a page's build and load are over).
    class ReadsAhead {
    public:
        ReadsAhead();
        ~ReadsAhead();
        ReadsAhead(const ReadsAhead&) = delete;
        ReadsAhead& operator=(const ReadsAhead&) = delete;

    private:
        std::uint64_t m_first;
    };
    // Stops the reading and joins it (the page unloads, or reads the rows
    // itself); the kept input is dropped and a failed filling forgotten.
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Watches the controls for input: while the rows are read (showing the
    // wait pointer), or after a failed filling until their next use.
    void hold(const QList<QWidget*>& waiting, bool showWait = true);
    // The controls go back to their own pointers and stop keeping input.
    void letGo();
    void deliverKeptInput();
    // A filling that could not read its rows, kept for the next use.
    struct Failed {
        std::function<Database&()> open;
        ListQuery query;
        QList<QPointer<QWidget>> waiting;
        std::function<void(ListRows)> filled;
    };
    void awaitNextUse(Failed failed);
    void fillAgain();

    struct Waiting {
        QPointer<QWidget> widget;
        std::optional<QCursor> cursor;  // its own, where it set one
    };
    struct Kept {
        QPointer<QObject> target;
        std::unique_ptr<QEvent> event;
    };
    std::unique_ptr<Job> m_job;
    std::unique_ptr<QObject> m_context;  // of a job begun ahead, where it hands its rows over
    std::vector<Waiting> m_waiting;
    std::vector<Kept> m_kept;
    std::optional<Failed> m_failed;
    bool m_delivering = false;
};

namespace test {
// Each filling begun from now on waits for its rows before fill() returns,
// as a list read on the window's thread would (for tests that look at a
// page's lists at once).
void fillListsAtOnce(bool atOnce);
}  // namespace test

}  // namespace platform
