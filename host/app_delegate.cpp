#include "host/app_delegate.h"

#include <QApplication>

AppDelegate::AppDelegate(QApplication& app) {
    QApplication::setOrganizationName(QStringLiteral("Parlemontier"));
    QApplication::setApplicationName(QStringLiteral("Parlemontier"));
    QApplication::setApplicationDisplayName(QStringLiteral("Parlemontier"));
    QApplication::setDesktopFileName(QStringLiteral("parlemontier"));
    app.setQuitOnLastWindowClosed(shouldTerminateAfterLastWindowClosed());
}
