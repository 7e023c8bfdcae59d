// What the application's clean-up owns goes before the application's own children do, newest
// first, so that no object with a thread of Qt's dies inside ~QCoreApplication.

#include "app/base/teardown.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringList>

#include <cstdio>

namespace {

QStringList gLog;

class Noted : public QObject {
public:
    Noted(QString name, QObject* parent = nullptr) : QObject(parent), name_(std::move(name)) {}
    ~Noted() override { gLog << name_; }

private:
    QString name_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QPointer<QObject> early;
    {
        QApplication app(argc, argv);
        new Noted(QStringLiteral("child of the application"), &app);
        teardown::own(new Noted(QStringLiteral("first")));
        early = teardown::beforeApplication(new Noted(QStringLiteral("deleted early")));
        teardown::own(new Noted(QStringLiteral("second")));
        // A network manager as the server client holds it: it must be gone before the application.
        QPointer<QNetworkAccessManager> nam = teardown::beforeApplication(new QNetworkAccessManager);
        nam->get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:9/"))));
        delete early.data();
    }
    const QStringList expected{QStringLiteral("deleted early"), QStringLiteral("second"), QStringLiteral("first"), QStringLiteral("child of the application")};
    if (gLog != expected) {
        std::fprintf(stderr, "FAIL: deleted in the order [%s], expected [%s]\n", qPrintable(gLog.join(u", ")), qPrintable(expected.join(u", ")));
        return 1;
    }
    std::printf("PASS: owned objects went newest first, before the application's children\n");
    return 0;
}
