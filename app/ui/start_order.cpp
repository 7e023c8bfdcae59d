#include "app/ui/start_order.h"

#include <QList>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

bool gHeld = false;

// One deferred piece of work, a child of its widget: it runs at the widget's first show or
// at the release, then goes.
class Waiter : public QObject {
public:
    Waiter(QWidget* w, std::function<void()> fn) : QObject(w), widget_(w), fn_(std::move(fn)) {
        w->installEventFilter(this);
        waiting().append(this);
    }
    ~Waiter() override { waiting().removeAll(this); }

    static QList<QPointer<Waiter>>& waiting() {
        static QList<QPointer<Waiter>> list;
        return list;
    }

    const QWidget* widget() const { return widget_; }

    void run() {
        if (!fn_) return;
        waiting().removeAll(this);
        widget_->removeEventFilter(this);
        auto fn = std::move(fn_);
        fn_ = nullptr;
        deleteLater();
        fn();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == widget_ && e->type() == QEvent::Show) run();
        return false;
    }

private:
    QWidget* widget_;
    std::function<void()> fn_;
};

}  // namespace

namespace PmStart {

void hold() { gHeld = true; }

void release() {
    if (!gHeld) return;
    gHeld = false;
    // A piece of work may end others (a screen closed from it): each is looked up again.
    const QList<QPointer<Waiter>> all = Waiter::waiting();
    for (const QPointer<Waiter>& w : all)
        if (w) w->run();
}

void drop() { gHeld = false; }

bool held() { return gHeld; }

void whenFree(QWidget* w, std::function<void()> fn) {
    if (!w || !fn) return;
    if (!gHeld || w->isVisible()) {
        fn();
        return;
    }
    new Waiter(w, std::move(fn));  // a child of w
}

bool waits(const QWidget* w) {
    for (const QPointer<Waiter>& waiter : Waiter::waiting())
        if (waiter && waiter->widget() == w) return true;
    return false;
}

}  // namespace PmStart
