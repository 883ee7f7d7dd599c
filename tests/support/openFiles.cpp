/*
 * Counts the entries of /proc/self/fd whose link leads to the file's canonical path, so a relative
 * path or a link to the file counts too.
 */
#include "openFiles.h"

#include <QDir>
#include <QFileInfo>

int openDescriptorsOf(const QString& path) {
    const QString file = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(descriptors.filePath(fd)).symLinkTarget() == file) ++count;
    return count;
}
