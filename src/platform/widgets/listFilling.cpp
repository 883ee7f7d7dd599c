#include "platform/widgets/listFilling.h"

#include "platform/data/database.h"
#include "platform/data/job.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/lists.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace platform {

namespace {

bool& atOnce() {
    static bool waits = false;
    return waits;
}

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// A press, not its release: one click or key reads a failed list once.
bool beginsInput(QEvent::Type type) {
    return isInput(type) && type != QEvent::KeyRelease && type != QEvent::MouseButtonRelease;
}

// The fonts of the lists among the controls and inside them (a combo box's
// drop-down list), each once, for the job to measure the rows in.
QList<QFont> fontsOfLists(const QList<QWidget*>& controls) {
    QList<QFont> fonts;
    QStringList keys;
    const auto note = [&](const ListBox* list) {
        const QFont font = list->font();
        if (keys.contains(font.key())) return;
        keys << font.key();
        fonts << fontForAnotherThread(font);
    };
    for (QWidget* w : controls) {
        if (!w) continue;
        if (auto* list = qobject_cast<ListBox*>(w)) note(list);
        for (const ListBox* inner : w->findChildren<ListBox*>()) note(inner);
    }
    return fonts;
}

// The fonts a read begun ahead measures its rows in, given on the window's
// thread once the page's lists exist.
class FontsToCome {
public:
    void give(QList<QFont> fonts) {
        {
            const std::lock_guard<std::mutex> lock(m_guard);
            m_fonts = std::move(fonts);
        }
        m_given.notify_all();
    }
    // Nothing where the job is stopped first.
    std::optional<QList<QFont>> await(const std::stop_token& stop) {
        std::unique_lock<std::mutex> lock(m_guard);
        if (!m_given.wait(lock, stop, [this] { return m_fonts.has_value(); })) return std::nullopt;
        return m_fonts;
    }

private:
    std::mutex m_guard;
    std::condition_variable_any m_given;
    std::optional<QList<QFont>> m_fonts;
};

using RowsTaker = std::function<void(ListRowsRead)>;

struct ReadAhead {
    std::uint64_t id;
    QString path;
    ListQuery query;
    std::shared_ptr<FontsToCome> fonts;
    std::shared_ptr<RowsTaker> taker;  // set by the fill() that takes the read
    std::unique_ptr<QObject> context;  // where the rows are handed over
    std::unique_ptr<Job> job;
};

struct ReadsAheadList {
    std::vector<ReadAhead> reads;
    std::uint64_t next = 0;
    int scopes = 0;
};

ReadsAheadList& readsAhead() {
    static ReadsAheadList list;
    return list;
}

RowsFinish measuredIn(QList<QFont> fonts) {
    return [fonts = std::move(fonts)](ListRows& rows, const std::stop_token& stop) {
        return measureRowsBeside(fonts, rows, stop);
    };
}

}  // namespace

void ListFilling::readAhead(const QString& path, ListQuery query, std::function<void(const ListRows&)> then) {
    ReadsAheadList& list = readsAhead();
    if (list.scopes == 0) return;
    ReadAhead ahead{list.next++, path, query, std::make_shared<FontsToCome>(), std::make_shared<RowsTaker>(),
                    std::make_unique<QObject>(), {}};
    // The file is opened as the page opens it, which learns its state (found
    // damaged and salvaged since, say) before the job chooses what to read;
    // the page then takes the same connection, kept idle meanwhile.
    std::optional<Database> db;
    try {
        db.emplace(path);
    } catch (const DbError&) {
        return;  // the page meets the file's trouble as it opens it
    }
    ahead.job = readListRowsBeside(
        *db, std::move(query), ahead.context.get(),
        [taker = ahead.taker](ListRowsRead read) {
            if (*taker) (*taker)(std::move(read));
        },
        [fonts = ahead.fonts, then = std::move(then)](ListRows& rows, const std::stop_token& stop) {
            if (then) then(rows);  // begun first: it may go on beside the measuring and the handing over
            const std::optional<QList<QFont>> given = fonts->await(stop);
            return given && measureRowsBeside(*given, rows, stop);
        });
    list.reads.push_back(std::move(ahead));
}

ListFilling::ReadsAhead::ReadsAhead() : m_first(readsAhead().next) { ++readsAhead().scopes; }

ListFilling::ReadsAhead::~ReadsAhead() {
    ReadsAheadList& list = readsAhead();
    --list.scopes;
    std::erase_if(list.reads, [this](const ReadAhead& ahead) { return ahead.id >= m_first; });  // stopped, joined
}

