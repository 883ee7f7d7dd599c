#include "answerProxy.h"

#include "radicaleServer.h"

#include <QFile>
#include <csignal>
#include <sys/prctl.h>

AnswerProxy::AnswerProxy() { setFault({}); }

AnswerProxy::~AnswerProxy() {
    if (!m_process) return;
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool AnswerProxy::start(int upstreamPort) {
    m_port = freePort();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start("python3", {KINFOLIO_ANSWER_PROXY, QString::number(m_port), QString::number(upstreamPort),
                                 m_dir.filePath("fault")});
    if (!m_process->waitForStarted(10000)) {
        m_error = "python3 does not start: " + m_process->errorString();
        return false;
    }
    if (answersOnPort(*m_process, m_port)) return true;
    m_error = "the proxy does not answer: " + QString::fromUtf8(m_process->readAll());
    return false;
}

QUrl AnswerProxy::through(const QUrl& url) const {
    QUrl out = url;
    out.setPort(m_port);
    return out;
}

void AnswerProxy::setFault(const QString& fault) {
    QFile file(m_dir.filePath("fault"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(fault.toUtf8());
}
