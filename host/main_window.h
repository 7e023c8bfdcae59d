#pragma once
// The one window: its whole content is the engine view.

#include <QMainWindow>

class EngineView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    EngineView* engineView() const { return view_; }

private:
    EngineView* view_;
};
