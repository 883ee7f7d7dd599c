// Checks a database file as the start does, with the rights of whoever runs
// it, and prints why the file cannot serve (nothing where it can).

#include "platform/data/database.h"
#include "shell/deliveredSchema.h"

#include <QString>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: startCheckChild DATABASE\n", stderr);
        return 2;
    }
    const platform::TroubleFound found =
        platform::unusableDatabase(QString::fromLocal8Bit(argv[1]), QString::fromUtf8(shell::kDeliveredSchema));
    std::fputs(platform::troubleWords(found).toUtf8().constData(), stdout);
    return 0;
}
