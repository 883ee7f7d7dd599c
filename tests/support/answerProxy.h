#pragma once
// A proxy on a free local port between the program and a real server
// (answerProxy.py, run by python3): it passes every request on, and spoils
// the answers of the kind the test names, as a faulty or unusual server
// would. Stopped when the object goes, and dies with the test's process.

#include "serverProcess.h"

#include <QString>
#include <QTemporaryDir>
#include <QUrl>

class AnswerProxy {
public:
    AnswerProxy();
    ~AnswerProxy();
    AnswerProxy(const AnswerProxy&) = delete;
    AnswerProxy& operator=(const AnswerProxy&) = delete;

    // Starts it in front of the server listening on upstreamPort; false with
    // error() saying why.
    bool start(int upstreamPort);
    QString error() const { return m_server.error(); }
    // The address `url` of the server has through the proxy.
    QUrl through(const QUrl& url) const;

    // The fault to make from the next request on ("no-href NAME", ...; the
    // list is in answerProxy.py); empty: none, every answer passed on.
    void setFault(const QString& fault);
    // The requests passed since the start, one "METHOD PATH FAULT [ARGUMENTS]"
    // each, in order.
    QStringList requests() const;

private:
    QTemporaryDir m_dir;
    ServerProcess m_server;
};
