/*
 * Turns the program's arguments into commands that run without a window, then runs them. The
 * commands() table gives, for each command, its option, value name, help, Run function and extra
 * options. That table drives both the QCommandLineParser set-up and the checks after parsing.
 * parse produces a Parsed record: help, a usage error, the commands to run with their values, or
 * vCard files to offer. readCommandLine uses that record only to decide whether the arguments are
 * a command. runCommandLine parses again, takes the one-copy lock, clears what a killed run left
 * and runs each command, returning the largest exit code.
 */
#include "commandLine.h"

#include "exchange/contactsExchange.h"
#include "platform/data/database.h"
#include "platform/desktop/system.h"
#include "platform/data/fileTrouble.h"
#include "platform/widgets/guard.h"
#include "shared/program.h"
#include "shell/app.h"
#include "shell/calendarExport.h"
#include "shell/contactsCommands.h"
#include "shell/accountCommands.h"
#include "shell/deliveredSchema.h"
#include "shell/duplicatesCommand.h"
#include "shell/syncCommand.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <functional>

namespace shell {

namespace {

using Run = std::function<int(const QString& programFolder, const QStringList& values, QTextStream& out, QTextStream& err)>;

// An option that goes with one command only (--user with --add-account).
struct Extra {
    const char* option;
    const char* valueName;
    const char* help;
    // A required extra that is absent makes parse report a usage error.
    bool required = false;
    bool flag = false;  // takes no value: its value is "1" where given, else ""
};

struct Command {
    const char* option;
    const char* valueName;  // nullptr: the option takes no value
    const char* help;
    Run run;
    // Only import sets this: it takes every positional argument as one more file.
    bool takesMore = false;  // the files after the option's own value are its values too
    // Its extras' values follow its own value, in this order ("" where an
    // optional one is not given).
    QList<Extra> extras = {};
};

// The commands, in the order they run when several are given. One more
// command is one more line.
const QList<Command>& commands() {
    // The order matters twice: it is the run order, and parse finds each command's extras by a
    // running offset into extraOptions, which are appended in this same order.
    static const QList<Command> table = {
        {"import", "FILE.vcf", "Imports the people of vCard files (one or more) into the address book.", importCommand, true},
        {"export", "FILE.vcf", "Writes everyone in the address book into one vCard file.", exportCommand},
        {"export-calendar", "FILE.ics",
         "Writes every birthday, wedding anniversary and calendar event into one iCalendar file.",
         exportCalendarCommand},
        {"add-account", "URL",
         "Sets up syncing with a CardDAV address book at the server: reads the password from standard input, finds "
         "the address book, keeps the password in the desktop's keyring and syncs once.",
         addAccountCommand, false,
         {{"user", "NAME", "The user name for --add-account.", true},
          {"address-book", "NAME", "The address book to sync, where the server has several (--add-account)."}}},
        {"remove-account", nullptr,
         "Forgets the sync account and takes its password out of the keyring; nobody is changed here or on the "
         "server.",
         removeAccountCommand},
        {"sync", nullptr,
         "Syncs the address book once with the server's address book set up, and prints what it did and how long "
         "it took.",
         syncCommand, false,
         {{"allow-removals", nullptr,
           "Takes the removals a sync was held for: many people, or everyone synced, gone from the server (--sync).",
           false, true}}},
        {"find-duplicates", nullptr,
         "Lists the groups of people who are probably one person, each with why, and how long the search took.",
         findDuplicatesCommand},
    };
    return table;
}

struct Parsed {
    int exitCode = kDone;
    bool help = false;
    QString usageError;
    // The pointers refer into the static table, so they stay valid after parse returns.
    QList<QPair<const Command*, QStringList>> toRun;
    QStringList offerImport;
    QString helpText;
};

Parsed parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Kinfolio, a personal organiser. Without options it starts; given a vCard file alone it starts and offers "
        "to import it. A command runs without a window while Kinfolio is not running, and exits with 0 when "
        "everything was done, 1 when something was refused or could not be read (an export of a damaged database "
        "holds what could be read), 2 for a usage error."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    parser.addOption(help);
    QList<QCommandLineOption> options;
    QList<QCommandLineOption> extraOptions;
    for (const Command& c : commands()) {
        options.append(c.valueName ? QCommandLineOption(QString::fromLatin1(c.option), QString::fromLatin1(c.help),
                                                        QString::fromLatin1(c.valueName))
                                   : QCommandLineOption(QString::fromLatin1(c.option), QString::fromLatin1(c.help)));
        parser.addOption(options.last());
        for (const Extra& e : c.extras) {
            extraOptions.append(e.flag ? QCommandLineOption(QString::fromLatin1(e.option), QString::fromLatin1(e.help))
                                       : QCommandLineOption(QString::fromLatin1(e.option), QString::fromLatin1(e.help),
                                                            QString::fromLatin1(e.valueName)));
            parser.addOption(extraOptions.last());
        }
    }
    parser.addPositionalArgument(QStringLiteral("FILE.vcf"), QStringLiteral("vCard files to offer to import."),
                                 QStringLiteral("[FILE.vcf...]"));
    Parsed out;
    // The help text is taken before parsing; runCommandLine prints it for --help.
    out.helpText = parser.helpText();
    // A parse failure, such as an unknown option or a missing value, keeps Qt's error text as the
    // usage error.
    if (!parser.parse(arguments)) {
        out.usageError = parser.errorText();
        return out;
    }
    if (parser.isSet(help)) {
        out.help = true;
        return out;
    }
    // This is a copy, because a takesMore command empties it as it takes the files.
    QStringList positional = parser.positionalArguments();
    // Command i's extras occupy [firstExtra, extraIndex) of extraOptions. In table order,
    // add-account's user and address-book are 0 and 1, sync's allow-removals is 2, and every other
    // command has an empty range.
    qsizetype extraIndex = 0;
    for (qsizetype i = 0; i < commands().size(); ++i) {
        const Command& c = commands()[i];
        const qsizetype firstExtra = extraIndex;
        extraIndex += c.extras.size();
        // An extra given without its command is a usage error, for example "--user goes with
        // --add-account."
        if (!parser.isSet(options[i])) {
            for (qsizetype e = firstExtra; e < extraIndex; ++e) {
                if (!parser.isSet(extraOptions[e])) continue;
                out.usageError = QStringLiteral("--%1 goes with --%2.")
                                     .arg(QLatin1String(c.extras[e - firstExtra].option), QLatin1String(c.option));
                return out;
            }
            continue;
        }
        // parser.values returns every occurrence, so "--export a.vcf --export b.vcf" yields two
        // values and is refused below. A command without a value name starts with an empty list.
        QStringList values = c.valueName ? parser.values(options[i]) : QStringList();
        if (c.takesMore) {
            // "--import a.vcf b.vcf c.vcf" gives the values a.vcf, b.vcf and c.vcf.
            values += positional;
            positional.clear();
        } else if (values.size() > 1) {
            out.usageError = QStringLiteral("--%1 takes one %2.").arg(QLatin1String(c.option), QLatin1String(c.valueName));
            return out;
        }
        // Extras follow the command's own value in table order. add-account gets [URL, user,
        // address book or ""], and sync gets ["1"] or [""].
        for (qsizetype e = firstExtra; e < extraIndex; ++e) {
            const Extra& extra = c.extras[e - firstExtra];
            if (extra.flag) {
                values.append(parser.isSet(extraOptions[e]) ? QStringLiteral("1") : QString());
                continue;
            }
            const QStringList given = parser.values(extraOptions[e]);
            // An optional extra may be absent and becomes "", but no extra may be given twice.
            if (given.size() > 1 || (extra.required && given.isEmpty())) {
                out.usageError = QStringLiteral("--%1 takes one --%2 %3.")
                                     .arg(QLatin1String(c.option), QLatin1String(extra.option),
                                          QLatin1String(extra.valueName));
                return out;
            }
            values.append(given.value(0));
        }
        out.toRun.append({&c, values});
    }
    // Without a command, positional files become absolute paths of vCard files to offer. With one,
    // any positional argument left over, which import would have taken, is a usage error.
    if (out.toRun.isEmpty()) {
        for (const QString& file : positional) out.offerImport.append(QFileInfo(file).absoluteFilePath());
    } else if (!positional.isEmpty()) {
        out.usageError = QStringLiteral("Unexpected %1.").arg(positional.join(QLatin1Char(' ')));
    }
    return out;
}

}  // namespace