ListFilling::ListFilling(QObject* parent) : QObject(parent) {}

ListFilling::~ListFilling() { stop(); }

void ListFilling::fill(Database& db, ListQuery query, QList<QWidget*> waiting, std::function<void(ListRows)> filled) {
    fill([&db]() -> Database& { return db; }, std::move(query), std::move(waiting), std::move(filled));
}

void ListFilling::fill(std::function<Database&()> open, ListQuery query, QList<QWidget*> waiting,
                       std::function<void(ListRows)> filled) {
    m_job.reset();  // stopped and joined
    m_failed.reset();
    letGo();
    Database* opened = nullptr;
    guarded([&] { opened = &open(); });
    if (!opened) {
        awaitNextUse(Failed{std::move(open), std::move(query), {waiting.begin(), waiting.end()}, std::move(filled)});
        return;
    }
    hold(waiting);
    Database& db = *opened;
    RowsTaker take = [this, &db, open, query, waiting, filled](ListRowsRead read) {
        // The job is done: it goes once this step is over.
        const std::unique_ptr<Job> done = std::move(m_job);
        bool rowsRead = false;
        guarded([&] {
            ListRows rows = listRowsOf(db, query, std::move(read));
            rowsRead = true;
            filled(std::move(rows));
        });
        letGo();
        if (!rowsRead) awaitNextUse(Failed{open, query, {waiting.begin(), waiting.end()}, filled});
        deliverKeptInput();
    };
    std::vector<ReadAhead>& reads = readsAhead().reads;
    const auto ahead = std::find_if(reads.begin(), reads.end(), [&](const ReadAhead& read) {
        return read.path == db.path() && read.query == query;
    });
    if (ahead != reads.end()) {
        *ahead->taker = std::move(take);
        ahead->fonts->give(fontsOfLists(waiting));
        m_job = std::move(ahead->job);
        m_context = std::move(ahead->context);
        reads.erase(ahead);
    } else {
        m_job = readListRowsBeside(db, query, this, std::move(take), measuredIn(fontsOfLists(waiting)));
        m_context.reset();
    }
    if (atOnce()) {
        m_job->join();
        QCoreApplication::sendPostedEvents(m_context ? m_context.get() : this, QEvent::MetaCall);
    }
}

void test::fillListsAtOnce(bool waits) { atOnce() = waits; }

void ListFilling::stop() {
    m_job.reset();
    m_failed.reset();
    letGo();
    m_kept.clear();
}

void ListFilling::awaitNextUse(Failed failed) {
    QList<QWidget*> waiting;
    for (const QPointer<QWidget>& w : failed.waiting)
        if (w) waiting << w.data();
    m_failed = std::move(failed);
    hold(waiting, false);
}

void ListFilling::fillAgain() {
    Failed failed = std::move(*m_failed);
    m_failed.reset();
    QList<QWidget*> waiting;
    for (const QPointer<QWidget>& w : failed.waiting)
        if (w) waiting << w.data();
    fill(std::move(failed.open), std::move(failed.query), waiting, std::move(failed.filled));
}

void ListFilling::hold(const QList<QWidget*>& waiting, bool showWait) {
    const auto watch = [this, showWait](QWidget* w) {
        m_waiting.push_back({w, w->testAttribute(Qt::WA_SetCursor) ? std::optional<QCursor>(w->cursor()) : std::nullopt});
        if (showWait) w->setCursor(Qt::WaitCursor);
        w->installEventFilter(this);
    };
    for (QWidget* w : waiting) {
        if (!w) continue;
        watch(w);
        for (QWidget* inner : w->findChildren<QWidget*>()) watch(inner);
    }
}

void ListFilling::letGo() {
    for (const Waiting& w : std::exchange(m_waiting, {})) {
        if (!w.widget) continue;
        w.widget->removeEventFilter(this);
        if (w.cursor)
            w.widget->setCursor(*w.cursor);
        else
            w.widget->unsetCursor();
    }
}

void ListFilling::deliverKeptInput() {
    m_delivering = true;
    for (Kept& kept : std::exchange(m_kept, {}))
        if (kept.target) QCoreApplication::sendEvent(kept.target, kept.event.get());
    m_delivering = false;
}

bool ListFilling::eventFilter(QObject* watched, QEvent* event) {
    // The first use after a failed filling reads the rows again; the input
    // waits for them as during any filling.
    if (!m_delivering && m_failed && beginsInput(event->type())) fillAgain();
    if (!m_delivering && m_job && isInput(event->type())) {
        m_kept.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace platform
