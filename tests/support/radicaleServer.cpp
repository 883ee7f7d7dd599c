#include "radicaleServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

namespace {

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Runs a short program to its end; its output, or a null array on failure.
QByteArray runToEnd(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    QByteArray out = process.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

QString jsonString(const QString& text) {
    QString out = "\"";
    for (QChar c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    int port = probe.serverPort();
    probe.close();
    return port;
}

bool answersOnPort(QProcess& process, int port) {
    QElapsedTimer waited;
    waited.start();
    while (process.state() == QProcess::Running && waited.elapsed() < 20000) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (socket.waitForConnected(200)) return true;
        process.waitForFinished(50);
    }
    return false;
}

TestCertificate makeTestCertificate(const QString& folder, const QString& name) {
    TestCertificate made;
    QString certificate = folder + "/" + name + ".pem";
    QString key = folder + "/" + name + ".key";
    if (runToEnd("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                             "-nodes", "-days", "2", "-subj", "/CN=localhost",
                             "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                             "-keyout", key, "-out", certificate})
            .isNull())
        return made;
    // "sha256 Fingerprint=AB:CD:..."
    QByteArray shown = runToEnd("openssl", {"x509", "-noout", "-fingerprint", "-sha256", "-in", certificate});
    int equals = shown.indexOf('=');
    if (equals < 0) return made;
    made.certificateFile = certificate;
    made.keyFile = key;
    made.fingerprint = shown.mid(equals + 1).trimmed().replace(":", "").toLower();
    return made;
}

RadicaleServer::RadicaleServer() {
    QDir(m_dir.path()).mkpath("storage/collection-root");
    writeFile(m_dir.filePath("users"), "");
}

RadicaleServer::~RadicaleServer() { stop(); }

void RadicaleServer::useTls(const TestCertificate& certificate) { m_certificate = certificate; }

bool RadicaleServer::start() {
    stop();
    m_error.clear();
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (m_port == 0 || attempt > 0) m_port = freePort();
        if (m_port == 0) {
            m_error = "no free port";
            return false;
        }
        QString config = QString("[server]\nhosts = 127.0.0.1:%1\n").arg(m_port);
        if (!m_certificate.certificateFile.isEmpty())
            config += QString("ssl = True\ncertificate = %1\nkey = %2\n")
                          .arg(m_certificate.certificateFile, m_certificate.keyFile);
        config += QString("[auth]\ntype = htpasswd\nhtpasswd_filename = %1\nhtpasswd_encryption = md5\ndelay = 0\n"
                          "[storage]\nfilesystem_folder = %2\n"
                          "[rights]\ntype = owner_only\n[web]\ntype = none\n"
                          "[logging]\nlevel = warning\nmask_passwords = True\n")
                      .arg(m_dir.filePath("users"), m_dir.filePath("storage"));
        if (!writeFile(m_dir.filePath("config"), config.toUtf8())) {
            m_error = "cannot write the config";
            return false;
        }
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        // The server ends with the test's process, however that ends.
        m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process->start("radicale", {"--config", m_dir.filePath("config")});
        if (!m_process->waitForStarted(10000)) {
            m_error = "radicale does not start: " + m_process->errorString();
            m_process.reset();
            return false;
        }
        if (answersOnPort(*m_process, m_port)) return true;
        m_error = QString::fromUtf8(m_process->readAll());
        stop();
        // Another program may have taken the port meanwhile: try another.
    }
    if (m_error.isEmpty()) m_error = "radicale does not answer";
    return false;
}

void RadicaleServer::stop() {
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

bool RadicaleServer::running() const { return m_process && m_process->state() == QProcess::Running; }

QString RadicaleServer::error() const { return m_error; }

void RadicaleServer::addUser(const QString& name, const QString& password) {
    // htpasswd reads the password from its input, as an administrator's
    // script would give it.
    if (runToEnd("htpasswd", {"-i", "-m", m_dir.filePath("users"), name}, password.toUtf8() + "\n").isNull())
        m_error = "htpasswd failed for " + name;
}

QUrl RadicaleServer::makeAddressBook(const QString& user, const QString& name, const QString& displayName) {
    QString folder = bookFolder(user, name);
    QDir().mkpath(folder);
    writeFile(folder + "/.Radicale.props",
              QString("{\"D:displayname\": %1, \"tag\": \"VADDRESSBOOK\"}").arg(jsonString(displayName)).toUtf8());
    return url().resolved(QUrl(QString("/%1/%2/").arg(user, name)));
}

QUrl RadicaleServer::url() const {
    return QUrl(QString("%1://127.0.0.1:%2/").arg(m_certificate.certificateFile.isEmpty() ? "http" : "https").arg(m_port));
}

int RadicaleServer::port() const { return m_port; }

QUrl RadicaleServer::principalUrl(const QString& user) const { return url().resolved(QUrl("/" + user + "/")); }

QString RadicaleServer::bookFolder(const QString& user, const QString& name) const {
    return m_dir.filePath("storage/collection-root/" + user + "/" + name);
}
