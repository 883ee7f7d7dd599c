/*
 * Runs the proxy script under python3 and steers it only through two files in its own temporary
 * folder: the fault file it reads, and the log it writes each request it passes to.
 */
#include "answerProxy.h"

#include <QFile>

// The fault file exists, empty, before the proxy starts, so from the start every answer is passed
// on.
AnswerProxy::AnswerProxy() { setFault({}); }

AnswerProxy::~AnswerProxy() = default;

bool AnswerProxy::start(int upstreamPort) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ANSWER_PROXY_LOG", m_dir.filePath("log"));
    return m_server.start(
        "python3",
        [&](int port) {
            return QStringList{KINFOLIO_ANSWER_PROXY, QString::number(port), QString::number(upstreamPort),
                               m_dir.filePath("fault")};
        },
        {}, environment);
}

QUrl AnswerProxy::through(const QUrl& url) const {
    QUrl out = url;
    out.setPort(m_server.port());
    return out;
}

void AnswerProxy::setFault(const QString& fault) {
    QFile file(m_dir.filePath("fault"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(fault.toUtf8());
}

QStringList AnswerProxy::requests() const {
    QFile file(m_dir.filePath("log"));
    // Before any request is logged there is no file to read, which gives no requests.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}
