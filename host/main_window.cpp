#include "host/main_window.h"

#include "host/engine_view.h"
#include "host/platform_services.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Parlemontier"));
    resize(1280, 820);
    setMinimumSize(360, 560);

    // The frame the setup gave is kept across making the view the window's content.
    const QRect frame = geometry();
    view_ = new EngineView(this);
    setCentralWidget(view_);
    setGeometry(frame);

    registerPlatformServices(view_);
    view_->run();
}
