#pragma once
// The salvage of a damaged database file: every row SQLite can read, found by
// every path through the file, copied into a private copy in memory that no
// crash can leave behind. Once the file is found damaged it is salvaged once;
// from then on every connection of the program reads that copy, and the
// repair writes it back into the file.
//
// How rows are found. The salvage finds every key any path through the file
// gives: the table read forward and backward, each of its indexes, and where
// none of them goes whole, the keys between, tried one by one. Each key's row
// is copied or counted as unreadable, table by table; a range of rows is
// trusted only for the keys it returned. A key read on a damaged page counts
// only where a second path confirms it (another path gives it, a read by that
// key finds it, or an index gives it where the table cannot place it), and
// one that a single path gives must lie within the table's recorded sequence:
// garbage read as keys is neither a row nor a row lost. The whole file is
// read, whatever count of pages its header gives, and a table's leaves that
// no interior page reaches any more (leaves on the list of free pages
// excepted) give their rows whole.
//
// What is kept. A person whose own page is lost is kept with what the name
// index holds (names and gender), never as a blank record; a couple is kept
// only with both its people; a table none of whose rows can be read (the
// settings) takes the rows a new file is delivered with. Since every page
// reads the copy, every page shows what the repair will keep.
//
// A lost list of tables. Where the page that lists the tables cannot be read
// at all, the salvage reads a copy of the file in memory whose first page is
// made anew from the delivered schema (the header kept where it reads as
// one). Every page that begins as a page of a table, and is on no list of
// free pages, is read as a table, and each table takes the page whose rows
// have its columns and types, the most of them (tables alike in both, in the
// order a new file has them). Their rows are then copied or counted as above;
// with no index found to name them (the name indexes are the program's own,
// not the delivered schema's), a row whose own page is lost too is counted,
// and so is a couple one of whose people is lost. Only where no row can be
// found at all is nothing made.
//
// The repair (compactDatabase on a damaged file) holds the file's write lock
// throughout, past its own commits. It keeps the damaged file byte for byte
// beside the database as "NAME (damaged DATE).mdb", written as writeBeside
// writes a file but never over another file, and never removed (a copy cut
// short is removed at the next start or repair), unless a copy an earlier
// repair kept holds it byte for byte already. It then writes the checked
// copy back into the database file through SQLite's backup API, with
// SQLite's journal, so a crash leaves either the old or the new file.
// Another program's change since the salvage is salvaged anew under the lock.
// Keys are never given twice: each table's key sequence starts past every
// key the damaged file held or a couple names, though its own record of them
// cannot be read.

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
