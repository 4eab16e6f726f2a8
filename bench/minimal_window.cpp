// SPDX-License-Identifier: MIT
// The reference for start-up: the least a Qt 6 Widgets program does to put a window of our size
// on screen, centred, and paint it once in one colour.

#include "base/sizes.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

class Minimal final : public QWidget {
public:
    Minimal()
    {
        setWindowTitle(QStringLiteral("zaveth-minimal"));
        setFixedSize(sizes::window_width, sizes::window_height);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    Minimal window;
    QRect placed(QPoint(), window.size());
    placed.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    window.move(placed.topLeft());
    window.show();
    return QApplication::exec();
}
