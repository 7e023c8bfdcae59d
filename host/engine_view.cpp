#include "host/engine_view.h"

#include "app/entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QVBoxLayout>

namespace {
// The entry's type, taken from its one declaration.
using Entry = decltype(&parlemontier_app_main);
}  // namespace

EngineView::EngineView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("engineView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

bool EngineView::run() {
    // A fixed path beside the program (in a macOS bundle, its Frameworks folder): never a
    // name from outside.
#ifdef Q_OS_MACOS
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../Frameworks/libparlemontier-app.dylib"));
#else
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libparlemontier-app.so"));
#endif
    static QLibrary library;  // stays loaded for the whole run
    library.setFileName(path);
    if (!library.load()) {
        showFailure(library.errorString());
        return false;
    }
    auto entry = reinterpret_cast<Entry>(library.resolve(kAppEntrySymbol));
    if (!entry) {
        showFailure(library.errorString());
        return false;
    }
    if (!entry(&registry_, this)) {
        showFailure(QStringLiteral("The app did not start."));
        return false;
    }
    return true;
}

void EngineView::showFailure(const QString& why) {
    auto* label = new QLabel(QStringLiteral("Parlemontier could not start: %1").arg(why), this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    layout()->addWidget(label);
}
