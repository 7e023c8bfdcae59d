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
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/seg.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "app/ui/retire.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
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
        showBody(pmHandReason());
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

    // The page of the tabs or of the result, made anew when one gives way to the other; the
    // keyboard goes on to the new page's main control.
    void rebuild() {
        const PmFocusHandoff handoff(this);
        const Qt::FocusReason why = pmHandReason();
        pmRetire(page_);
        body_.clear();
        tabs_ = nullptr;
        auto* page = new GmScreen(nullptr, {.dark = false});
        page->setObjectName(result_ ? QStringLiteral("basics.resultPage") : QStringLiteral("basics.topicPage"));
        page_ = page;
        outer_->addWidget(page);
        if (result_) {
            page->column()->addWidget(new GmTopBar(title_));
            QWidget* result = resultView();
            page->column()->addWidget(result, 1);
            page->show();
            handoff.settle(PmFocusHandoff::firstControl(result), why);
            return;
        }
        page->column()->addWidget(new GmTopBar(emoji_ + QLatin1Char(' ') + title_));
        QVector<PmSeg::Item> modes{
            {modeValue(Mode::explore), QStringLiteral("👀 Explore")}, {modeValue(Mode::say), QStringLiteral("🎤 Say it")}, {modeValue(Mode::quiz), QStringLiteral("🎯 Quiz")}};
        if (const auto tool = BasicsTopicScreen::toolFor(str(field(data_, "id")))) modes.push_back({modeValue(Mode::tool), tool->emoji + QLatin1Char(' ') + tool->name});
        QPointer<Topic> self(this);
        // One Tab stop, the arrows move along the tabs, as in every segmented choice.
        tabs_ = new PmSeg(modes, modeValue(mode_),
                          [self](const QString& value) {
                              if (self) self->go(Mode(value.toInt()));
                          },
                          {.namePrefix = QStringLiteral("basics.tab."), .labelWeight = 800, .tabs = true});
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("basics.tabs"));
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(16, 0, 16, 8);
        rl->addWidget(tabs_);
        page->column()->addWidget(row);
        bodyHolder_ = new QVBoxLayout;
        bodyHolder_->setContentsMargins(0, 0, 0, 0);
        page->column()->addLayout(bodyHolder_, 1);
        page->show();
        showBody(why, &handoff);
    }

    static QString modeValue(Mode m) { return QString::number(int(m)); }

    // The tab of the mode in force: its body starts afresh. The keyboard stays on the tab row
    // when it chose the tab there; from a control of the old body (its button to the next
    // tab) it goes on to the new body's main control.
    void showBody(Qt::FocusReason why, const PmFocusHandoff* outer = nullptr) {
        const PmFocusHandoff own(this);
        const PmFocusHandoff& handoff = outer ? *outer : own;
        tabs_->setSelected(modeValue(mode_));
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
        handoff.settle(mainControl(view), why);
    }

    // Where a tab's learner goes on: the microphone of "Say it", the first answer of the
    // quiz, else the tab's first control; the tab row when the tab has none (a note).
    QWidget* mainControl(QWidget* view) const {
        for (const char* name : {"sayPractice.mic", "basics.option.0"})
            if (auto* w = view->findChild<QWidget*>(QLatin1String(name)); w && w->isVisibleTo(view)) return w;
        if (QWidget* first = PmFocusHandoff::firstControl(view)) return first;
        return tabs_ ? tabs_->cellOf(tabs_->selected()) : nullptr;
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
    PmSeg* tabs_ = nullptr;  // the tab row, on the page of the tabs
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
