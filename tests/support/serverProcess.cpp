/*
 * Helpers for tests that run outside programs. freeLocalPort asks the kernel for an unused
 * loopback port, and runToEnd runs a short command to completion. ServerProcess starts a server,
 * polls its port until it accepts a connection, and stops it. A port is known free only at the
 * moment it is probed, so ServerProcess retries with fresh ones.
 */
#include "serverProcess.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>
#include <sys/prctl.h>

namespace {

bool answers(int port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    // A connection accepted within 200 ms counts as the server being up.
    return socket.waitForConnected(200);
}

}  // namespace

int freeLocalPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    int port = probe.serverPort();
    probe.close();
    return port;
}

QByteArray runToEnd(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    QByteArray out = process.readAllStandardOutput();
    // A successful run with no output gives an empty array, not a null one, so callers tell
    // success from failure with isNull().
    return out.isNull() ? QByteArray("") : out;
}

ServerProcess::~ServerProcess() { stop(); }

bool ServerProcess::start(const QString& program, const std::function<QStringList(int port)>& arguments,
                          const QString& workingFolder, const QProcessEnvironment& environment) {
    stop();
    m_error.clear();
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The first attempt reuses the previous port, so a restart keeps its URL; later attempts
        // pick new ones.
        if (m_port == 0 || attempt > 0) m_port = freeLocalPort();
        if (m_port == 0) {
            m_error = "no free port";
            return false;
        }
        const QStringList made = arguments(m_port);
        m_process = std::make_unique<QProcess>();
        // Merged channels let readAll() below return the server's error messages as well as its
        // ordinary output.
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        if (!workingFolder.isEmpty()) m_process->setWorkingDirectory(workingFolder);
        if (!environment.isEmpty()) m_process->setProcessEnvironment(environment);
        // The server ends with the test's process, however that ends.
        m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process->start(program, made);
        if (!m_process->waitForStarted(10000)) {
            m_error = program + " does not start: " + m_process->errorString();
            m_process.reset();
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        while (m_process->state() == QProcess::Running && waited.elapsed() < 20000) {
            if (answers(m_port)) return true;
            // Serves both as a 50 ms pause between probes and as the check that ends the loop once
            // the server exits.
            m_process->waitForFinished(50);
        }
        m_error = QString::fromUtf8(m_process->readAll());
        stop();
    }
    // Reached after five failed attempts; the server's last output, if it printed any, is kept as
    // the error.
    if (m_error.isEmpty()) m_error = program + " does not answer";
    return false;
}

void ServerProcess::stop() {
    if (!m_process) return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

bool ServerProcess::running() const { return m_process && m_process->state() == QProcess::Running; }
