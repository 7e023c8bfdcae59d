#include "host/main_window.h"

#include "host/engine_view.h"
#include "host/platform_services.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThread>

QSize MainWindow::frameFor(const QSize& available) {
    if (!available.isValid() || available.isEmpty()) return kFrame;
    return kFrame.boundedTo(available).expandedTo(kMinimum);
}

QIcon MainWindow::icon() {
    QIcon out;
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) out.addFile(QStringLiteral(":/icons/%1x%1/" PM_APP_ID ".png").arg(size), QSize(size, size));
    return out;
}

void MainWindow::setIconLater() {
    // Decoding the pictures takes some milliseconds that the first request to the server and
    // the first frame need not wait for: a thread of its own reads them while the program
    // starts, and the window takes them when they are there. They are PNG, read as such: a
    // reader left to find the format asks every picture-format plugin first, loading each
    // (tens of milliseconds of the start's CPU).
    QPointer<MainWindow> self(this);
    iconReader_ = QThread::create([self] {
        QList<QImage> pictures;
        for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
            QImageReader reader(QStringLiteral(":/icons/%1x%1/" PM_APP_ID ".png").arg(size), "png");
            reader.setAutoDetectImageFormat(false);
            pictures << reader.read();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, pictures] {
                if (!self) return;
                QIcon out;
                for (const QImage& picture : pictures)
                    if (!picture.isNull()) out.addPixmap(QPixmap::fromImage(picture));
                self->setWindowIcon(out);
            },
            Qt::QueuedConnection);
    });
    iconReader_->setObjectName(QStringLiteral("pm-icon"));
    iconReader_->start(QThread::LowPriority);
}

MainWindow::~MainWindow() {
    // The reader holds no lock of the UI thread's and ends within its few decodes.
    if (iconReader_) {
        iconReader_->wait();
        delete iconReader_;
    }
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Parlemontier"));
    // X11 reads the icon from the window (_NET_WM_ICON), not from the desktop entry.
    setIconLater();
    setMinimumSize(kMinimum);
    const QScreen* screen = QGuiApplication::primaryScreen();
    resize(frameFor(screen ? screen->availableGeometry().size() : QSize()));

    // The frame the setup gave is kept across making the view the window's content.
    const QRect frame = geometry();
    view_ = new EngineView(this);
    setCentralWidget(view_);
    setGeometry(frame);
    update();

    // The platform's quit key (Ctrl+Q on Linux) ends the program from anywhere in the window: the
    // window closes as by its close button, then the loop ends.
    auto* quit = new QAction(QStringLiteral("Quit"), this);
    quit->setObjectName(QStringLiteral("quitAction"));
    // Where the platform names no quit key (a bare X11 session, offscreen), it is Ctrl+Q.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (quitKeys.isEmpty()) quitKeys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    quit->setShortcuts(quitKeys);
    quit->setShortcutContext(Qt::WindowShortcut);
    connect(quit, &QAction::triggered, this, [this] {
        if (close()) QCoreApplication::quit();
    });
    addAction(quit);

    registerPlatformServices(view_);
    view_->run();
}
