#pragma once
// Almanor's command line: --help, commands that run without a window
// (--import FILE.vcf..., --export FILE.vcf, the sync account's, --find-duplicates), and a file given alone, which
// starts Kinfolio and offers to import it (several files: each of them).
//
// A command is an entry of the table in commandLine.cpp: its option, its
// value's name, its help text, and a function of the form
//     int command(const QString& programFolder, const QStringList& values,
//                 QTextStream& out, QTextStream& err);
// which runs with the one-copy lock held and returns 0 when everything was
// done, 1 when something was refused.

#include <QString>
#include <QStringList>

class QTextStream;

namespace shell {

// Exit codes.
inline constexpr int kDone = 0;
inline constexpr int kRefused = 1;
inline constexpr int kUsageError = 2;

struct CommandLine {
    bool command = false;     // a command (or --help, or a usage error) runs without a window
    QStringList offerImport;  // files given alone: the program starts and offers to import each
};

// What the arguments (the program's name first) ask for.
CommandLine readCommandLine(const QStringList& arguments);

// Runs what the arguments ask for without a window: help, a usage error, or
// the commands, each with the one-copy lock held (refused, with nothing
// changed, while Kinfolio runs). Returns the exit code. The lock is the
// per-user one unless a path is given.
int runCommandLine(const QString& programFolder, const QStringList& arguments, QTextStream& out, QTextStream& err,
                   const QString& lockPath = {});

// For the commands: whether the database at the program folder is usable,
// else says why on err; and, called inside a catch, says why a change was
// refused or failed as a window would, and returns kRefused.
bool databaseUsable(const QString& programFolder, QTextStream& err);
int refusedBy(QTextStream& err);

// The commands themselves.
int importCommand(const QString& programFolder, const QStringList& files, QTextStream& out, QTextStream& err);
int exportCommand(const QString& programFolder, const QStringList& files, QTextStream& out, QTextStream& err);

}  // namespace shell
