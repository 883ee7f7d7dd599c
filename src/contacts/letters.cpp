#include "letters.h"

#include "platform/desktop/desktop.h"

#include <QFile>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <memory>

namespace contacts {

namespace {

// A new, empty file for the day's letter, opened for writing; nullptr when
// none can be made.
std::unique_ptr<QFile> newLetterFile(const QString& folder, const QDate& date, const QString& suffix) {
    return platform::desktop::newNumberedFile(folder, QStringLiteral("Letter %1").arg(date.toString(Qt::ISODate)),
                                              suffix);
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
