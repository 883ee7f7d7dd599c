#include "answerProxy.h"

#include <QFile>

AnswerProxy::AnswerProxy() { setFault({}); }

AnswerProxy::~AnswerProxy() = default;

bool AnswerProxy::start(int upstreamPort) {
    return m_server.start("python3", [&](int port) {
        return QStringList{KINFOLIO_ANSWER_PROXY, QString::number(port), QString::number(upstreamPort),
                           m_dir.filePath("fault")};
    });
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
