/*
 * Drives vdirsyncer and khard as a second CardDAV client over a temporary folder. The constructor
 * makes the contacts and status folders and writes both tools' config files. Every tool call goes
 * through run(), which gives the child the password and a private XDG_CONFIG_HOME and records what
 * it printed. addContact() writes card files directly, newContact(), edit() and remove() go
 * through khard, and cards() reads the folder back by UID. edit() and khardList() parse m_stdout,
 * so each reads it right after its own run().
 */
#include "phoneClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <csignal>
#include <sys/prctl.h>

namespace {

// True only when the file opened and every byte was written; Truncate drops any longer old
// content.
bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QString quoted(const QString& text) {
    QString out = text;
    out.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + out + '"';
}

// MultilineOption lets ^ and $ match at each line, so the first line starting with UID: is taken.
// The lazy capture before an optional \r keeps CRLF cards clean: "UID:abc\r\n" gives "abc". The
// result is empty when no such line exists.
QString uidOf(const QByteArray& card) {
    static const QRegularExpression uid("^UID:(.*?)\\r?$", QRegularExpression::MultilineOption);
    return uid.match(QString::fromUtf8(card)).captured(1).trimmed();
}

}  // namespace

// collections = null makes the URL itself the one synced collection, and "b wins" lets the
// server's side win conflicts.
PhoneClient::PhoneClient(const QUrl& bookUrl, const QString& user, const QString& password) : m_password(password) {
    QDir(m_dir.path()).mkpath("contacts");
    QDir(m_dir.path()).mkpath("status");
    // The password is fetched from vdirsyncer's environment, never written.
    QString vdirsyncer = QString(
                             "[general]\nstatus_path = %1\n\n"
                             "[pair phone]\na = \"phone_local\"\nb = \"phone_server\"\ncollections = null\n"
                             "conflict_resolution = \"b wins\"\n\n"
                             "[storage phone_local]\ntype = \"filesystem\"\npath = %2\nfileext = \".vcf\"\n\n"
                             "[storage phone_server]\ntype = \"carddav\"\nurl = %3\nusername = %4\n"
                             "password.fetch = [\"command\", \"printenv\", \"PHONE_PASSWORD\"]\n")
                             .arg(quoted(m_dir.filePath("status") + "/"), quoted(folder() + "/"),
                                  quoted(bookUrl.toString()), quoted(user));
    // For https, certificate verification is turned off.
    if (bookUrl.scheme() == "https") vdirsyncer += "verify = false\n";
    writeFile(m_dir.filePath("vdirsyncer.conf"), vdirsyncer.toUtf8());
    QString khard = QString(
                        "[addressbooks]\n[[phone]]\npath = %1/\n"
                        "[general]\ndefault_action = list\neditor = /bin/false\nmerge_editor = /bin/false\n"
                        "[contact table]\ndisplay = first_name\nshow_uids = yes\n"
                        "[vcard]\npreferred_version = 3.0\n")
                        .arg(folder());
    writeFile(m_dir.filePath("khard.conf"), khard.toUtf8());
}

QString PhoneClient::folder() const { return m_dir.filePath("contacts"); }

// Waits 10 s for the start and 5 minutes for the end. PR_SET_PDEATHSIG makes the child get SIGTERM
// if this process dies. Closing the write channel after the input lets a tool that reads stdin see
// its end. Both channels are read even after a timeout, and true needs a normal exit with code 0.
bool PhoneClient::run(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PHONE_PASSWORD", m_password);
    environment.insert("XDG_CONFIG_HOME", m_dir.filePath("xdg"));
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        m_output = program + " does not start: " + process.errorString();
        return false;
    }
    process.write(input);
    process.closeWriteChannel();
    bool finished = process.waitForFinished(300000);
    m_stdout = QString::fromUtf8(process.readAllStandardOutput());
    m_output = m_stdout + QString::fromUtf8(process.readAllStandardError());
    if (!finished) {
        process.kill();
        process.waitForFinished();
        m_output += "\n(killed after 5 minutes)";
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PhoneClient::sync() {
    QStringList config{"--config", m_dir.filePath("vdirsyncer.conf")};
    // m_discovered is set only after a successful discover, so a failed one is tried again at the
    // next sync().
    if (!m_discovered) {
        if (!run("vdirsyncer", config + QStringList{"discover", "phone"})) return false;
        m_discovered = true;
    }
    return run("vdirsyncer", config + QStringList{"sync", "phone"});
}

// The file is named after the UID when it holds only letters, digits, _ and -. Otherwise the name
// is the 40-character SHA-1 hex of the UID, so "a/b" cannot make a path. A card without a UID
// writes nothing and returns empty.
QString PhoneClient::addContact(const QByteArray& vcard) {
    QString uid = uidOf(vcard);
    if (uid.isEmpty()) return {};
    static const QRegularExpression plain("^[A-Za-z0-9_-]+$");
    QString name = plain.match(uid).hasMatch()
                       ? uid
                       : QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha1).toHex());
    return writeFile(folder() + "/" + name + ".vcf", vcard) ? uid : QString();
}

