/*
 * Runs Radicale for tests from a temporary folder that holds its users file, its rights file, its
 * storage, and a config written anew at each start. The constructor lays out the empty storage
 * root and users file. addUser and letReadOnly fill the users and rights files, and useTls picks
 * the certificate. start() then writes the config for whichever port ServerProcess tries. Address
 * books are folders written straight into the storage, and an addUser failure is kept in m_error,
 * ahead of the server's own.
 */
#include "radicaleServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Quotes text as a JSON string, escaping only quotes and backslashes: a"b becomes "a\"b".
QString jsonString(const QString& text) {
    QString out = "\"";
    for (QChar c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// Makes two openssl runs: one makes the key and a two-day self-signed certificate, the other
// prints its SHA-256 fingerprint. If either fails, or the output has no '=', every field stays
// empty.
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
    // Keeps the hex after '=', with the colons dropped and the letters lowercased: AB:CD:...
    // becomes abcd.... The file paths are recorded only once this parse has found its '='.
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
    // The lambda runs once for each port ServerProcess tries, so the config it writes always names
    // the port being started on.
    return m_server.start("radicale", [this](int port) {
        QString config = QString("[server]\nhosts = 127.0.0.1:%1\n").arg(port);
        if (!m_certificate.certificateFile.isEmpty())
            config += QString("ssl = True\ncertificate = %1\nkey = %2\n")
                          .arg(m_certificate.certificateFile, m_certificate.keyFile);
        config += QString("[auth]\ntype = htpasswd\nhtpasswd_filename = %1\nhtpasswd_encryption = md5\ndelay = 0\n"
                          "[storage]\nfilesystem_folder = %2\n"
                          "[web]\ntype = none\n"
                          "[logging]\nlevel = warning\nmask_passwords = True\n")
                      .arg(m_dir.filePath("users"), m_dir.filePath("storage"));
        // With no read-only books, owner_only rights are enough; otherwise Radicale uses the
        // rights file that letReadOnly wrote.
        config += m_readOnly.isEmpty()
                      ? QString("[rights]\ntype = owner_only\n")
                      : QString("[rights]\ntype = from_file\nfile = %1\n").arg(m_dir.filePath("rights"));
        writeFile(m_dir.filePath("config"), config.toUtf8());
        return QStringList{"--config", m_dir.filePath("config")};
    });
}

void RadicaleServer::stop() { m_server.stop(); }

bool RadicaleServer::running() const { return m_server.running(); }

// An addUser failure outranks anything the server process reported.
QString RadicaleServer::error() const { return m_error.isEmpty() ? m_server.error() : m_error; }

void RadicaleServer::addUser(const QString& name, const QString& password) {
    // htpasswd reads the password from its input, as an administrator's
    // script would give it.
    if (runToEnd("htpasswd", {"-i", "-m", m_dir.filePath("users"), name}, password.toUtf8() + "\n").isNull())
        m_error = "htpasswd failed for " + name;
}

// Each call appends one rule and rewrites the whole rights file, with the read-only rules first
// and the general rules after them. Each section is named by the length of the rule text so far,
// so the names differ: the first is readOnly0, and the second is named by the first rule's length.
// The user and book names are regex-escaped because these fields are patterns.
void RadicaleServer::letReadOnly(const QString& user, const QString& name) {
    // Radicale's owner_only rules, with the one book read-only before them.
    m_readOnly += QString("[readOnly%1]\nuser: %2\ncollection: %2/%3\npermissions: r\n")
                      .arg(m_readOnly.size())
                      .arg(QRegularExpression::escape(user), QRegularExpression::escape(name));
    writeFile(m_dir.filePath("rights"), (m_readOnly + "[root]\nuser: .+\ncollection:\npermissions: R\n"
                                                      "[principal]\nuser: .+\ncollection: {user}\npermissions: RW\n"
                                                      "[books]\nuser: .+\ncollection: {user}/[^/]+\npermissions: rw\n")
                                             .toUtf8());
}

// The props file tagged VADDRESSBOOK is what makes the folder an address book for Radicale. The
// URL uses the current port, which is 0 before the first start().
QUrl RadicaleServer::makeAddressBook(const QString& user, const QString& name, const QString& displayName) {
    QString folder = bookFolder(user, name);
    QDir().mkpath(folder);
    writeFile(folder + "/.Radicale.props",
              QString("{\"D:displayname\": %1, \"tag\": \"VADDRESSBOOK\"}").arg(jsonString(displayName)).toUtf8());
    return url().resolved(QUrl(QString("/%1/%2/").arg(user, name)));
}

QUrl RadicaleServer::url() const {
    return QUrl(QString("%1://127.0.0.1:%2/").arg(m_certificate.certificateFile.isEmpty() ? "http" : "https").arg(port()));
}

int RadicaleServer::port() const { return m_server.port(); }

QUrl RadicaleServer::principalUrl(const QString& user) const { return url().resolved(QUrl("/" + user + "/")); }

QString RadicaleServer::bookFolder(const QString& user, const QString& name) const {
    return m_dir.filePath("storage/collection-root/" + user + "/" + name);
}