// The database the commands work on: usable, else why not (as the start says it).
bool databaseUsable(const QString& programFolder, QTextStream& err) {
    shared::setProgramFolder(programFolder);
    const QString path = shared::databasePath();
    // An empty TroubleFound means the database can be used.
    const platform::TroubleFound found = platform::unusableDatabase(path, QString::fromUtf8(kDeliveredSchema));
    if (!found) return true;
    err << platform::fileSentence(path, found) << Qt::endl;
    return false;
}

// Runs a change; a refused or failed one says why as a window would.
int refusedBy(QTextStream& err) {
    std::optional<QString> words;
    try {
        words = platform::fileFailureWords();
    } catch (...) {
    }
    if (words && !words->isEmpty()) {
        err << *words << Qt::endl;
        return kRefused;
    }
    try {
        throw;
    } catch (const std::exception& e) {
        err << platform::kGeneralError << ' ' << e.what() << Qt::endl;
    } catch (...) {
        err << platform::kGeneralError << Qt::endl;
    }
    return kRefused;
}

CommandLine readCommandLine(const QStringList& arguments) {
    const Parsed p = parse(arguments);
    CommandLine line;
    line.offerImport = p.offerImport;
    // Help and usage errors count as a command too, since runCommandLine is what prints them.
    line.command = p.help || !p.usageError.isEmpty() || !p.toRun.isEmpty();
    return line;
}