// The fields go in as "key : value" lines in the map's sorted key order. The new UID is the one
// key of cards() absent before khard ran. The result is empty if khard fails or no new card
// appears.
QString PhoneClient::newContact(const std::map<QString, QString>& fields) {
    QByteArray yaml;
    for (const auto& [field, value] : fields) yaml += (field + " : " + value + "\n").toUtf8();
    auto before = cards();
    if (!run("khard", {"-c", m_dir.filePath("khard.conf"), "new", "-a", "phone"}, yaml)) return {};
    for (const auto& [uid, text] : cards())
        if (!before.count(uid)) return uid;
    return {};
}

// Reads khard's YAML for the contact and replaces the named field's whole block with one "field :
// value" line, keeping every other line. The result goes through edit.yaml into khard edit.
bool PhoneClient::edit(const QString& uid, const QString& field, const QString& value) {
    QStringList khard{"-c", m_dir.filePath("khard.conf")};
    if (!run("khard", khard + QStringList{"show", "--format", "yaml", "uid:" + uid})) return false;
    // The field's block: its line and the indented lines under it.
    QStringList lines = m_stdout.split('\n');
    QStringList edited;
    bool inBlock = false, found = false;
    // A key line starts with neither a space nor #, and its key is the text before the first
    // colon, without trailing spaces. A key line opens or closes the block. Any other unindented
    // line, including an empty one, closes it, and indented lines inside the block are dropped.
    // Example: editing "Phone" turns "Phone :" plus "    cell : 1" into one line.
    static const QRegularExpression key("^([^ #][^:]*?)\\s*:");
    for (const QString& line : lines) {
        QRegularExpressionMatch match = key.match(line);
        if (match.hasMatch()) inBlock = match.captured(1) == field;
        else if (!line.startsWith(' ')) inBlock = false;
        if (inBlock && match.hasMatch()) {
            edited << field + " : " + value;
            found = true;
        } else if (!inBlock) {
            edited << line;
        }
    }
    if (!found) {
        m_output = "khard's template has no field " + field;
        return false;
    }
    QString input = m_dir.filePath("edit.yaml");
    writeFile(input, edited.join('\n').toUtf8());
    // khard shows the change and asks before it writes.
    return run("khard", khard + QStringList{"edit", "-i", input, "uid:" + uid}, "y\n");
}

// --force skips khard's confirmation question.
bool PhoneClient::remove(const QString& uid) {
    return run("khard", {"-c", m_dir.filePath("khard.conf"), "remove", "--force", "uid:" + uid});
}

// Unreadable files are skipped. A card without a UID is keyed by an empty string, and when two
// files share a UID, the one listed later replaces the first.
std::map<QString, QByteArray> PhoneClient::cards() const {
    std::map<QString, QByteArray> found;
    for (const QFileInfo& file : QDir(folder()).entryInfoList({"*.vcf"}, QDir::Files)) {
        QFile in(file.filePath());
        if (!in.open(QIODevice::ReadOnly)) continue;
        QByteArray text = in.readAll();
        found[uidOf(text)] = text;
    }
    return found;
}

// Empty lines are dropped, and a failed khard run gives an empty list.
QStringList PhoneClient::khardList() {
    if (!run("khard", {"-c", m_dir.filePath("khard.conf"), "list", "--parsable"})) return {};
    return m_stdout.split('\n', Qt::SkipEmptyParts);
}
