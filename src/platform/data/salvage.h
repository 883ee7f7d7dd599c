#pragma once
// The salvage of a damaged database file: every row SQLite can read, found by
// every path through the file, copied into a private copy in memory that no
// crash can leave behind. Once the file is found damaged it is salvaged once;
// from then on every connection of the program reads that copy, and the
// repair writes it back into the file.

#include <QByteArray>
#include <QString>
#include <map>
#include <set>
#include <stop_token>
#include <vector>

struct sqlite3;

namespace platform {

class JobRun;

// A column whose values are keys of another table's rows (a couple's
// partners are people): a row is kept only where the rows it names are.
struct KeyReference {
    QByteArray table, column, rowsOf;
};

// What a salvage needs beyond the file: the schema a new file has, with the
// rows it is delivered with (a table none of whose rows can be read, as the
// settings row, takes them), and the columns that hold keys of other tables.
void salvageWith(const QString& schemaSql, std::vector<KeyReference> references);

// What a salvage kept and lost, table by table.
struct SalvageCounts {
    bool made = false;  // the copy holds what could be read and passed SQLite's check
    qint64 read = 0;    // rows read from the damaged file
    // Rows some path through the file found (a key in the table or in an
    // index) that could not be read.
    std::map<QString, qint64> unreadable;
    // Rows whose own page could not be read, kept with what an index holds
    // of them (a person's names and gender).
    std::map<QString, qint64> inPart;
    // Tables that lost rows no path could count.
    std::set<QString> uncounted;
};

// Salvages the database of `from` (its main file: the repair's connection,
// which holds the file's lock) into the empty database the URI names. Stops
// early, with nothing made, once `stop` is requested.
SalvageCounts salvageInto(sqlite3* from, const QByteArray& copyUri, std::stop_token stop = {});
// The same from the file at the path, as the work of a job: read through
// the job's connections (the copy's, on which the file is attached
// read-only), which its stop interrupts; the file's change counter as the
// salvage began.
SalvageCounts salvageFile(const QString& path, const QByteArray& copyUri, JobRun& run, quint32* changeCounter);

// The file's change counter, from its header, as SQLite's own handle reads it.
quint32 changeCounterOf(sqlite3* db, const char* schema = "main");

// The copy of a file found damaged, made once (a job of kind "salvage") and
// waited for here as a change waits for the check, but a close of the main
// window ends the program meanwhile (OnClose::EndsTheProgram): the URI to
// open it by, or nothing where nothing of the file could be salvaged.
QByteArray salvagedCopy(const QString& path);
// Begins the salvage of a file found damaged, where none is under way or made.
void beginSalvage(const QString& path);
// Whether the file's copy is made and can be read, without waiting.
bool salvageReady(const QString& path);
// What the copy kept and lost, and the file's change counter when it was made.
SalvageCounts salvageCounts(const QString& path, quint32* changeCounter = nullptr);
// Stops every salvage under way (the program ends, or its main window
// closes): each is joined, and its file is read as it is until its state is
// forgotten. Copies already made stay for the pages that close.
void abandonSalvages();

}  // namespace platform
