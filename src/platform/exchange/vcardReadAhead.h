#pragma once
// A vCard file read on a thread of its own, a few cards ahead of the caller:
// reading a card (its lines unfolded, its text decoded, its pictures' base64
// decoded) goes on while the caller takes the card before it in. It gives the
// same cards, in the same order, with the same notes, as VCardReader.

#include "platform/exchange/vcard.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace platform::exchange {

class VCardReadAhead {
public:
    // The device is read on the reader's thread only, until this object is
    // destroyed: the caller does not touch it meanwhile.
    explicit VCardReadAhead(QIODevice& in);
    // Stops the reading (at the block being read) and waits for its thread.
    ~VCardReadAhead();
    VCardReadAhead(const VCardReadAhead&) = delete;
    VCardReadAhead& operator=(const VCardReadAhead&) = delete;

    // As VCardReader::next: the next card; false at the end.
    bool next(VCard& card);
    // As VCardReader's, once next() has said false.
    QString fileError() const { return m_fileError; }
    // How far into the device the cards handed out so far go, in bytes.
    qint64 position() const { return m_position; }

private:
    void readAll();

    struct Read {
        VCard card;
        qint64 position = 0;
        qint64 bytes = 0;  // what the card holds in memory, about
    };
    QIODevice& m_in;
    std::atomic_bool m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Read> m_ready;
    qint64 m_readyBytes = 0;
    bool m_ended = false;
    QString m_endError;
    std::exception_ptr m_failure;
    QString m_fileError;
    qint64 m_position = 0;
    std::thread m_thread;
};

}  // namespace platform::exchange
