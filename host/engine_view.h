#pragma once
// The view that hosts App: it holds the service registry, loads the App library from
// beside the program and runs its entry with the registry and itself.

#include "platform/registry.h"

#include <QWidget>

class EngineView : public QWidget {
    Q_OBJECT
public:
    explicit EngineView(QWidget* parent = nullptr);
    platform::Registry* registry() { return &registry_; }
    // Loads App and runs its entry; on failure the view says so.
    bool run();

private:
    void showFailure(const QString& why);
    platform::Registry registry_;
};
