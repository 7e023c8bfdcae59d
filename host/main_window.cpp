#include "host/main_window.h"

#include "host/engine_view.h"
#include "host/platform_services.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

QSize MainWindow::frameFor(const QSize& available) {
    if (!available.isValid() || available.isEmpty()) return kFrame;
    return kFrame.boundedTo(available).expandedTo(kMinimum);
}

QIcon MainWindow::icon() {
    QIcon out;
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) out.addFile(QStringLiteral(":/icons/%1x%1/" PM_APP_ID ".png").arg(size), QSize(size, size));
    return out;
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Parlemontier"));
    // X11 reads the icon from the window (_NET_WM_ICON), not from the desktop entry.
    setWindowIcon(icon());
    setMinimumSize(kMinimum);
    const QScreen* screen = QGuiApplication::primaryScreen();
    resize(frameFor(screen ? screen->availableGeometry().size() : QSize()));

    // The frame the setup gave is kept across making the view the window's content.
    const QRect frame = geometry();
    view_ = new EngineView(this);
    setCentralWidget(view_);
    setGeometry(frame);
    update();

    registerPlatformServices(view_);
    view_->run();
}
