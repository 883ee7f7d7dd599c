// libsecret's headers come first: Qt's keywords (signals, slots) would
// otherwise be read as macros inside GIO's.
#include <libsecret/secret.h>

#include "platform/keyring/keyring.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::keyring {

namespace {

// Milliseconds a keyring call may run before a Deadline cancels it; atomic, as any thread may set
// it.
std::atomic_int g_waitMs{3000};

// Items are matched by two string attributes, server and user; built once, as libsecret takes the
// schema by pointer.
const SecretSchema* schema() {
    static const SecretSchema s = {"org.kinfolio.SyncAccount",
                                   SECRET_SCHEMA_NONE,
                                   {{"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Cancels a call that has not been answered within the wait: a keyring whose
// unlock prompt never shows (no prompter on a plain window manager) would
// otherwise hold the caller for D-Bus's own timeout, or for ever.
class Deadline {
public:
    // The watcher waits up to the timeout for the destructor to set m_finished; if time runs out
    // first, it cancels, and the libsecret call given cancellable() returns with an error. The
    // timeout is read once here, so setKeyringWaitMs() only affects later deadlines.
    Deadline() : m_cancellable(g_cancellable_new()) {
        const int ms = g_waitMs.load();
        m_thread = std::thread([this, ms] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_finished; }))
                g_cancellable_cancel(m_cancellable);
        });
    }
    // m_finished is set under the mutex so the watcher cannot miss the wake; the join precedes the
    // unref so the thread never cancels a freed object.
    ~Deadline() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
        g_object_unref(m_cancellable);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    GCancellable* cancellable() const { return m_cancellable; }

private:
    GCancellable* m_cancellable;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// What an error of libsecret means to the caller, and frees it.
Status failed(GError* error) {
    // Only errors saying no secret service exists or can be started give NoKeyring; any other
    // error, or none, gives Failed.
    Status status = Status::Failed;
    if (error && error->domain == G_DBUS_ERROR &&
        (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
         error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND || error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED))
        status = Status::NoKeyring;
    if (error) g_error_free(error);
    return status;
}

// With a name, asks whether it has an owner now; with null, whether the secrets service is among
// the names the bus can start. A call error or the one-second timeout gives false.
bool nameAnswers(GDBusConnection* bus, const char* method, const char* name) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        name ? g_variant_new("(s)", name) : nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
    if (!reply) {
        g_error_free(error);
        return false;
    }
    bool answers = false;
    if (name) {
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        answers = owned;
    } else {
        GVariantIter* names = nullptr;
        g_variant_get(reply, "(as)", &names);
        const gchar* each = nullptr;
        while (g_variant_iter_loop(names, "&s", &each))
            if (g_strcmp0(each, "org.freedesktop.secrets") == 0) answers = true;
        g_variant_iter_free(names);
    }
    g_variant_unref(reply);
    return answers;
}

}  // namespace

int keyringWaitMs() { return g_waitMs.load(); }
void setKeyringWaitMs(int ms) { g_waitMs = ms; }

bool keyringOnTheBus() {
    GError* error = nullptr;
    // Only an address the environment names: no bus is started for the
    // question (GIO would otherwise try dbus-launch on an X display).
    const gchar* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    // With no address set, the bus is looked for as the socket in the runtime directory; absent
    // that, there is none to ask.
    if (!address || !*address) {
        const gchar* runtime = g_getenv("XDG_RUNTIME_DIR");
        gchar* socket = runtime ? g_build_filename(runtime, "bus", nullptr) : nullptr;
        const bool there = socket && g_file_test(socket, G_FILE_TEST_EXISTS);
        g_free(socket);
        if (!there) return false;
    }
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_error_free(error);
        return false;
    }
    // A running service and one the bus would start on demand both count.
    const bool answers = nameAnswers(bus, "NameHasOwner", "org.freedesktop.secrets") ||
                         nameAnswers(bus, "ListActivatableNames", nullptr);
    g_object_unref(bus);
    return answers;
}

Status storePassword(const QString& address, const QString& user, const QString& password) {
    // Checked first so a missing keyring answers at once instead of waiting out the Deadline.
    if (!keyringOnTheBus()) return Status::NoKeyring;
    const QByteArray a = address.toUtf8(), u = user.toUtf8(), p = password.toUtf8();
    const QByteArray label = QStringLiteral("Kinfolio: %1 at %2").arg(user, address).toUtf8();
    // Made before the call so its timer covers it, and destroyed only after the call returns.
    Deadline deadline;
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), p.constData(),
                                   deadline.cancellable(), &error, "server", a.constData(), "user", u.constData(),
                                   nullptr);
    return stored ? Status::Stored : failed(error);
}

Status lookupPassword(const QString& address, const QString& user, QString* password) {
    if (!keyringOnTheBus()) return Status::NoKeyring;
    const QByteArray a = address.toUtf8(), u = user.toUtf8();
    Deadline deadline;
    GError* error = nullptr;
    gchar* found = secret_password_lookup_nonpageable_sync(schema(), deadline.cancellable(), &error, "server",
                                                           a.constData(), "user", u.constData(), nullptr);
    // Checked before the null result: a failure or a cancel by the deadline also returns null.
    if (error) return failed(error);
    if (!found) return Status::NotFound;
    // A null pointer only asks whether an item exists.
    if (password) *password = QString::fromUtf8(found);
    secret_password_free(found);
    return Status::Stored;
}

Status removePassword(const QString& address, const QString& user) {
    if (!keyringOnTheBus()) return Status::NoKeyring;
    const QByteArray a = address.toUtf8(), u = user.toUtf8();
    Deadline deadline;
    GError* error = nullptr;
    bool any = false;
    // Every item for them: a keyring may hold more than one.
    while (secret_password_clear_sync(schema(), deadline.cancellable(), &error, "server", a.constData(), "user",
                                      u.constData(), nullptr))
        any = true;
    // An error also ends the loop, so items cleared before a failure still give Failed.
    if (error) return failed(error);
    return any ? Status::Stored : Status::NotFound;
}

}  // namespace platform::keyring
