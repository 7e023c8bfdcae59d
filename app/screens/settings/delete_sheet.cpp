#include "app/screens/settings/delete_sheet.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/session/state.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "app/ui/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The red pill: "Yes, delete everything", or a spinner while the deletion runs.
class DangerPill : public Pressable {
public:
    DangerPill(bool busy, std::function<void()> onTap) {
        setObjectName(QStringLiteral("confirmDelete"));
        setAccessibleName(QStringLiteral("Yes, delete everything"));
        setFixedHeight(52);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        if (busy) {
            l->addWidget(new PmSpinner(Pm::red, 20, 2.4), 0, Qt::AlignCenter);
        } else {
            auto* t = new PmText(QStringLiteral("Yes, delete everything"), Pm::text(15, {.color = Pm::red, .weight = 700}));
            t->setAlignment(Qt::AlignCenter);
            t->setAttribute(Qt::WA_TransparentForMouseEvents);
            l->addWidget(t, 0, Qt::AlignVCenter);
        }
        // Inert while the deletion runs.
        if (!busy) setOnTap(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFFFDECEC));
        p.drawRoundedRect(QRectF(rect()), 26, 26);
    }
};

}  // namespace

DeleteSheet::DeleteSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("deleteSheet"));
    setMaximumWidth(480);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(22, 10, 22, 24);
    rebuild();
}

QSize DeleteSheet::sizeHint() const {
    const int w = 480;
    return {w, layout()->hasHeightForWidth() ? layout()->heightForWidth(w) : layout()->sizeHint().height()};
}

void DeleteSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r = QRectF(rect()).adjusted(0, 0, 0, 28);
    path.addRoundedRect(r, 28, 28);
    p.fillPath(path, Pm::cream);
}

void DeleteSheet::rebuild() {
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    auto* l = new QVBoxLayout(body_);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* handle = new QWidget;
    handle->setFixedSize(44, 5);
    handle->setAutoFillBackground(true);
    QPalette pal = handle->palette();
    pal.setColor(QPalette::Window, Pm::line);
    handle->setPalette(pal);
    l->addWidget(handle, 0, Qt::AlignHCenter);
    l->addSpacing(16);
    auto* leaf = new PmText(QStringLiteral("🍂"), Pm::text(44, {.height = 1.1}));
    leaf->setAlignment(Qt::AlignHCenter);
    l->addWidget(leaf);
    l->addSpacing(8);
    auto* title = new PmText(QStringLiteral("Delete your account?"), Pm::display(21));
    title->setAlignment(Qt::AlignHCenter);
    l->addWidget(title);
    l->addSpacing(8);
    auto* body = new PmText(QStringLiteral("Your lessons, streak, minutes and everything in your flat will be removed for good. This cannot be undone."),
                            Pm::text(15, {.color = Pm::muted}));
    body->setAlignment(Qt::AlignHCenter);
    l->addWidget(body);
    if (error_) {
        l->addSpacing(10);
        auto* err = new PmText(*error_, Pm::text(13, {.color = Pm::red, .weight = 700}));
        err->setObjectName(QStringLiteral("deleteError"));
        err->setAlignment(Qt::AlignHCenter);
        l->addWidget(err);
    }
    l->addSpacing(18);
    QPointer<DeleteSheet> self(this);
    std::function<void()> keep;
    if (!busy_)
        keep = [self] {
            if (self)
                if (auto* nav = Navigator::of(self)) nav->close(self);
        };
    auto* keepButton = new PmButton(QStringLiteral("Keep my account"), keep);
    keepButton->setObjectName(QStringLiteral("keepAccount"));
    l->addWidget(keepButton);
    l->addSpacing(10);
    l->addWidget(new DangerPill(busy_, [self] {
        if (self) pmDetach(self->remove());
    }));
    column_->addWidget(body_);
    body_->show();
    // While it works the sheet stays: neither the back request nor a tap beside it closes it.
    if (busy_) Navigator::refuseBack(this);
    else Navigator::allowBack(this);
    updateGeometry();
}

QCoro::Task<void> DeleteSheet::remove() {
    if (busy_) co_return;
    QPointer<DeleteSheet> self(this);
    busy_ = true;
    error_.reset();
    rebuild();
    QPointer<Navigator> nav = Navigator::of(this);
    std::optional<QString> failure;
    try {
        if (!deleted_) {
            co_await Api::I().del(QStringLiteral("/api/me"));
            // The token is gone with the account: a second DELETE could only be refused.
            if (self) deleted_ = true;
        }
        co_await App::I().signOut();
    } catch (const ApiError& e) {
        failure = e.message;
    } catch (...) {
        failure = QStringLiteral("Something went wrong. Please try again.");
    }
    if (!failure) {
        if (nav) nav->popToFirst();
        co_return;
    }
    if (!self) co_return;
    busy_ = false;
    error_ = failure;
    rebuild();
}
