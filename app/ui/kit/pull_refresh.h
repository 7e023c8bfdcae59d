#pragma once
// Pull-to-refresh for a vertical scroll area: a drag (or a wheel turn) past the top of
// the content lowers a round spinner; let go beyond the mark and the refresh runs, the
// spinner staying until it completes. The content is kept one pixel taller than the
// view, so the list can always be pulled, however short.

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

class QScrollArea;
class QWidget;
class PmSpinner;

class PmPullRefresh : public QObject {
    Q_OBJECT
public:
    using Refresh = std::function<QCoro::Task<void>()>;
    // Owned by the area.
    PmPullRefresh(QScrollArea* area, Refresh refresh);

    bool isRefreshing() const { return refreshing_; }
    qreal pull() const { return pull_; }
    // Runs the refresh as a completed pull does (ignored while one runs).
    void trigger();

    static constexpr qreal kThreshold = 64;  // pixels of pull that start a refresh

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool inside(QObject* o) const;
    bool atTop() const;
    void setPull(qreal pull);
    void place();

    QScrollArea* area_;
    // The same object seen as a plain widget: the application-wide watch still sees events while
    // the area is being torn down, when it is no longer a scroll area and must not be used as one.
    QWidget* areaWidget_;
    Refresh refresh_;
    QWidget* bubble_;
    PmSpinner* spinner_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool cancelling_ = false;
    qreal startY_ = 0;
    qreal pull_ = 0;
    qreal wheel_ = 0;
    bool refreshing_ = false;
};
