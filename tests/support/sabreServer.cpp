/*
 * Builds sabre/dav's SQLite database in the constructor. It runs the package's three example SQL
 * files in order, then adds one user, principal and address book, and start() runs PHP's built-in
 * server on the result. Any failure in the constructor lands in m_error and makes start() refuse.
 */
#include "sabreServer.h"

#include "sqliteShell.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {

// The package's SQL files, which make its database.
const QString kExamples = "/usr/share/doc/php-sabre-dav/examples/";

}  // namespace

SabreServer::SabreServer(const QString& user, const QString& password) : m_user(user), m_password(password) {
    QDir(m_dir.path()).mkpath("data");
    const QString database = m_dir.filePath("data/db.sqlite");
    for (const char* part : {"users", "principals", "addressbooks"}) {
        QFile sql(kExamples + "sql/sqlite." + part + ".sql");
        if (!sql.open(QIODevice::ReadOnly)) {
            m_error = "no " + sql.fileName();
            return;
        }
        const QString said = sqliteShell(database, QString::fromUtf8(sql.readAll()));
        if (!said.isEmpty()) m_error += said;
    }
    // The example's realm, as its Digest login hashes it.
    const QByteArray digest =
        QCryptographicHash::hash((user + ":SabreDAV:" + password).toUtf8(), QCryptographicHash::Md5).toHex();
    // The stored digesta1 is the MD5 hex of user:SabreDAV:password. The user name goes into these
    // statements and into the principal and book URIs as it is.
    m_error += sqliteShell(
        database, QString("INSERT INTO users (username, digesta1) VALUES ('%1', '%2');"
                          "INSERT INTO principals (uri, displayname) VALUES ('principals/%1', '%1');"
                          "INSERT INTO addressbooks (principaluri, displayname, uri, description, ctag) "
                          "VALUES ('principals/%1', 'Contacts', 'contacts', '', 1);")
                      .arg(user, QString::fromLatin1(digest)));
}

bool SabreServer::start() {
    if (!m_error.isEmpty()) return false;
    // The server opens data/db.sqlite from the folder it runs in.
    return m_php.start(
        "php",
        [](int port) {
            // The script's path is fixed at compile time from KINFOLIO_TEST_SUPPORT, and the third
            // start() argument makes m_dir the working folder.
            return QStringList{"-S", QString("127.0.0.1:%1").arg(port), KINFOLIO_TEST_SUPPORT "/sabreServer.php"};
        },
        m_dir.path());
}

// Constructor errors and the server's errors both appear, in that order.
QString SabreServer::error() const { return m_error + m_php.error(); }

QUrl SabreServer::bookUrl() const {
    return QUrl(QString("http://127.0.0.1:%1/addressbooks/%2/contacts/").arg(m_php.port()).arg(m_user));
}
