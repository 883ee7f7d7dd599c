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
    m_job.reset();  // stopped and joined
    letGo();
    hold(waiting);
    m_job = readListRowsBeside(
        db, query, this,
        [this, &db, query, filled = std::move(filled)](ListRowsRead read) {
            // The job is done: it goes once this step is over.
            const std::unique_ptr<Job> done = std::move(m_job);
            guarded([&] { filled(listRowsOf(db, query, std::move(read))); });
            letGo();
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
    letGo();
    m_kept.clear();
}

void ListFilling::hold(const QList<QWidget*>& waiting) {
    const auto watch = [this](QWidget* w) {
        m_waiting.push_back({w, w->testAttribute(Qt::WA_SetCursor) ? std::optional<QCursor>(w->cursor()) : std::nullopt});
        w->setCursor(Qt::WaitCursor);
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
    if (!m_delivering && m_job && isInput(event->type())) {
        m_kept.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace platform
