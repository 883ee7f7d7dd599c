#pragma once
// The password of a sync account, kept in the desktop's keyring through the
// Secret Service (libsecret), under a schema of the program's own whose
// attributes are the server's address and the user name. The password is
// never written anywhere else by this room, nor logged.
//
// Where no Secret Service answers on the session bus (a plain window
// manager, no session bus at all) each call says NoKeyring at once: the
// bus is asked whether the service is there or can be started before
// libsecret is, so no call waits for D-Bus's long timeout. A keyring that
// does not answer within a few seconds (a locked one whose prompt never
// comes) is given up as Failed.
//
// The calls block; they may run on any thread.

#include <QString>

namespace platform::keyring {

enum class Status { Stored, NotFound, NoKeyring, Failed };

Status storePassword(const QString& address, const QString& user, const QString& password);
// Stored with the password, NotFound where the keyring holds none for them.
Status lookupPassword(const QString& address, const QString& user, QString* password);
// Stored once none is left (NotFound where there was none).
Status removePassword(const QString& address, const QString& user);

// Whether a Secret Service answers on the session bus, or can be started
// there; asked quickly, as each call above asks it.
bool keyringOnTheBus();

// How long a call waits for the keyring's answer before it gives up (3 s
// unless set otherwise).
int keyringWaitMs();
void setKeyringWaitMs(int ms);

}  // namespace platform::keyring
