#include "platform/data/databaseFile.h"

#include "platform/data/fileState.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace platform {

QString notADatabaseFile(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) return QStringLiteral("could not be found");
    if (!file.isFile()) return QStringLiteral("is not a database");
    return {};
}

bool mayWriteFile(const QString& path) {
    return notWritten(path) != NotWritten::SecondCopy && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

}  // namespace platform
