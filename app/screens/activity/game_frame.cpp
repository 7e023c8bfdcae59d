#include "app/screens/activity/game_frame.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/problem.h"
#include "app/speech/voice.h"
#include "app/speech/voice_ready.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

const QString GameFrame::kLoadFailed = QStringLiteral("We could not load this. Try again.");

namespace {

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
    rebuild();
    pmDetach(fetch());
    // Most of these screens play sound: the player's set-up overlaps the load, not their first sound.
    readyVoice();
}

GameFrame::~GameFrame() { pmDetach(Voice::I().stop()); }

QCoro::Task<void> GameFrame::fetch() {
    QPointer<GameFrame> self(this);
    const int mine = ++generation_;
    std::optional<Json> reply;
    std::optional<QString> failure;
    try {
        reply = co_await Api::I().get(path_);
    } catch (const ApiError& e) {
        failure = e.message;
    } catch (...) {
        failure = kLoadFailed;
    }
    if (!self || generation_ != mine) co_return;
    if (failure) {
        data_.reset();
        error_ = failure;
    } else {
        data_ = asMap(*reply);
        error_.reset();
    }
    rebuild();
}

void GameFrame::reload() {
    pmDetach(Voice::I().stop());
    data_.reset();
    error_.reset();
    // The new request's number first, so the body is not built for the old one.
    pmDetach(fetch());
    rebuild();
}

void GameFrame::rebuild() {
    if (shown_) {
        // Later: the old content may be in the middle of the tap that led here.
        shown_->hide();
        shown_->deleteLater();
    }
    body_.clear();
    QPointer<GameFrame> self(this);
    auto reloader = [self] {
        if (self) self->reload();
    };
    QWidget* view = nullptr;
    if (data_ && options_.bare) {
        view = builder_ ? builder_(this, *data_, reloader) : new QWidget;
        body_ = view;
    } else {
        auto* screen = new GmScreen(nullptr, {.dark = options_.dark});
        screen->column()->addWidget(new GmTopBar(options_.title, {.dark = options_.dark}));
        if (error_) {
            auto* problem = new PmProblem(*error_, reloader);
            if (options_.dark) {
                auto* holder = new QWidget;
                auto* l = new QVBoxLayout(holder);
                l->setContentsMargins(16, 16, 16, 16);
                l->addWidget(new CreamBox(problem));
                screen->column()->addWidget(holder, 1);
            } else {
                screen->column()->addWidget(problem, 1);
            }
        } else if (!data_) {
            screen->column()->addWidget(new GmSpinner({.dark = options_.dark, .text = options_.loading}), 1);
        } else {
            QWidget* b = builder_ ? builder_(this, *data_, reloader) : new QWidget;
            body_ = b;
            screen->column()->addWidget(b, 1);
        }
        view = screen;
    }
    if (body_) body_->setProperty("generation", generation_);
    shown_ = view;
    layout_->addWidget(view);
    view->show();
}
