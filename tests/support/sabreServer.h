#pragma once
// Debian's sabre/dav (php-sabre-dav), a real CardDAV server, run by a test
// under PHP's built-in server on a free loopback port: its documented
// address book server (sabreServer.php; the package's example stops at PHP
// 8's notices), in a temporary folder holding its SQLite database, made from
// the package's own SQL files. It asks for HTTP Digest
// logins and offers no sync-collection report.

#include "serverProcess.h"

#include <QString>
#include <QTemporaryDir>
#include <QUrl>

class SabreServer {
public:
    // One user (plain letters and digits) with one address book, "contacts".
    SabreServer(const QString& user, const QString& password);
    bool start();
    QString error() const;
    QUrl bookUrl() const;

private:
    QTemporaryDir m_dir;
    QString m_user, m_password;
    QString m_error;
    ServerProcess m_php;
};
