// SPDX-License-Identifier: MIT
// Writes the program's manual page from the text `--help` prints.
//
//     make_manpage FILE DATE

#include "desktop/command_line.h"

#include <QFile>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_manpage FILE DATE\n");
        return 2;
    }
    QFile page(QString::fromLocal8Bit(argv[1]));
    if (!page.open(QIODevice::WriteOnly)
        || page.write(command_line::ManPage(QString::fromLatin1(argv[2])).toUtf8()) < 0) {
        std::fprintf(stderr, "make_manpage: cannot write %s\n", argv[1]);
        return 1;
    }
}
