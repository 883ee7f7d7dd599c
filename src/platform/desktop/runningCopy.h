#pragma once
// Files handed from a later start of the program to the copy that runs: the
// copy that holds the per-user lock listens on a local socket of its own
// beside the lock, and a later start given files sends their paths there
// and ends once the running copy has taken them.

#include <QObject>
#include <QStringList>
#include <functional>

class QLocalServer;

namespace platform {

// The socket of the copy that holds the lock at lockPath and runs from the
// program folder: in the lock's folder (the user's own runtime folder), named
// after the user and a digest of both, so that a copy from another program
// folder is not handed this one's files.
QString runningCopySocket(const QString& lockPath, const QString& programFolder);

// A later start: hands the absolute paths of the files to the copy listening
// at the socket. True once that copy has taken them; false where none
// listens, it refuses them, or it does not answer within waitMs.
bool handToRunningCopy(const QString& socket, const QStringList& files, int waitMs = 5000);

// The running copy's side. `take` is called with each list of files handed
// over, on the thread of the event loop, and says whether it took them (the
// later start is told so).
class RunningCopyDoor : public QObject {
    Q_OBJECT
public:
    using Take = std::function<bool(const QStringList& files)>;
    explicit RunningCopyDoor(Take take, QObject* parent = nullptr);
    ~RunningCopyDoor() override;
    // Listens at the socket, replacing one a copy killed on its way left:
    // only the copy that holds the lock calls it. False where it cannot.
    bool open(const QString& socket);

private:
    void arrived();
    Take m_take;
    QLocalServer* m_server;
};

}  // namespace platform
