#include "app/ui/kit/lazy.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A placeholder that turns into its row once.
class Holder : public QWidget {
public:
    Holder(std::function<QWidget*()> build, int height) : build_(std::move(build)) {
        setObjectName(QStringLiteral("lazyRow"));
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        setFixedHeight(qMax(1, height));
    }
    QWidget* content() const { return content_; }
    QWidget* fill() {
        if (content_ || !build_) return content_;
        content_ = build_();
        build_ = nullptr;
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        if (content_) {
            layout()->addWidget(content_);
            content_->show();
        }
        return content_;
    }

private:
    std::function<QWidget*()> build_;
    QWidget* content_ = nullptr;
};

}  // namespace

PmLazyRows::PmLazyRows(QScrollArea* area, QObject* owner) : QObject(owner), area_(area) {
    area->viewport()->installEventFilter(this);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { schedule(); });
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { schedule(); });
}

QWidget* PmLazyRows::add(std::function<QWidget*()> build, int estimatedHeight) {
    auto* holder = new Holder(std::move(build), estimatedHeight);
    if (added_++ < kEager) holder->fill();
    else pending_ << holder;
    schedule();
    return holder;
}

QWidget* PmLazyRows::realize(QWidget* holder) {
    auto* h = dynamic_cast<Holder*>(holder);
    return h ? h->fill() : nullptr;
}

QWidget* PmLazyRows::contentOf(QWidget* holder) {
    auto* h = dynamic_cast<Holder*>(holder);
    return h ? h->content() : nullptr;
}

int PmLazyRows::pending() const {
    int n = 0;
    for (const auto& h : pending_)
        if (h && !static_cast<Holder*>(h.data())->content()) ++n;
    return n;
}

bool PmLazyRows::eventFilter(QObject* watched, QEvent* e) {
    // The type first: while the list is torn down its viewport still sends events, and the
    // area is then no longer a scroll area to be asked for anything.
    if ((e->type() == QEvent::Resize || e->type() == QEvent::Show) && area_ && watched == area_->viewport()) schedule();
    return QObject::eventFilter(watched, e);
}

void PmLazyRows::schedule() {
    // After the layout has placed the rows.
    if (scheduled_ || pending_.isEmpty()) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        check();
    });
}

void PmLazyRows::check() {
    if (!area_ || !area_->widget() || !area_->isVisible()) return;
    QWidget* content = area_->widget();
    const int top = area_->verticalScrollBar()->value();
    const int screen = area_->viewport()->height();
    const int from = top - screen, to = top + 2 * screen;  // a screen ahead either way
    // A few rows a pass: each built row moves the ones below, so the next pass, after the
    // layout has placed them again, goes on from the true positions.
    constexpr int kPerPass = 12;
    int filled = 0;
    QVector<QPointer<QWidget>> left;
    for (const auto& h : pending_) {
        auto* holder = static_cast<Holder*>(h.data());
        if (!holder || holder->content()) continue;
        // Not placed yet while hidden (a card still being built) or outside this area.
        if (filled >= kPerPass || !holder->isVisible() || !content->isAncestorOf(holder)) {
            left << h;
            continue;
        }
        const int y = holder->mapTo(content, QPoint(0, 0)).y();
        if (y + holder->height() >= from && y <= to) {
            holder->fill();
            ++filled;
        } else {
            left << h;
        }
    }
    pending_ = left;
    if (filled > 0) schedule();
}
