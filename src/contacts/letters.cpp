#include "letters.h"

#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <memory>

namespace contacts {

namespace {

constexpr int kMostLettersADay = 1000;

// A new, empty file for the day's letter, opened for writing; nullptr when
// none can be made.
std::unique_ptr<QFile> newLetterFile(const QString& folder, const QDate& date, const QString& suffix) {
    if (!QDir().mkpath(folder)) return nullptr;
    const QString stem = QStringLiteral("Letter %1").arg(date.toString(Qt::ISODate));
    for (int n = 1; n <= kMostLettersADay; ++n) {
        const QString name = n == 1 ? stem : QStringLiteral("%1 (%2)").arg(stem).arg(n);
        auto file = std::make_unique<QFile>(QDir(folder).filePath(name + suffix));
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file;
        if (!file->exists()) return nullptr;  // not a name taken: the folder cannot be written
    }
    return nullptr;
}

// Finishes a letter file: keeps it when everything was written, else removes it.
std::optional<QString> finish(QFile& file, bool written) {
    const QString path = file.fileName();
    file.close();
    if (written && file.error() == QFileDevice::NoError) return path;
    file.remove();
    return std::nullopt;
}

}  // namespace

std::optional<QString> writeTextLetter(const QString& folder, const QDate& date, const QStringList& lines) {
    auto file = newLetterFile(folder, date, ".txt");
    if (!file) return std::nullopt;
    const QByteArray text = (lines.join('\n') + '\n').toUtf8();
    return finish(*file, file->write(text) == text.size());
}

std::optional<QString> writeOpenDocumentLetter(const QString& folder, const QDate& date, const QString& text) {
    auto file = newLetterFile(folder, date, ".odt");
    if (!file) return std::nullopt;
    QTextDocument document;
    document.setPlainText(text);
    QTextDocumentWriter writer(file.get(), "odf");
    return finish(*file, writer.write(&document));
}

}  // namespace contacts
