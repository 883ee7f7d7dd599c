#pragma once
// A D-Bus session of the test's own (dbus-run-session), with Debian's
// gnome-keyring-daemon serving the Secret Service in it, its login keyring
// made and unlocked with a password fed on its standard input, its files in
// a temporary home. Or, for the case of a desktop without a keyring, a
// session bus on which no Secret Service runs nor can be started.
// Programs the test starts use it through environment(); the test's own
// process through useInThisProcess(), once, before anything in it talks to
// D-Bus (GIO keeps one session bus a process, and ends the process when
// that bus goes: a session used in-process is kept until the process ends).

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class KeyringSession {
public:
    enum class Kind { Keyring, NoKeyring };
    explicit KeyringSession(Kind kind = Kind::Keyring);
    ~KeyringSession();
    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;

    bool started() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // The session's bus, and the home its keyring keeps its files in.
    QString busAddress() const { return m_address; }
    QString home() const;
    // The base environment with the session's bus and home (HOME, the XDG
    // folders) set.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    // What `secret-tool lookup ATTRIBUTE VALUE...` finds in the keyring
    // (empty where nothing), through the session's bus.
    QString lookup(const QStringList& attributes) const;

    // A keyring session for this process, started the first time: the
    // process's session bus from then on (DBUS_SESSION_BUS_ADDRESS; nothing
    // else of the process's environment changes).
    static KeyringSession& useInThisProcess();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_address;
    QString m_error;
};
