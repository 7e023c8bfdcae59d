#include "app/screens/basics/topic.h"
#include "app/ui/kit/accessible.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/result.h"
#include "app/screens/basics/explore.h"
#include "app/screens/basics/practice.h"
#include "app/screens/basics/tools.h"
#include "app/session/state.h"
#include "app/speech/voice.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/look_fade.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "app/ui/retire.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

using namespace kit;

const QString& BasicsTopicScreen::kSaveFailed = GameResult::kSaveFailed;

BasicsFollowUps& BasicsFollowUps::I() {
    static BasicsFollowUps hub;
    return hub;
}

std::optional<BasicsTopicScreen::Tool> BasicsTopicScreen::toolFor(const QString& id) {
    if (id == QLatin1String("numbers_0_20") || id == QLatin1String("numbers_big")) return Tool{QStringLiteral("🔢"), QStringLiteral("Numbers")};
    if (id == QLatin1String("time")) return Tool{QStringLiteral("🕒"), QStringLiteral("Clock")};
    if (id == QLatin1String("days") || id == QLatin1String("months")) return Tool{QStringLiteral("📅"), QStringLiteral("Calendar")};
    return std::nullopt;
}

namespace {

using Mode = BasicsTopicScreen::Mode;

// Off the page at once (out of its parent's children too), deleted once the tap that led here has ended.
// One tab of the row: filled purple when current, pale otherwise.
class Tab : public Pressable {
public:
    Tab(const QString& label, bool current, std::function<void()> onTap) : label_(label) {
        setAccessibleName(label);
        pmSetRole(this, PmRole::Tab);
        pmSetFocusRadius(this, 13);
        setFixedHeight(38);
        setCursor(Qt::PointingHandCursor);
        setOnTap(std::move(onTap));
        setCurrent(current);
    }
    void setCurrent(bool c) {
        if (c != current_) pmFadeLook(this, 200);
        current_ = c;
        pmSetChecked(this, c);
        setProperty("current", c);
        update();
    }
    QString label() const { return label_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 13, 13);
        p.fillPath(box, current_ ? Pm::purple : Pm::track);
        QFont f = Pm::text(12.5, {.weight = 800}).font();
        QFontMetricsF m(f);
        const QRectF inner = QRectF(rect()).adjusted(6, 0, -6, 0);
        while (m.horizontalAdvance(label_) > inner.width() && f.pixelSize() > 7) {
            f.setPixelSize(f.pixelSize() - 1);
            m = QFontMetricsF(f);
        }
        p.setFont(f);
        p.setPen(current_ ? Pm::white : Pm::muted);
        p.drawText(inner, Qt::AlignCenter, label_);
    }

private:
    QString label_;
    bool current_ = false;
};

class Topic : public QWidget {
public:
    Topic(const Json& data, QString openedId) : data_(data) {
        setObjectName(QStringLiteral("basics.topic"));
        // The completion goes to the reply's own id, or to the one opened when it has none.
        const QString own = str(field(data_, "id"));
        id_ = own.isEmpty() ? openedId : own;
        title_ = str(field(data_, "title"));
        emoji_ = str(field(data_, "emoji"));
        outer_ = new QVBoxLayout(this);
        outer_->setContentsMargins(0, 0, 0, 0);
        rebuild();
    }
    ~Topic() override { pmDetach(Voice::I().stop()); }

    void go(Mode mode) {
        pmDetach(Voice::I().stop());
        if (mode == mode_ && body_) return;
        mode_ = mode;
        showBody();
    }

private:
    QCoro::Task<void> finish(int score) {
        QPointer<Topic> self(this);
        std::optional<QString> failure;
        qint64 xp = 0;
        try {
            Json body = Json::object();
            body["score"] = score;
            const QString path = QStringLiteral("/api/basics/") + Api::segment(id_) + QStringLiteral("/complete");
            const Json reply = co_await Api::I().post(path, body);
            xp = asInt(field(asMap(reply), "xp"));
        } catch (const ApiError& e) {
            failure = e.message.isEmpty() ? BasicsTopicScreen::kSaveFailed : e.message;
        } catch (...) {
            failure = BasicsTopicScreen::kSaveFailed;
        }
        if (!self) co_return;
        if (failure) {
            // Nothing was saved: the quiz stays on its last answer so that the score can be sent again.
            pmToast(this, *failure, true);
            co_return;
        }
        result_ = std::pair<int, qint64>{score, xp};
        rebuild();
    }

    void rebuild() {
        pmRetire(page_);
        body_.clear();
        tabs_.clear();
        auto* page = new GmScreen(nullptr, {.dark = false});
        page->setObjectName(result_ ? QStringLiteral("basics.resultPage") : QStringLiteral("basics.topicPage"));
        page_ = page;
        outer_->addWidget(page);
        if (result_) {
            page->column()->addWidget(new GmTopBar(title_));
            page->column()->addWidget(resultView(), 1);
            page->show();
            return;
        }
        page->column()->addWidget(new GmTopBar(emoji_ + QLatin1Char(' ') + title_));
        auto* row = new QHBoxLayout;
        row->setContentsMargins(16, 0, 16, 8);
        row->setSpacing(6);
        QList<std::pair<Mode, QString>> modes{
            {Mode::explore, QStringLiteral("👀 Explore")}, {Mode::say, QStringLiteral("🎤 Say it")}, {Mode::quiz, QStringLiteral("🎯 Quiz")}};
        if (const auto tool = BasicsTopicScreen::toolFor(str(field(data_, "id")))) modes.push_back({Mode::tool, tool->emoji + QLatin1Char(' ') + tool->name});
        QPointer<Topic> self(this);
        for (const auto& [mode, label] : modes) {
            const Mode m = mode;
            auto* tab = new Tab(label, m == mode_, [self, m] {
                if (self) self->go(m);
            });
            tab->setObjectName(QStringLiteral("basics.tab.%1").arg(int(m)));
            tabs_.push_back({m, tab});
            row->addWidget(tab, 1);
        }
        page->column()->addLayout(row);
        bodyHolder_ = new QVBoxLayout;
        bodyHolder_->setContentsMargins(0, 0, 0, 0);
        page->column()->addLayout(bodyHolder_, 1);
        page->show();
        showBody();
    }

