// SPDX-License-Identifier: MIT
// Writes the program's icon for a desktop theme, from the same drawing as the window icon: a PNG
// of each size the hicolor theme asks for, NAME-SIZE.png, and NAME.svg, in the given folder.
//
//     make_icons FOLDER NAME SIZE...

#include "desktop/window_icon.h"

#include <QFile>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_icons FOLDER NAME SIZE...\n");
        return 2;
    }
    QString const stem = QStringLiteral("%1/%2").arg(argv[1], argv[2]);
    for (int i = 3; i < argc; ++i) {
        int const size = QString::fromLatin1(argv[i]).toInt();
        QString const path = QStringLiteral("%1-%2.png").arg(stem).arg(size);
        if (size <= 0 || !WindowIconImage(size, 16).save(path, "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    QFile svg(stem + QStringLiteral(".svg"));
    if (!svg.open(QIODevice::WriteOnly) || svg.write(WindowIconSvg().toUtf8()) < 0) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(svg.fileName()));
        return 1;
    }
}
