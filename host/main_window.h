#pragma once
// The one window: its whole content is the engine view.

#include <QMainWindow>
#include <QSize>

class QThread;

class EngineView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kFrame{1280, 820};
    static constexpr QSize kMinimum{360, 560};

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;
    EngineView* engineView() const { return view_; }

    // The first frame's size on a screen with this much room (no larger, never below the minimum).
    static QSize frameFor(const QSize& available);
    // The program's icon at every size it ships with.
    static QIcon icon();

private:
    // Decodes the icon's pictures off the UI thread and sets them once decoded.
    void setIconLater();

    EngineView* view_;
    QThread* iconReader_ = nullptr;
};
