/*
 * Builds the confirmation sheet's widgets once and redraws their state through render(), which
 * reads busy_ and error_. Tapping the red pill spawns remove(). It marks the sheet busy, deletes
 * the account unless an earlier attempt already did, signs out and, on success, pops the navigator
 * back to its first page. A failure clears busy_, stores the message in error_ and renders again,
 * so both controls work again and the reason shows under the body text. While busy, render() makes
 * the keep button and the pill inert and refuses the navigator's back request.
 */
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

using namespace kit;

// The red pill: "Yes, delete everything", or a spinner while the deletion runs.
class DeleteSheet::DangerPill : public Pressable {
public:
    explicit DangerPill(std::function<void()> onTap) : onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("confirmDelete"));
        setAccessibleName(QStringLiteral("Yes, delete everything"));
        setFixedHeight(52);
        // The spinner and the label share one centred layout. The closing setBusy(false) shows the
        // label and attaches the tap, so a new pill starts ready.
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        spinner_ = new PmSpinner(Pm::red, 20, 2.4);
        l->addWidget(spinner_, 0, Qt::AlignCenter);
        text_ = new PmText(QStringLiteral("Yes, delete everything"), Pm::text(15, {.color = Pm::red, .weight = 700}));
        text_->setAlignment(Qt::AlignCenter);
        // Clicks pass through the label to the pill beneath it, so a tap on the words still
        // counts.
        text_->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->addWidget(text_, 0, Qt::AlignVCenter);
        setBusy(false);
    }
    // Inert while the deletion runs.
    void setBusy(bool busy) {
        spinner_->setVisible(busy);
        text_->setVisible(!busy);
        // An empty function takes the tap away. The stored onTap_ is kept, so the pill works again
        // once busy is cleared.
        setOnTap(busy ? std::function<void()>() : onTap_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFFFDECEC));
        // A radius of 26 is half the fixed 52 px height, which gives fully round ends.
        p.drawRoundedRect(QRectF(rect()), 26, 26);
    }

private:
    std::function<void()> onTap_;
    PmSpinner* spinner_;
    PmText* text_;
};

DeleteSheet::DeleteSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("deleteSheet"));
    setMaximumWidth(480);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(22, 10, 22, 24);
    build();
    render();
}

QSize DeleteSheet::sizeHint() const {
    const int w = 480;
    // The height follows the layout at the fixed 480 px width, so the wrapping body text gets the
    // lines it needs.
    return {w, layout()->hasHeightForWidth() ? layout()->heightForWidth(w) : layout()->sizeHint().height()};
}

void DeleteSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The rect runs 28 px past the bottom edge, so only the top corners show rounded and the
    // bottom sits square.
    const QRectF r = QRectF(rect()).adjusted(0, 0, 0, 28);
    path.addRoundedRect(r, 28, 28);
    p.fillPath(path, Pm::cream);
}

void DeleteSheet::build() {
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
    // The failure of the last attempt, below a gap that shows with it.
    errorRow_ = new QWidget;
    auto* el = new QVBoxLayout(errorRow_);
    el->setContentsMargins(0, 10, 0, 0);
    el->setSpacing(0);
    errorText_ = new PmText(QString(), Pm::text(13, {.color = Pm::red, .weight = 700}));
    errorText_->setObjectName(QStringLiteral("deleteError"));
    errorText_->setAlignment(Qt::AlignHCenter);
    el->addWidget(errorText_);
    l->addWidget(errorRow_);
    l->addSpacing(18);
    // The sheet's own controls hold these actions: they go with it.
    keep_ = new PmButton(QStringLiteral("Keep my account"), [this] { dismiss(); });
    keep_->setObjectName(QStringLiteral("keepAccount"));
    l->addWidget(keep_);
    l->addSpacing(10);
    // The task is spawned on this sheet. remove() itself ignores a second tap while one runs.
    auto* pill = new DangerPill([this] { pmSpawn(this, remove()); });
    pill_ = pill;
    l->addWidget(pill);
    column_->addWidget(body_);
}

void DeleteSheet::dismiss() {
    if (auto* nav = Navigator::of(this)) nav->close(this);
}

void DeleteSheet::render() {
    if (error_) errorText_->setText(*error_);
    // The row and its 10 px top margin hide together when there is no error, so no gap stays
    // behind.
    errorRow_->setVisible(bool(error_));
    std::function<void()> keep;
    if (!busy_) keep = [this] { dismiss(); };
    keep_->setAction(std::move(keep));
    pill_->setBusy(busy_);
    // While it works the sheet stays: neither the back request nor a tap beside it closes it.
    if (busy_) Navigator::refuseBack(this);
    else Navigator::allowBack(this);
    // Showing or hiding the error row changes the height, so the sheet's size hint must be asked
    // for again.
    updateGeometry();
}

QCoro::Task<void> DeleteSheet::remove() {
    if (busy_) co_return;
    // Every await below may outlive the sheet; self turns null if the sheet is destroyed
    // meanwhile.
    QPointer<DeleteSheet> self(this);
    busy_ = true;
    error_.reset();
    render();
    // Taken before the awaits: the success path uses it without checking self, so it still reaches
    // the navigator if the sheet is gone by then.
    QPointer<Navigator> nav = Navigator::of(this);
    std::exception_ptr failure;
    try {
        if (!deleted_) {
            co_await Api::I().del(QStringLiteral("/api/me"));
            // The token is gone with the account: a second DELETE could only be refused.
            if (self) deleted_ = true;
        }
        co_await App::I().signOut();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // Success only pops the navigator to its first page, if it still exists. busy_ is not
        // cleared on this path.
        if (nav) nav->popToFirst();
        co_return;
    }
    // A failure with the sheet gone has nowhere to show.
    if (!self) co_return;
    busy_ = false;
    // failureText turns the caught exception into the line for the error row. render() then gives
    // both controls their actions back.
    error_ = failureText(failure);
    render();
}
