#pragma once
// Letters written as files in a folder, named after the day they were
// written ("Letter 2026-12-14.txt"; a second one that day "Letter 2026-12-14
// (2).txt"), never over a file that is there already.

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace contacts {

// A plain text, one line each, ended by line feeds. The path written, or
// nothing when the file could not be written.
std::optional<QString> writeTextLetter(const QString& folder, const QDate& date, const QStringList& lines);

// An OpenDocument text holding the text. The path written, or nothing.
std::optional<QString> writeOpenDocumentLetter(const QString& folder, const QDate& date, const QString& text);

}  // namespace contacts
