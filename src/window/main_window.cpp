// SPDX-License-Identifier: MIT
#include "window/main_window.h"

#include "base/end_now.h"
#include "base/title.h"
#include "desktop/window_icon.h"
#include "window/image_holder.h"
#include "window/picture_area.h"
#include "window/title_bar.h"
#include "window/window_manager/decorated_toplevel.h"
#include "window/window_manager/title_bar_colours.h"
#include "window/window_placement.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

const QString MainWindow::title = QString::fromStdString(WindowTitle());

MainWindow::MainWindow(
    std::function<QImage(int j)> const& frames, anim::StepCounter& counter, TitleBarBy title_bar)
    : QWidget(nullptr,
        // A title bar and nothing else: no system menu, no close, minimise or maximise button.
        title_bar == TitleBarBy::window
            ? Qt::Window | Qt::FramelessWindowHint
            : Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_delay(counter)
    , m_zaveth(*this, m_delay)
    , m_picture_area(new PictureArea(m_zaveth, this))
    , m_window_system(*this, *m_picture_area, m_delay)
{
    setObjectName(QStringLiteral("Morvane_Zaveth"));
    setWindowTitle(title);
    setWindowIcon(WindowIcon());
    if (title_bar == TitleBarBy::window) {
        m_title_bar = new TitleBar(title, this);
        m_picture_area->move(0, m_title_bar->height());
        // Only the picture area's visible part shows, also where the window is larger than its
        // one size (maximised, full screen): the rest of the window is black around it.
        m_picture_area->setMask(QRegion(QRect(QPoint(), client_size)));
        QPalette around = palette();
        around.setColor(QPalette::Window, Qt::black);
        setPalette(around);
        setAutoFillBackground(true);
        m_bar_colours = new DesktopTitleBarColours(DesktopTitleBarColours::CurrentDesktop(), this);
        m_title_bar->SetColours(m_bar_colours->colours());
        connect(
            m_bar_colours, &DesktopTitleBarColours::changed, m_title_bar, &TitleBar::SetColours);
        connect(m_title_bar, &TitleBar::moveWanted, this, [this] {
            DecoratedToplevel* const decorated = m_window_system.decorated();
            if (!decorated || !decorated->StartMove())
                windowHandle()->startSystemMove();
        });
        connect(m_title_bar, &TitleBar::windowMenuWanted, this, [this](QPoint at) {
            if (DecoratedToplevel* const decorated = m_window_system.decorated())
                decorated->ShowWindowMenu(at);
        });
        // The compositor learns the one size from the window itself once it is shown; Qt knows
        // no limits, so that it follows the compositor wherever it must (maximised, full
        // screen).
        resize(OneSize());
    } else {
        setFixedSize(OneSize());
    }
    for (int j = 1; j <= anim::Morvane_Zaveth::frame_count; ++j)
        m_images[j - 1] = new ImageHolder(j, frames, m_picture_area);
    m_picture_area->setFocus();
}

MainWindow::~MainWindow() = default;

QSize MainWindow::OneSize() const
{
    return client_size + QSize(0, m_title_bar && !m_bar_by_compositor ? m_title_bar->height() : 0);
}

void MainWindow::ShowCentred()
{
    // While the window manager works out the window's frame, the window gets done what it would
    // otherwise wait for on its way to the screen: the first question about accessibility, which
    // showing a window asks, has Qt connect its accessibility bridge to the session bus and wait.
    m_placement.PlaceBeforeShowing(*this, OneSize(), [] { QAccessible::isActive(); });
    m_window_system.Show(
        m_title_bar ? TitleBarBy::window : TitleBarBy::window_system, OneSize(),
        [this](bool compositor) { UseBarOf(compositor); }, [this] { LayOut(); });
    // The requests that show the window have gone out, and the first picture is made ready while
    // the window system frames and maps it: the window's first paint, when it is exposed, finds
    // the picture there.
    ShowFirstPicture();
    activateWindow();
}

void MainWindow::UseBarOf(bool compositor)
{
    if (!m_title_bar)
        return;
    // A window at its one size takes the new one; one the compositor gave another size (a tile,
    // maximised, full screen) keeps it.
    bool const at_one_size = size() == OneSize();
    m_bar_by_compositor = compositor;
    if (DecoratedToplevel* const decorated = m_window_system.decorated())
        decorated->SetOneSize(OneSize());
    if (at_one_size)
        resize(OneSize());
    LayOut();
}

// Image1's picture is the area's content from the window's first paint: the window appears with
// the frame the start-up shows first, rather than empty until the window manager activates it,
// and the start-up's showing of it finds it there already.
void MainWindow::ShowFirstPicture()
{
    anim::Picture const& first = m_images[0]->picture();
    m_picture_area->Take(first);
    m_picture_area->ShowPicture(first);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    LayOut();
    QWidget::resizeEvent(event);
}

// At its one size the bar is on top and the picture below it. Maximised, the bar spans the
// window and the picture sits centred below it; full screen, there is no bar and the picture sits
// centred on black.
void MainWindow::LayOut()
{
    // Nothing of the window changes while its surface may not be committed.
    if (!m_title_bar || m_window_system.HoldingCommits())
        return;
    bool const full_screen
        = windowHandle() && (windowHandle()->windowStates() & Qt::WindowFullScreen);
    m_title_bar->setHidden(m_bar_by_compositor || full_screen);
    m_title_bar->resize(width(), m_title_bar->height());
    int const top = m_title_bar->isHidden() ? 0 : m_title_bar->height();
    QSize const room = size() - QSize(0, top);
    m_picture_area->move(std::max(0, (room.width() - client_size.width()) / 2),
        top + std::max(0, (room.height() - client_size.height()) / 2));
}

// The frame loop is entered from here, at main's level, rather than from inside the activation
// event: a loop that pumps with processEvents() from inside an event dispatched by Qt's GLib event
// dispatcher intermittently stops receiving X events, and the window then never paints.
void MainWindow::WaitForFirstActivation()
{
    // Qt sends the requests that show the window only when it next looks for events.
    QCoreApplication::processEvents();
    // Without a window manager nothing activates a window that did not ask for it, and a window
    // manager may refuse until the user clicks: ask again now and then, sleeping in between.
    QTimer ask_again;
    ask_again.setInterval(activation_request_interval);
    connect(&ask_again, &QTimer::timeout, this, [this] { activateWindow(); });
    ask_again.start();
    while (!m_activated)
        m_window_system.Pump(QEventLoop::WaitForMoreEvents);
    // The frame is known for sure once the window manager has put it round the window.
    m_placement.CentreInItsFrame(*this, OneSize());
}

bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        m_activated = true;
    return QWidget::event(event);
}

// The window system's request to close (Alt+F4, a taskbar, a logout) ends the program as Esc does;
// merely hiding the window would leave the loop spinning with nothing on screen.
void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    EndProgram();
}

// Image1's picture was made ready before the window was shown.
const anim::Picture& MainWindow::PictureOfImage(int j)
{
    anim::Picture& picture = m_images.at(j - 1)->picture();
    if (j > 1)
        m_picture_area->Take(picture);
    return picture;
}

void MainWindow::ShowPicture(const anim::Picture& picture)
{
    m_picture_area->ShowPicture(picture);
}

void MainWindow::PumpEvents()
{
    m_window_system.PumpForAnimation();
}

// Ends the process at once, from wherever the animation is: inside a pump, inside the loop that
// never returns. Nothing is left to save; the window goes with the connection to the display.
void MainWindow::EndProgram()
{
    EndNow(EXIT_SUCCESS);
}