    void showBody() {
        for (auto& [m, tab] : tabs_) static_cast<Tab*>(tab.data())->setCurrent(m == mode_);
        pmRetire(body_);
        QPointer<Topic> self(this);
        QWidget* view = nullptr;
        switch (mode_) {
        case Mode::explore:
            view = new basics::Explore(data_, [self] {
                if (self) self->go(Mode::say);
            });
            break;
        case Mode::say:
            view = new basics::SayTab(data_, [self] {
                if (self) self->go(Mode::quiz);
            });
            break;
        case Mode::quiz:
            view = new basics::QuizRound(data_, [self](int score) -> QCoro::Task<void> {
                if (self) co_await self->finish(score);
            });
            view->setProperty("round", quizCounter_);
            break;
        case Mode::tool: {
            const QString id = str(field(data_, "id"));
            if (id == QLatin1String("time")) view = new basics::ClockTool;
            else if (id.startsWith(QLatin1String("numbers"))) view = new basics::NumbersTool;
            else view = new basics::CalendarTool;
            break;
        }
        }
        body_ = view;
        bodyHolder_->addWidget(view);
        view->show();
    }

    QWidget* resultView() {
        const auto [score, xp] = *result_;
        QPointer<Topic> self(this);
        QList<QWidget*> rows;
        auto* title = new PmText(title_, Pm::text(12.5, {.color = Pm::muted}));
        title->setObjectName(QStringLiteral("basics.resultTitle"));
        rows << title;
        const Json& next = field(data_, "next");
        if (next.is_object()) {
            const QString nextId = str(field(next, "id"));
            auto* chip = new GmChip(QStringLiteral("Next: ") + str(field(next, "emoji")) + QLatin1Char(' ') + str(field(next, "title")) + QStringLiteral(" ▸"),
                                    {.background = Pm::purple,
                                     .ink = Pm::white,
                                     .onTap =
                                         [self, nextId] {
                                             if (self) self->goNext(nextId);
                                         },
                                     .fontSize = 11.5,
                                     .multiline = true});
            chip->setObjectName(QStringLiteral("basics.nextTopic"));
            auto* holder = new QWidget;
            auto* hl = new QHBoxLayout(holder);
            hl->setContentsMargins(0, 4, 0, 0);
            hl->addWidget(chip, 0, Qt::AlignLeft);
            hl->addStretch(1);
            rows << holder;
        }
        GameResultOptions o;
        o.game = QStringLiteral("basics");
        o.score = score;
        if (score >= 80 && !emoji_.isEmpty()) o.emoji = emoji_;
        o.send = false;
        o.xp = xp;
        o.onAgain = [self] {
            if (self) self->playAgain();
        };
        o.rows = rows;
        auto* result = new GameResult(o);
        result->setObjectName(QStringLiteral("gameResult"));
        return result;
    }

    void playAgain() {
        result_.reset();
        mode_ = Mode::quiz;
        ++quizCounter_;
        rebuild();
    }

    // The next topic takes this one's place; when it closes in turn, the session is
    // refreshed and the openers told, since the wait they had ended at the replacement.
    static QCoro::Task<void> followNext(QPointer<QWidget> screen, QString next) {
        QPointer<Navigator> nav = screen ? Navigator::of(screen) : nullptr;
        if (!nav) co_return;
        co_await nav->replace(screen, new BasicsTopicScreen(next));
        // A server that fails or answers out of shape leaves the session as it was; the
        // openers are told all the same. Anything else is a fault for the starter.
        co_await App::I().refreshQuietly();
        emit BasicsFollowUps::I().replacementClosed();
    }

    void goNext(const QString& next) {
        if (leaving_) return;  // one replacement per tap
        QWidget* screen = nullptr;
        for (QWidget* w = this; w; w = w->parentWidget())
            if (qobject_cast<BasicsTopicScreen*>(w)) {
                screen = w;
                break;
            }
        if (!screen || !Navigator::of(screen)) return;
        leaving_ = true;
        pmDetach(followNext(screen, next));
    }

    Json data_;
    QString id_, title_, emoji_;
    Mode mode_ = Mode::explore;
    std::optional<std::pair<int, qint64>> result_;
    int quizCounter_ = 0;
    bool leaving_ = false;
    QVBoxLayout* outer_;
    QVBoxLayout* bodyHolder_ = nullptr;
    QPointer<QWidget> page_;
    QPointer<QWidget> body_;
    QList<std::pair<Mode, QPointer<QWidget>>> tabs_;
};

}  // namespace

BasicsTopicScreen::BasicsTopicScreen(QString id, QWidget* parent) : QWidget(parent), id_(std::move(id)) {
    setObjectName(QStringLiteral("basicsTopicScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString opened = id_;
    frame_ = new GameFrame(
        QStringLiteral("/api/basics/") + Api::segment(id_),
        {.title = QStringLiteral("Basics"), .dark = false, .bare = true, .loading = QStringLiteral("Getting the voices ready…")},
        [opened](QWidget*, const Json& data, std::function<void()>) -> QWidget* { return new Topic(data, opened); }, this);
    layout->addWidget(frame_);
}
