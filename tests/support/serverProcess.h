#pragma once
// A real server a test runs as a process of its own on a free loopback port:
// started, waited for until it answers, ended with the test's process however
// that ends, and stopped when the object goes. Radicale, Xandikos and its
// login proxy, and sabre/dav under PHP's built-in server all run through it.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// A port nothing listens on now (the kernel's pick for a socket of ours).
int freeLocalPort();

// Runs a short program to its end; its output, or a null array on failure.
QByteArray runToEnd(const QString& program, const QStringList& arguments, const QByteArray& input = {});

class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts `program` with the arguments made for a port and waits until
    // the port answers. The port of an earlier start is tried first; another
    // program may have taken it, so a few others after it. False with
    // error() saying why.
    bool start(const QString& program, const std::function<QStringList(int port)>& arguments,
               const QString& workingFolder = {}, const QProcessEnvironment& environment = {});
    void stop();
    bool running() const;
    int port() const { return m_port; }
    QString error() const { return m_error; }

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
};
