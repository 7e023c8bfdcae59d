#include "app/screens/exam/speaking.h"

#include "app/base/async.h"
#include "app/screens/frame/nav.h"
#include "app/ui/navigator.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace exam {

const QString SpeakingPage::kBaseName = QStringLiteral("exam-base");

namespace {

// Never seen while the debate or its replay lies over it.
class NightBase : public QWidget {
public:
    NightBase() { setObjectName(SpeakingPage::kBaseName); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Pm::night); }
};

}  // namespace

SpeakingPage::SpeakingPage(QString debateId, QWidget* parent) : QWidget(parent), debateId_(std::move(debateId)) {
    setObjectName(QStringLiteral("exam.speaking"));
    base_ = new NightBase;
    stack_ = new Navigator(base_);
    stack_->setObjectName(QStringLiteral("exam.speakingStack"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(stack_);
    // A back request goes to the inner stack's top page; the page itself never closes by it.
    Navigator::refuseBack(this);
    connect(stack_, &Navigator::routeEnded, this, [this](QWidget*, RouteEnding how, const Json& result) {
        // Only a pop down to the base ends the part: the replay replacing the debate, or a
        // new debate replacing the replay, does not.
        if (how != RouteEnding::Popped || stack_->top() != base_) return;
        close(result);
    });
}

void SpeakingPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (started_) return;
    started_ = true;
    pmStart<Json>(this, stack_->push(Nav::debateRoute(debateId_)), nullptr);
}

void SpeakingPage::close(const Json& result) {
    if (closed_) return;
    Navigator* outer = Navigator::of(parentWidget());
    if (!outer || !outer->contains(this)) return;
    closed_ = true;
    Json value = result.is_object() ? result : Json();
    outer->close(this, value);
}

}  // namespace exam
