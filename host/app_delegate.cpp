#include "host/app_delegate.h"

#include <QApplication>

AppDelegate::AppDelegate(QApplication& app) {
    QApplication::setOrganizationName(QStringLiteral("Parlemontier"));
    QApplication::setApplicationName(QStringLiteral("Parlemontier"));
    QApplication::setApplicationDisplayName(QStringLiteral("Parlemontier"));
    // The desktop entry's name without ".desktop": how Wayland and the task bar match the window to it.
    QApplication::setDesktopFileName(QStringLiteral(PM_APP_ID));
    app.setQuitOnLastWindowClosed(shouldTerminateAfterLastWindowClosed());
}