int runCommandLine(const QString& programFolder, const QStringList& arguments, QTextStream& out, QTextStream& err,
                   const QString& lockPath) {
    // The arguments are parsed again rather than kept from readCommandLine.
    const Parsed p = parse(arguments);
    if (p.help) {
        out << p.helpText;
        out.flush();
        return kDone;
    }
    if (!p.usageError.isEmpty()) {
        err << p.usageError << Qt::endl << QStringLiteral("Try --help.") << Qt::endl;
        return kUsageError;
    }
    platform::InstanceLock lock;
    // The lock is taken only after help and usage errors are answered, so those work even while
    // Kinfolio runs. An empty lockPath uses the default lock path.
    if (!lock.acquire(lockPath.isEmpty() ? platform::InstanceLock::defaultPath() : lockPath)) {
        err << QStringLiteral("Kinfolio is running: close it, then run the command again. Nothing was changed.")
            << Qt::endl;
        return kRefused;
    }
    // No window tells of a file in trouble: each command says it itself.
    platform::onStopWriting({});
    // Before any command, as at the window's start: what a run killed on its
    // way left (an import's photos, a write's temporary file) goes.
    shared::setProgramFolder(programFolder);
    platform::passOver([&] { kinfolio::removeWhatAKilledRunLeft(shared::databasePath()); });
    int code = kDone;
    // Commands run in table order, and each runs even after an earlier one fails. The result is
    // the largest code any of them returned.
    for (const auto& [command, values] : p.toRun) code = std::max(code, command->run(programFolder, values, out, err));
    return code;
}

int importCommand(const QString& programFolder, const QStringList& files, QTextStream& out, QTextStream& err) {
    if (!databaseUsable(programFolder, err)) return kRefused;
    int code = kDone;
    try {
        platform::Database db(shared::databasePath());
        for (const QString& file : files) {
            const exchange::ImportSummary summary = exchange::importContacts(db, file);
            // The stream and the code use different tests. Only refused people send the text to
            // err, but any unreadable, nameless, unpaired or skipped entry also makes the code
            // kRefused.
            const bool refused = !summary.refused.isEmpty() || !summary.unreadable.isEmpty() ||
                                 !summary.nameless.isEmpty() || !summary.couplesNotMade.isEmpty() ||
                                 !summary.skippedLines.isEmpty();
            (summary.refused.isEmpty() ? out : err) << summary.text(file) << Qt::endl;
            if (refused) code = kRefused;
        }
    } catch (...) {
        // An exception stops the remaining files, and refusedBy reports it.
        return refusedBy(err);
    }
    return code;
}

int exportCommand(const QString& programFolder, const QStringList& files, QTextStream& out, QTextStream& err) {
    if (!databaseUsable(programFolder, err)) return kRefused;
    try {
        platform::Database db(shared::databasePath());
        // Only the first value is used, resolved against the current working directory.
        const QString target = QDir::current().absoluteFilePath(files.value(0));
        const exchange::ExportResult done = exchange::exportContacts(db, target);
        // An export of a damaged file is written, but not whole: not done.
        const bool whole = done.failure == platform::BackupFailure::None && done.damaged.isEmpty();
        (whole ? out : err) << exportSummary(done, db.path(), target) << Qt::endl;
        return whole ? kDone : kRefused;
    } catch (...) {
        return refusedBy(err);
    }
}

}  // namespace shell
