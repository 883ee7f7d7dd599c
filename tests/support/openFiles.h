#pragma once
// What the process holds open, seen as the system sees it.

#include <QString>

// How many descriptors of this process lead to the file: each connection
// SQLite has open on a database holds one.
int openDescriptorsOf(const QString& path);
