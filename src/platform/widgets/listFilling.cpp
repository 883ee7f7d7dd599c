#include "platform/widgets/listFilling.h"

#include "platform/data/database.h"
#include "platform/data/job.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/lists.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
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

}  // namespace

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
    m_job = readListRowsBeside(
        *opened, query, this,
        [this, &db = *opened, open, query, waiting, filled](ListRowsRead read) {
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
        },
        [fonts = fontsOfLists(waiting)](ListRows& rows, const std::stop_token& stop) {
            return measureRowsBeside(fonts, rows, stop);
        });
    if (atOnce()) {
        m_job->join();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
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
