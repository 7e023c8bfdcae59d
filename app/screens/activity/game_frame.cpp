#include "app/screens/activity/game_frame.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/start.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/problem.h"
#include "app/speech/voice.h"
#include "app/speech/voice_ready.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace kit;

const QString GameFrame::kLoadFailed = QStringLiteral("We could not load this. Try again.");
const char* const GameFrame::kArrival = "arrival";

namespace {

// Hides a shape that is kept for later. A focus inside it is dropped, as it would be with the
// shape deleted: left on a hidden control, it would later wander to the next control.
void putAway(QWidget* w) {
    if (QWidget* f = QApplication::focusWidget(); f && w->isAncestorOf(f)) f->clearFocus();
    w->hide();
}

// On a dark page the error panel sits in a cream box so its dark text stays readable.
class CreamBox : public QWidget {
public:
    explicit CreamBox(QWidget* child) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child);
        setObjectName(QStringLiteral("errorBox"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 26, 26);
        p.fillPath(box, QColor::fromRgba(0xFFFBF6EE));
    }
};

}  // namespace

GameFrame::GameFrame(QString path, GameFrameOptions options, GameFrameBuilder builder, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), options_(std::move(options)), builder_(std::move(builder)) {
    setObjectName(QStringLiteral("gameFrame"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    render();
    fetch();
    // Most of these screens play sound: the player's set-up overlaps the load, not their first sound.
    readyVoice();
}

GameFrame::~GameFrame() { pmDetach(Voice::I().stop()); }

void GameFrame::fetch() {
    // The newest request alone is shown: a reload's reply wins over an older one still on its way.
    const int mine = ++generation_;
    pmStart<Json>(
        this, Api::I().get(path_),
        [this, mine](Json reply) {
            if (generation_ != mine) return;
            // The keyboard that waited on the loading shape (its back arrow, or "Try again")
            // goes on into the body once it is there, instead of falling out of the page.
            const PmFocusHandoff handoff(this);
            const Qt::FocusReason why = pmHandReason();
            data_ = asMap(reply);
            error_.reset();
            if (spinner_) spinner_->hide();
            if (options_.bare && screen_) {
                // A bare body is the page from now on: the frame's own page goes, and is made
                // again only if a reload needs it.
                putAway(screen_);
                screen_->deleteLater();
                screen_.clear();
                spinner_.clear();
                problem_.clear();
                message_.clear();
            }
            buildBody();
            render();
            handOn(handoff, why);
        },
        [this, mine](const QString& message) {
            if (generation_ != mine) return;
            const PmFocusHandoff handoff(this);
            const Qt::FocusReason why = pmHandReason();
            data_.reset();
            error_ = message.isEmpty() ? kLoadFailed : message;
            render();
            handOn(handoff, why);
        });
}

QWidget* GameFrame::arrival() const {
    if (body_ && body_->isVisible()) {
        // A body may name the control a learner goes on with.
        if (const QString name = body_->property(kArrival).toString(); !name.isEmpty())
            for (QWidget* w : body_->findChildren<QWidget*>(name))
                if (w->isVisible()) return w;
        if (QWidget* first = PmFocusHandoff::firstControl(body_)) return first;
    }
    if (problem_ && problem_->isVisible())
        if (QWidget* retry = PmFocusHandoff::firstControl(problem_)) return retry;
    return screen_ && screen_->isVisible() ? PmFocusHandoff::firstControl(screen_) : nullptr;
}

void GameFrame::handOn(const PmFocusHandoff& handoff, Qt::FocusReason why) {
    QWidget* f = QApplication::focusWidget();
    // A control of the body that took the focus back itself (after a reload) keeps it.
    if (f && body_ && body_->isVisible() && body_->isAncestorOf(f)) return;
    // The loading page's back arrow only holds the keyboard while the frame waits: what
    // comes (the body, or the error panel's "Try again") takes it on, so that Return goes on
    // with the learner's road instead of leaving it.
    if (f && isAncestorOf(f)) {
        if (QWidget* to = arrival()) to->setFocus(why);
        return;
    }
    handoff.settle(arrival(), why);
}

void GameFrame::reload() {
    pmDetach(Voice::I().stop());
    const PmFocusHandoff handoff(this);
    const Qt::FocusReason why = pmHandReason();
    data_.reset();
    error_.reset();
    if (body_ && options_.renew) {
        // Hidden while it loads: the control that had the focus takes it back after.
        QWidget* f = QApplication::focusWidget();
        bodyFocus_ = f && body_->isAncestorOf(f) ? f : nullptr;
    }
    if (body_ && !options_.renew) {
        // Later: the old body may be in the middle of the tap that led here.
        body_->hide();
        body_->deleteLater();
        body_.clear();
    }
    // The new request's number first, so the body is not built for the old one.
    fetch();
    render();
    // Meanwhile the keyboard waits on the loading page's first control.
    handOn(handoff, why);
}

void GameFrame::buildBody() {
    if (body_ && options_.renew && options_.renew(body_, *data_)) return;
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    QPointer<GameFrame> self(this);
    auto reloader = [self] {
        if (self) self->reload();
    };
    QWidget* b = builder_ ? builder_(this, *data_, reloader) : new QWidget;
    body_ = b;
    if (options_.bare) {
        layout_->addWidget(b);
    } else {
        screen();
        screen_->column()->addWidget(b, 1);
    }
}

QWidget* GameFrame::screen() {
    if (!screen_) {
        auto* s = new GmScreen(nullptr, {.dark = options_.dark});
        s->column()->addWidget(new GmTopBar(options_.title, {.dark = options_.dark}));
        screen_ = s;
        layout_->insertWidget(0, s);
    }
    return screen_;
}

void GameFrame::render() {
    const bool withBody = data_ && body_;
    // A bare body is the page; the frame's own page shows for the rest.
    if (screen_ || !withBody || !options_.bare) {
        if (withBody && options_.bare) putAway(screen());
        else screen()->show();
    }
    if (error_ && (!message_ || message_->message() != *error_)) {
        // Another failure, another message: the panel is made for it.
        if (problem_) {
            problem_->hide();
            problem_->deleteLater();
        }
        QPointer<GameFrame> self(this);
        auto* problem = new PmProblem(*error_, [self] {
            if (self) self->reload();
        });
        message_ = problem;
        if (options_.dark) {
            auto* holder = new QWidget;
            auto* l = new QVBoxLayout(holder);
            l->setContentsMargins(16, 16, 16, 16);
            l->addWidget(new CreamBox(problem));
            problem_ = holder;
        } else {
            problem_ = problem;
        }
        screen_->column()->addWidget(problem_, 1);
    }
    if (problem_) {
        if (error_) problem_->show();
        else putAway(problem_);
    }
    if (!error_ && !data_ && !spinner_) {
        spinner_ = new GmSpinner({.dark = options_.dark, .text = options_.loading});
        screen_->column()->insertWidget(1, spinner_, 1);
    }
    if (spinner_) spinner_->setVisible(!error_ && !data_);
    if (body_) {
        if (withBody) body_->show();
        else putAway(body_);
        if (withBody) body_->setProperty("generation", generation_);
        if (withBody && bodyFocus_ && bodyFocus_->isVisible()) bodyFocus_->setFocus(Qt::OtherFocusReason);
        if (withBody) bodyFocus_.clear();
    }
}
