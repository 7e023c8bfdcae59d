#pragma once
// Watches the paint events of the objects it is installed on (installEventFilter): how many
// came, and all the region they asked to be painted.

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

namespace harness {

class PaintSpy : public QObject {
public:
    int count = 0;
    QRegion region;

    void reset() {
        count = 0;
        region = QRegion();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++count;
            region += static_cast<QPaintEvent*>(e)->region();
        }
        return false;
    }
};

}  // namespace harness
