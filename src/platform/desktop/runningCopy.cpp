#include "platform/desktop/runningCopy.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <unistd.h>

namespace platform {

namespace {

// The running copy's answer once it has taken the files.
constexpr char kTaken = 'K';
// A later start that connects and sends nothing whole is let go after this.
constexpr int kLetGoAfterMs = 10000;

}  // namespace

QString runningCopySocket(const QString& lockPath, const QString& programFolder) {
    const QByteArray both = QFile::encodeName(QFileInfo(lockPath).absoluteFilePath()) + '\0' +
                            QFile::encodeName(QDir(programFolder).absolutePath());
    const QByteArray digest = QCryptographicHash::hash(both, QCryptographicHash::Sha256).toHex().left(16);
    return QFileInfo(lockPath).absolutePath() + QStringLiteral("/kinfolio-%1-%2.socket").arg(getuid()).arg(QLatin1String(digest));
}

bool handToRunningCopy(const QString& socket, const QStringList& files, int waitMs) {
    QLocalSocket door;
    door.connectToServer(socket);
    if (!door.waitForConnected(waitMs)) return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << files;
    door.write(message);
    if (!door.waitForBytesWritten(waitMs)) return false;
    // The running copy answers once it has the files; a refusal closes the
    // connection without an answer.
    while (door.bytesAvailable() < 1)
        if (!door.waitForReadyRead(waitMs)) return false;
    char answer = 0;
    return door.getChar(&answer) && answer == kTaken;
}

RunningCopyDoor::RunningCopyDoor(Take take, QObject* parent)
    : QObject(parent), m_take(std::move(take)), m_server(new QLocalServer(this)) {
    // Only this user may connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &RunningCopyDoor::arrived);
}

RunningCopyDoor::~RunningCopyDoor() { m_server->close(); }

bool RunningCopyDoor::open(const QString& socket) {
    m_server->close();
    if (m_server->listen(socket)) return true;
    // A socket left by a copy that was killed: no copy listens on it now, as
    // this copy holds the lock.
    QLocalServer::removeServer(socket);
    return m_server->listen(socket);
}

void RunningCopyDoor::arrived() {
    while (QLocalSocket* caller = m_server->nextPendingConnection()) {
        connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
        QTimer::singleShot(kLetGoAfterMs, caller, [caller] { caller->abort(); });
        connect(caller, &QLocalSocket::readyRead, this, [this, caller] {
            QDataStream in(caller);
            in.startTransaction();
            QStringList files;
            in >> files;
            if (!in.commitTransaction()) return;
            // Taken or not, the caller's connection has served.
            const QPointer<QLocalSocket> kept(caller);
            const bool taken = !files.isEmpty() && m_take && m_take(files);
            if (!kept) return;
            if (taken) {
                kept->putChar(kTaken);
                kept->flush();
            }
            kept->disconnectFromServer();
        });
    }
}

}  // namespace platform
