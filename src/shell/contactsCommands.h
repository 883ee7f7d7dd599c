#pragma once
// Database > Import contacts… and Export contacts…: the dialogs, the
// progress of an import or an export, and the words the menu and the command line share.
// The work is exchange::importContacts and exchange::exportContacts.

#include "exchange/contactsExchange.h"

#include <QString>

namespace shell {

// Asks for a vCard file and imports it; a file given is imported after the
// user agrees (a file given alone on the command line).
void ImportContacts();
void OfferImport(const QString& file);
// Imports the file with a progress dialog (with Cancel) once it takes over a
// second, then shows the summary.
void ImportContactsFrom(const QString& file);
// Asks for a file and writes everyone to it.
void ExportContacts();
// Writes everyone to the file with a progress dialog (with Cancel) once it
// takes over a second, then says how it went.
exchange::ExportResult ExportContactsTo(const QString& target);

// What an export says when it is done or not done.
QString exportSummary(const exchange::ExportResult& done, const QString& database, const QString& target);

}  // namespace shell
