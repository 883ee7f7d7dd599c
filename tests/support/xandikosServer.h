#pragma once
// Debian's Xandikos, a real CardDAV server, run by a test on a free loopback
// port in a temporary folder of its own, with its default address book.
// Xandikos has no logins: it is reached through the tests' own small proxy
// (basicLoginProxy.py), which lets through only requests carrying HTTP Basic
// with the one user and password.

#include "serverProcess.h"

#include <QString>
#include <QTemporaryDir>
#include <QUrl>

class XandikosServer {
public:
    XandikosServer(const QString& user, const QString& password);
    bool start();
    QString error() const;
    // The address book, through the proxy.
    QUrl bookUrl() const;

private:
    QTemporaryDir m_dir;
    QString m_user, m_password;
    ServerProcess m_xandikos, m_proxy;
};
