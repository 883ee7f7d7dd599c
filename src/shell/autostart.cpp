#include "autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace shell::autostart {

namespace {

// The escapes of a desktop entry's string values.
QString escapeValue(const QString& value) {
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

}  // namespace

QString folder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative or empty setting is not to be used.
    if (config.isEmpty() || QDir::isRelativePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/autostart"));
}

QString entryPath(const QString& folder, const QString& name) {
    return QDir(folder).filePath(name + QStringLiteral(".desktop"));
}

QString execArgument(const QString& path) {
    // The characters a desktop entry's Exec line reserves: an argument that
    // holds one must be quoted. Quotes only where they are needed, because
    // xdg-open outside GNOME and KDE takes them as part of the program's name.
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    const bool quote = path.isEmpty() || std::any_of(path.begin(), path.end(), [](QChar c) { return reserved.contains(c); });
    QString argument = quote ? QStringLiteral("\"") : QString();
    for (const QChar c : path) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += QLatin1Char('\\');
        if (c == '%') argument += QLatin1Char('%');  // a field code otherwise
        argument += c;
    }
    return quote ? argument + QLatin1Char('"') : argument;
}

QString entryText(const Entry& e) {
    QString text = QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + escapeValue(e.name) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + escapeValue(execArgument(e.program)) + QLatin1Char('\n');
    text += QStringLiteral("Path=") + escapeValue(e.workingDirectory) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + escapeValue(e.icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    return text;
}

bool writeEntry(const QString& path, const Entry& entry) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = entryText(entry).toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

Removal removeEntry(const QString& path) {
    std::error_code error;
    const bool removed = std::filesystem::remove(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error) return Removal::Failed;
    return removed ? Removal::Removed : Removal::Missing;
}

}  // namespace shell::autostart
