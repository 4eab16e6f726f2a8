// SPDX-License-Identifier: MIT
#include "base/end_now.h"
#include "desktop/command_line.h"
#include "display/screen_colours.h"
#include "frames/frame_pictures.h"
#include "window/main_window.h"

#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

namespace {

// Qt's report when no platform plugin could start: it ends with advice to reinstall, which is
// wrong for the usual cause, a missing display.
bool IsNoPlatformReport(QString const& message)
{
    return message.contains(QStringLiteral("no Qt platform plugin could be initialized"));
}

// Qt ends the process with abort() on a fatal error, such as no display to connect to; report it
// plainly and leave with a failure status instead of a core dump.
void ReportMessage(QtMsgType type, QMessageLogContext const&, QString const& message)
{
    if (type == QtFatalMsg && IsNoPlatformReport(message))
        EndNow(EXIT_FAILURE,
            "cannot open a window: no display could be opened (check DISPLAY for X11 or "
            "WAYLAND_DISPLAY for Wayland)");
    if (type == QtFatalMsg)
        EndNow(EXIT_FAILURE, message.toStdString());
    std::fprintf(stderr, "%s: %s\n", program_name, qPrintable(message));
}

// Whether there is any display to try: the window system's variables, or a platform or display
// named on the command line (Qt's own options) or for Qt.
bool MayHaveADisplay(QStringList const& arguments)
{
    for (char const* variable : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    for (QString const& argument : arguments)
        for (char const* option : { "-platform", "--platform", "-display", "--display" })
            if (argument == QLatin1String(option)
                || argument.startsWith(QLatin1String(option) + u'='))
                return true;
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    qInstallMessageHandler(ReportMessage);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (auto const status = command_line::Handle(arguments))
        return *status;
    if (!MayHaveADisplay(arguments))
        EndNow(EXIT_FAILURE,
            "no display to open the window on: neither DISPLAY (X11) nor WAYLAND_DISPLAY "
            "(Wayland) is set");

    // One identity everywhere: the X11 window class and the Wayland app_id name the desktop
    // entry, so that desktops show the entry's name and icon for the window.
    QCoreApplication::setApplicationName(QString::fromLatin1(command_line::application_id));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZAVETH_VERSION));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(command_line::organisation_domain));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(command_line::application_id));
    // The frames are 256-colour pixel drawings: on a high-density screen they are scaled by a
    // whole factor, each pixel a square block, never by a fraction that would smear them.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QApplication application(argc, argv);
    if (QScreen const* screen = QGuiApplication::primaryScreen()) {
        if (auto const why = WhyFramesCannotBeShown(*screen))
            EndNow(EXIT_FAILURE, why->toStdString());
    }
    anim::BusyMicrosecondCounter counter;
    MainWindow window(FramePicture, counter);
    window.ShowCentred();
    window.WaitForFirstActivation();
    window.RunAnimation();
}
