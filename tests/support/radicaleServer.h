#pragma once
// Debian's Radicale, a real CardDAV server, run by a test on a free local
// port in a temporary folder of its own: htpasswd logins, address books laid
// out in its storage, plain HTTP or TLS with a certificate the test makes.
// It dies with the test's process and is stopped when the object goes.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "serverProcess.h"

// A self-signed certificate and its key, made by openssl in a folder.
struct TestCertificate {
    QString certificateFile;
    QString keyFile;
    QByteArray fingerprint;   // SHA-256 of the DER certificate, hex, as a pin holds it
};
// Made for 127.0.0.1 and localhost; `name` makes the file names (two
// certificates in one folder). Empty files on failure.
TestCertificate makeTestCertificate(const QString& folder, const QString& name);

class RadicaleServer {
public:
    RadicaleServer();
    ~RadicaleServer();
    RadicaleServer(const RadicaleServer&) = delete;
    RadicaleServer& operator=(const RadicaleServer&) = delete;

    // Before start(): serve HTTPS with this certificate (from then on, also
    // across a stop() and start()).
    void useTls(const TestCertificate& certificate);
    // Starts it and waits until it answers; false with error() saying why.
    // A second start after stop() keeps the port.
    bool start();
    void stop();
    bool running() const;
    QString error() const;

    // A login (the htpasswd file is read at each login: any time).
    void addUser(const QString& name, const QString& password);
    // The user may read the book and not change it (its cards can still be
    // laid out in the storage). Before start().
    void letReadOnly(const QString& user, const QString& name);
    // An address book of the user's, laid out in the storage; its URL.
    QUrl makeAddressBook(const QString& user, const QString& name, const QString& displayName);

    // http://127.0.0.1:PORT/ (https with TLS).
    QUrl url() const;
    int port() const;
    // The user's principal, /user/.
    QUrl principalUrl(const QString& user) const;
    // The folder of the book's cards in the storage (one .vcf a card).
    QString bookFolder(const QString& user, const QString& name) const;

private:
    QTemporaryDir m_dir;
    ServerProcess m_server;
    TestCertificate m_certificate;
    QString m_readOnly;  // the rights file's rules for read-only books
    QString m_error;
};
