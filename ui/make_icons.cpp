// Writes the program's icon as the PNG files a desktop theme takes, from the same drawing as the
// window icon: zaveth-engine-16.png and zaveth-engine-32.png in the given folder.
//
//     make_icons FOLDER

#include "window_icon.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons FOLDER\n");
        return 2;
    }
    for (int size : { 16, 32 }) {
        QString const path = QStringLiteral("%1/zaveth-engine-%2.png").arg(argv[1]).arg(size);
        if (!WindowIconImage(size, 16).save(path, "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
}
