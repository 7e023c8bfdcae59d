// The Parlemontier program.

#include "host/app_delegate.h"
#include "host/main_window.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    AppDelegate delegate(app);
    MainWindow window;
    window.show();
    // Runs the event loop until the window's quit action or its closing ends it.
    return app.exec();
}
