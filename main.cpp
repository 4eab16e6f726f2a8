#include "frame_pictures.h"
#include "main_window.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

// Qt ends the process with abort() on a fatal error, such as no display to connect to; report it
// plainly and leave with a failure status instead of a core dump.
void ReportMessage(QtMsgType type, QMessageLogContext const&, QString const& message)
{
    std::fprintf(stderr, "zaveth-engine: %s\n", qPrintable(message));
    if (type == QtFatalMsg)
        std::_Exit(EXIT_FAILURE);
}

} // namespace

int main(int argc, char* argv[])
{
    qInstallMessageHandler(ReportMessage);
    // The frames are 256-colour pixel drawings: on a high-density screen they are scaled by a
    // whole factor, each pixel a square block, never by a fraction that would smear them.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QApplication application(argc, argv);
    anim::BusyMicrosecondCounter counter;
    MainWindow window(FramePicture, counter);
    window.ShowCentred();
    window.WaitForFirstActivation();
    window.RunAnimation();
}
