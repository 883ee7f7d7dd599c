/*
 * Runs a VCardReader on a thread of its own, which queues cards for next() to take from the front.
 * Both sides share the queue, its byte tally and the end state under one mutex and wake each other
 * through one condition variable. The reader waits while the queue is full, and next() waits while
 * it is empty.
 */
#include "platform/exchange/vcardReadAhead.h"

namespace platform::exchange {

namespace {
// How far the reader may run ahead: a few hundred cards, or some 16 MB of
// them, whichever comes first (a card's pictures over 1 MB wait in files).
constexpr std::size_t kCardsAhead = 256;
constexpr qint64 kBytesAhead = 16 * 1024 * 1024;

// Two bytes per value character plus 64 per property, plus in-memory binaries; binaries in files
// count nothing. Example: a 10-character value gives 10*2+64 = 84.
qint64 bytesOf(const VCard& card) {
    qint64 bytes = 0;
    for (const VCardProperty& p : card.properties) {
        bytes += p.value.size() * qint64(sizeof(QChar)) + 64;
        if (p.data && p.data->inMemory()) bytes += p.data->size();
    }
    return bytes;
}
}  // namespace

// m_thread is declared last, so it starts only once the mutex, queue and flags exist.
VCardReadAhead::VCardReadAhead(QIODevice& in) : m_in(in), m_thread([this] { readAll(); }) {}

VCardReadAhead::~VCardReadAhead() {
    m_stop = true;
    m_changed.notify_all();
    m_thread.join();
}

void VCardReadAhead::readAll() {
    try {
        VCardReader reader(m_in, &m_stop);
        for (;;) {
            Read read;
            const bool more = reader.next(read.card);
            std::unique_lock lock(m_mutex);
            // Nothing is queued at the end: an empty queue with m_ended set makes next() return
            // false with this error.
            if (!more || m_stop) {
                m_ended = true;
                m_endError = reader.fileError();
                m_changed.notify_all();
                return;
            }
            read.position = reader.position();
            read.bytes = bytesOf(read.card);
            // An empty queue always takes the card, even one over kBytesAhead, so reading cannot
            // stall.
            m_changed.wait(lock, [&] {
                return m_stop || m_ready.empty() || (m_ready.size() < kCardsAhead && m_readyBytes + read.bytes <= kBytesAhead);
            });
            if (m_stop) return;
            m_readyBytes += read.bytes;
            m_ready.push_back(std::move(read));
            m_changed.notify_all();
        }
    } catch (...) {
        std::lock_guard lock(m_mutex);
        m_failure = std::current_exception();
        m_ended = true;
        m_changed.notify_all();
    }
}

bool VCardReadAhead::next(VCard& card) {
    Read read;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_ready.empty() || m_ended; });
        if (m_ready.empty()) {
            if (m_failure) std::rethrow_exception(m_failure);
            m_fileError = m_endError;
            card = VCard{};
            return false;
        }
        read = std::move(m_ready.front());
        m_ready.pop_front();
        m_readyBytes -= read.bytes;
        m_changed.notify_all();
    }
    card = std::move(read.card);
    m_position = read.position;
    return true;
}

}  // namespace platform::exchange
