/*
 * Starts dbus-run-session running a bash script, with a temporary home and runtime folder. The
 * constructor reads the script's standard output until READY and takes the bus address from its
 * ADDRESS line; any failure leaves its reason in m_error. The script lives until its standard
 * input closes, which the destructor does. environment() points other programs at the session's
 * home and bus, and lookup() runs secret-tool through it. useInThisProcess() keeps one session
 * that is never freed and makes it the process's bus.
 */
#include "keyringSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace {

// A session bus with no service files: nothing can be started on it.
const char* kPlainBus = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Runs inside the session: says the bus's address, starts the keyring
// (unlocked with the password on its stdin) and waits until it owns its
// name, says READY, then lives until the test closes its input.
const char* kScript = R"(
echo "ADDRESS $DBUS_SESSION_BUS_ADDRESS"
if [ "$KEYRING" = yes ]; then
  printf 'keyring-password' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  for i in $(seq 1 200); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
      break
    fi
    sleep 0.05
  done
fi
echo READY
read -r _
[ -n "$keyring" ] && kill "$keyring" 2>/dev/null
exit 0
)";

}  // namespace

KeyringSession::KeyringSession(Kind kind) {
    // Without a folder no process is made, so started() is false and the destructor has nothing to
    // end.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    QDir(m_dir.path()).mkpath(QStringLiteral("home/.local/share"));
    QDir(m_dir.path()).mkpath(QStringLiteral("home/.config"));
    QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
    // The runtime folder is made readable and writable by its owner alone.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QStringList arguments;
    // A session without a keyring gets the plain bus configuration; a keyring session runs on
    // dbus-run-session's own session configuration.
    if (kind == Kind::NoKeyring) {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write(kPlainBus);
        file.close();
        arguments << QStringLiteral("--config-file=%1").arg(config);
    }
    // "--" ends dbus-run-session's own options; what follows is the command run inside the
    // session.
    arguments << QStringLiteral("--") << QStringLiteral("bash") << QStringLiteral("-c") << QString::fromLatin1(kScript);
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = environment();
    // m_address is still empty here, so environment() keeps any inherited bus address; removing it
    // leaves the script only the new session's address, which dbus-run-session sets.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // The script starts gnome-keyring-daemon only when this is "yes".
    env.insert(QStringLiteral("KEYRING"), kind == Kind::Keyring ? QStringLiteral("yes") : QStringLiteral("no"));
    m_process->setProcessEnvironment(env);
    // Standard error is kept apart so only the script's own lines are scanned for ADDRESS and
    // READY, and the errors can be reported whole.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(QStringLiteral("dbus-run-session"), arguments);
    if (!m_process->waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-run-session did not start: %1").arg(m_process->errorString());
        return;
    }
    QByteArray said;
    const QDeadlineTimer deadline(20000);
    // Output is gathered across waits of up to 100 ms each, since a line may arrive in pieces; the
    // loop gives up after 20 s in all, or as soon as the process ends.
    while (!said.contains("READY\n") && !deadline.hasExpired() && m_process->state() == QProcess::Running) {
        m_process->waitForReadyRead(100);
        said += m_process->readAllStandardOutput();
    }
    for (const QByteArray& line : said.split('\n'))
        if (line.startsWith("ADDRESS ")) m_address = QString::fromUtf8(line.mid(8));
    // Both READY and an address are needed; the error gives what the script said on both of its
    // outputs.
    if (!said.contains("READY\n") || m_address.isEmpty())
        m_error = QStringLiteral("the session did not start: %1 %2")
                      .arg(QString::fromUtf8(said), QString::fromUtf8(m_process->readAllStandardError()));
}

KeyringSession::~KeyringSession() {
    if (!m_process || m_process->state() == QProcess::NotRunning) return;
    // Closing its input ends the script's read, after which it kills the keyring and exits; a
    // process that is still running after 5 s is killed.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

QString KeyringSession::home() const { return m_dir.filePath(QStringLiteral("home")); }

QProcessEnvironment KeyringSession::environment(QProcessEnvironment base) const {
    base.insert(QStringLiteral("HOME"), home());
    base.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
    base.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    base.remove(QStringLiteral("DISPLAY"));
    // Until an address is known, the base's own bus address is left as it is.
    if (!m_address.isEmpty()) base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    return base;
}

QString KeyringSession::lookup(const QStringList& attributes) const {
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("lookup")} + attributes);
    // If secret-tool fails to start or finish within 10 s, what it printed so far, often nothing,
    // is returned.
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

KeyringSession& KeyringSession::useInThisProcess() {
    // Never destroyed: the process's bus must outlive every use of it.
    static KeyringSession* session = [] {
        auto* s = new KeyringSession(Kind::Keyring);
        // Only a session that started changes the process's bus; one that failed is still
        // returned, so the caller can check started() and error().
        if (s->started()) qputenv("DBUS_SESSION_BUS_ADDRESS", s->busAddress().toLocal8Bit());
        return s;
    }();
    return *session;
}
