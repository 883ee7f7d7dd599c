/*
 * Runs Xandikos on the port handed to the first argument list, serving its own temporary folder,
 * then starts the Basic-login proxy under python3 with Xandikos's port. The user and password
 * reach the proxy only through its environment. bookUrl points at the proxy's port, so it holds
 * only after start returns true.
 */
#include "xandikosServer.h"

XandikosServer::XandikosServer(const QString& user, const QString& password) : m_user(user), m_password(password) {}

bool XandikosServer::start() {
    const bool started = m_xandikos.start("xandikos", [this](int port) {
        return QStringList{"-d", m_dir.path(), "--defaults", "-l", "127.0.0.1", "-p", QString::number(port)};
    });
    // The proxy's arguments need Xandikos's port, so the proxy is not started when Xandikos fails.
    if (!started) return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PROXY_USER", m_user);
    environment.insert("PROXY_PASSWORD", m_password);
    return m_proxy.start(
        "python3",
        [this](int port) {
            return QStringList{KINFOLIO_TEST_SUPPORT "/basicLoginProxy.py", QString::number(port),
                               QString::number(m_xandikos.port())};
        },
        {}, environment);
}

// Joins both processes' messages with nothing between them; either may be empty.
QString XandikosServer::error() const { return m_xandikos.error() + m_proxy.error(); }

QUrl XandikosServer::bookUrl() const {
    return QUrl(QString("http://127.0.0.1:%1/user/contacts/addressbook/").arg(m_proxy.port()));
}
