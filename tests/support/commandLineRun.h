#pragma once
// The command line run in the test's process on a program folder, with the
// one-copy lock of the folder's own (a lock file in it).

#include "shell/commandLine.h"

#include "programfolder.h"

#include <QTextStream>
#include <gtest/gtest.h>

class CommandLineTest : public ::testing::Test {
protected:
    int run(const QStringList& args) {
        output.clear();
        errors.clear();
        QTextStream out(&output), err(&errors);
        return shell::runCommandLine(folder.path(), QStringList{"Almanor"} + args, out, err, folder.file("lock"));
    }
    TempProgramFolder folder;
    QString output, errors;
};
