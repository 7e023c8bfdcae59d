/*
 * Runs the placement check as a state machine in LevelCheck, with LevelCheckView drawing one state
 * at a time. The usual path is Choose, then Loading while the questions are fetched, then Quiz
 * with one answer per question and a single-shot timer to advance, then Saving while the per-level
 * counts are posted, then Result. A failure or back() returns to Choose. Each phase change emits
 * changed for the owner to act on, and replies that arrive after the phase has moved on are
 * dropped by phase checks. A view is built for one phase and one question, and its refresh only
 * marks the answer picked on that question.
 */
#include "app/screens/first_run/level_check.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/tile.h"
#include "app/session/state.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"
#include "app/screens/first_run/parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

using namespace kit;

LevelCheck::LevelCheck(QObject* parent) : QObject(parent) {
    // Single-shot, so each answer leads to at most one advance.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &LevelCheck::next);
    // The three levels start at zero, so they are always in the posted body even with no right
    // answers.
    correct_ = Json::object();
    correct_["A1"] = 0;
    correct_["A2"] = 0;
    correct_["B1"] = 0;
}

QString LevelCheck::phaseKey() const {
    switch (phase_) {
    case Phase::Choose:
        return QStringLiteral("choose");
    case Phase::Loading:
    // Both waiting phases share the "wait" key and the same spinner view.
    case Phase::Saving:
        return QStringLiteral("wait");
    case Phase::Quiz:
        return QStringLiteral("quiz");
    case Phase::Result:
        return QStringLiteral("result");
    }
    return {};
}

QStringList LevelCheck::optionsOf(const Json& question) { return asStrings(field(question, "options")); }

int LevelCheck::rightIndex(const Json& question) {
    const std::optional<double> a = asNumber(field(question, "a"));
    if (!a) return -1;
    // The answer is truncated: with three options, 2.7 gives 2, while 3 names no option and gives
    // -1.
    const double whole = std::trunc(*a);
    // Only an index that names one of the options can be right.
    if (whole < 0 || whole >= double(optionsOf(question).size())) return -1;
    return int(whole);
}

QString LevelCheck::levelOf(const Json& question) {
    const Json& level = field(question, "level");
    // A question without a level counts toward A1.
    return level.is_null() ? QStringLiteral("A1") : str(level);
}

void LevelCheck::setPhase(Phase p) {
    phase_ = p;
    emit changed();
}

void LevelCheck::startCheck() {
    setPhase(Phase::Loading);
    // Back at the choice meanwhile: the reply is for a check nobody waits for.
    auto failed = [this](const QString& message) {
        // If the user went back before the failure arrived, the toast is not shown.
        if (phase_ != Phase::Loading) return;
        setPhase(Phase::Choose);
        emit toast(message);
    };
    pmStart<Json>(
        this, Api::I().get(QStringLiteral("/api/placement")),
        [this, failed](const Json& reply) {
            if (phase_ != Phase::Loading) return;
            const Json& items = field(reply, "items");
            // "items" that is present but not an array is a server error; a missing or empty list
            // means no questions are ready.
            if (!items.is_null() && !items.is_array()) return failed(kServerErrorText);
            std::vector<Json> questions = asMaps(items);
            if (questions.empty()) return failed(kNotReady);
            // The counts are reset so a second check does not add to the first one's answers.
            Json fresh = Json::object();
            fresh["A1"] = 0;
            fresh["A2"] = 0;
            fresh["B1"] = 0;
            correct_ = std::move(fresh);
            questions_ = std::move(questions);
            index_ = 0;
            picked_.reset();
            setPhase(Phase::Quiz);
        },
        failed);
}

void LevelCheck::answer(int choice) {
    // picked_ blocks a second answer until next() moves to the following question.
    if (picked_ || index_ >= int(questions_.size())) return;
    const Json& q = questions_[size_t(index_)];
    const int right = rightIndex(q);
    const QString level = levelOf(q);
    picked_ = choice;
    // "I don't know yet" (-1) and questions without a valid answer never score.
    const bool isRight = choice >= 0 && choice == right;
    if (isRight) {
        const std::string key = ss(level);
        // A level outside the three gets its own key starting at 1; for example, a right B2 answer
        // adds "B2": 1 to the body.
        correct_[key] = (correct_.contains(key) ? asInt(correct_[key]) : 0) + 1;
    }
    timer_.stop();
    // The delay before the next question depends on whether the answer was right; any pending
    // advance is replaced.
    timer_.start(isRight ? kRightMs : kOtherMs);
    emit changed();
}

void LevelCheck::next() {
    // A timeout after the quiz has ended does nothing.
    if (phase_ != Phase::Quiz) return;
    // Example: with 9 questions, an answer at index 8 leads to sending instead of another
    // question.
    if (index_ + 1 < int(questions_.size())) {
        ++index_;
        picked_.reset();
        emit changed();
        return;
    }
    sendCheck();
}

void LevelCheck::sendCheck() {
    setPhase(Phase::Saving);
    Json body = Json::object();
    body["correct"] = correct_;
    pmStart<Json>(
        this, Api::I().post(QStringLiteral("/api/placement"), std::move(body)),
        [this](const Json& reply) {
            if (phase_ != Phase::Saving) return;
            const Json& level = field(reply, "start_level");
            // A reply without "start_level" is shown as A1.
            startLevel_ = level.is_null() ? QStringLiteral("A1") : str(level);
            setPhase(Phase::Result);
        },
        [this](const QString& message) {
            if (phase_ != Phase::Saving) return;
            // On failure the answers are not kept for another try: the next startCheck fetches and
            // counts afresh.
            setPhase(Phase::Choose);
            emit toast(message);
        });
}

void LevelCheck::back() {
    // Stopping the timer keeps a pending advance from firing in a quiz started again right after.
    timer_.stop();
    setPhase(Phase::Choose);
}

LevelResult levelResult(const QString& level) {
    if (level == QLatin1String("A1"))
        return {QStringLiteral("🌱"), QStringLiteral("We start at the beginning"),
                QStringLiteral("A calm start with the first words and sounds, one small step at a time. Good habits "
                               "from day one make everything after it easier.")};
    if (level == QLatin1String("A2"))
        return {QStringLiteral("🌿"), QStringLiteral("You know the basics"),
                QStringLiteral("Bravo ! You already have a good base, so we will skip the very first steps and start "
                               "with everyday conversations.")};
    if (level == QLatin1String("B1"))
        return {QStringLiteral("🌳"), QStringLiteral("You are well on your way"),
                QStringLiteral("Impressionnant ! You can already handle a lot. We will go straight to richer "
                               "conversations and exam skills.")};
    // Any other level gets a general title and no text, so the result view leaves the paragraph
    // out.
    return {QStringLiteral("🌱"), QStringLiteral("You are ready to start"), QString()};
}

namespace {

// One 7 px dot per question.
class Dots : public QWidget {
public:
    Dots(int count, int current, QWidget* parent) : QWidget(parent), count_(count), current_(current) { setFixedSize(sizeHint()); }
    // Each dot is 7 wide with a gap of 4: 9 dots make 9×7 + 8×4 = 95.
    QSize sizeHint() const override { return {count_ * 7 + std::max(0, count_ - 1) * 4, 7}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < count_; ++i) {
            // Dots before the current question are green, the current one coral, and later ones
            // pale.
            p.setBrush(i < current_ ? Pm::green : i == current_ ? Pm::coral : QColor::fromRgba(0xFFE4DAFB));
            // The step of 11 is one dot plus one gap.
            p.drawEllipse(QRectF(i * 11, 0, 7, 7));
        }
    }

private:
    int count_;
    int current_;
};

QWidget* choiceCard(const QString& emoji, const QColor& tile, const QString& title, const QString& subtitle, std::function<void()> onTap, const QString& name,
                    QWidget* parent) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new PmTile(emoji, tile, {.radius = 14}, content));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new PmText(title, Pm::text(16, {.weight = 800}), content));
    texts->addWidget(new PmText(subtitle, Pm::text(12.5, {.color = Pm::muted}), content));
    row->addLayout(texts, 1);
    row->addWidget(new PmText(QStringLiteral("›"), Pm::text(24, {.color = Pm::muted, .weight = 700}), content));
    auto* card = new PmCard(content, {.onTap = std::move(onTap)}, parent);
    card->setObjectName(name);
    return card;
}

}  // namespace

LevelCheckView::LevelCheckView(LevelCheck* check, std::function<void()> onZero, QWidget* parent) : QWidget(parent), check_(check) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The phase is read once; showing a later phase needs a new view.
    switch (check->phase()) {
    case LevelCheck::Phase::Choose:
        buildChoice(layout, std::move(onZero));
        break;
    case LevelCheck::Phase::Loading:
    case LevelCheck::Phase::Saving:
        buildWaiting(layout);
        break;
    case LevelCheck::Phase::Quiz:
        buildQuestion(layout);
        break;
    case LevelCheck::Phase::Result:
        buildResult(layout);
        break;
    }
    layout->addStretch(1);
}

void LevelCheckView::buildChoice(QVBoxLayout* layout, std::function<void()> onZero) {
    // The QPointer turns taps after the check is gone into no-ops, though onZero still runs.
    QPointer<LevelCheck> c(check_);
    auto* zero = choiceCard(
        QStringLiteral("🌱"), Pm::mint, QStringLiteral("I'm starting from zero"), QStringLiteral("Begin with bonjour and build from there"),
        [c, onZero] {
            if (c) c->startFromZero();
            onZero();
        },
        QStringLiteral("startFromZero"), this);
    auto* test = choiceCard(
        QStringLiteral("🧭"), Pm::lilac, QStringLiteral("Check my level"), QStringLiteral("9 quick questions, about 2 minutes"),
        [c] {
            if (c) c->startCheck();
        },
        QStringLiteral("checkMyLevel"), this);
    layout->addWidget(onb::rise(
        {onb::h1(QStringLiteral("Where do we start?")), onb::mut(QStringLiteral("No stress. There is no wrong answer here.")), onb::gap(8), zero, onb::gap(2), test},
        false, this));
}

void LevelCheckView::buildWaiting(QVBoxLayout* layout) {
    const bool loading = check_->phase() == LevelCheck::Phase::Loading;
    layout->addStretch(1);
    layout->addWidget(new PmSpinner(Pm::purple, 28, 3, this), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    auto* t = onb::mut(loading ? QStringLiteral("Getting your questions ready…") : QStringLiteral("Finding the right place to start…"), 15, Qt::AlignHCenter);
    t->setObjectName(QStringLiteral("checkWaiting"));
    layout->addWidget(t);
    layout->addStretch(1);
    setMinimumHeight(320);
}

void LevelCheckView::buildQuestion(QVBoxLayout* layout) {
    QPointer<LevelCheck> c(check_);
    const int count = int(check_->questions().size());
    const int index = check_->index();
    // An index past the list builds only the outer layout.
    if (index >= count) return;
    const Json& q = check_->questions()[size_t(index)];
    auto* header = new QWidget(this);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, 0);
    auto* label = new PmLabel(QStringLiteral("Question %1 of %2").arg(index + 1).arg(count), Pm::coral, header);
    label->setObjectName(QStringLiteral("questionLabel"));
    hl->addWidget(label);
    hl->addStretch(1);
    hl->addWidget(new Dots(count, index, header));
    layout->addWidget(header);
    layout->addSpacing(18);

    auto* question = new PmText(str(field(q, "q")), Pm::display(24), nullptr);
    question->setObjectName(QStringLiteral("questionText"));
    QList<QWidget*> block{question, onb::gap(6)};
    const QStringList options = LevelCheck::optionsOf(q);
    QVector<onb::Option*> cards;
    QVector<QHBoxLayout*> rows;
    for (int i = 0; i < options.size(); ++i) {
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new PmText(options[i], Pm::text(16, {.weight = 600}), content), 1);
        auto* card = new onb::Option(content, false, nullptr, 16);
        card->setObjectName(QStringLiteral("option%1").arg(i));
        card->setOnTap([c, i] {
            if (c) c->answer(i);
        });
        cards.push_back(card);
        rows.push_back(row);
        block.push_back(card);
    }
    auto* dunno = new onb::TextLink(QStringLiteral("I don't know yet"), false, nullptr);
    dunno->setObjectName(QStringLiteral("dontKnow"));
    dunno->setOnTap([c] {
        // -1 never matches a right index, so this answer never scores.
        if (c) c->answer(-1);
    });
    block.push_back(onb::gap(4));
    block.push_back(dunno);
    layout->addWidget(onb::rise(block, false, this));

    const int right = LevelCheck::rightIndex(q);
    // marked is shared by every copy of the lambda, so the marks and icons are added only once,
    // however often refresh runs.
    auto marked = std::make_shared<bool>(false);
    refresh_ = [this, cards, rows, dunno, right, marked] {
        const std::optional<int> picked = check_->picked();
        dunno->setOpacityLevel(picked ? 0.4 : 1.0);
        // Before an answer only the dim state of the link changes.
        if (!picked || *marked) return;
        *marked = true;
        for (int i = 0; i < cards.size(); ++i) {
            // Taps are removed so the cards take no second answer.
            cards[i]->setOnTap(nullptr);
            // The right option is marked even when it was the one picked; a question with no valid
            // answer (-1) marks no card green.
            if (i == right) {
                cards[i]->setColors(Pm::green, Pm::mint);
                rows[i]->addWidget(new PmIcon(PmIcon::Kind::check, Pm::green, 20, cards[i]));
            } else if (i == *picked) {
                cards[i]->setColors(Pm::red, QColor::fromRgba(0xFFFDECEC));
                rows[i]->addWidget(new PmIcon(PmIcon::Kind::close, Pm::red, 20, cards[i]));
                onb::shake(cards[i]);
            }
        }
    };
    // A view built after an answer was already given shows the marks straight away.
    refresh_();
}

void LevelCheckView::buildResult(QVBoxLayout* layout) {
    const LevelResult r = levelResult(check_->startLevel());
    auto* emoji = new PmText(r.emoji, Pm::text(64, {.height = 1.2}), nullptr);
    emoji->setAlignment(Qt::AlignHCenter);
    emoji->setWrap(false);
    auto* pill = new PmChip(QStringLiteral("Your starting level · ") + check_->startLevel(), {.selected = true});
    pill->setObjectName(QStringLiteral("levelPill"));
    auto* title = onb::h1(r.title);
    title->setAlignment(Qt::AlignHCenter);
    title->setObjectName(QStringLiteral("resultTitle"));
    QList<QWidget*> column{new Bob(emoji), pill, onb::gap(4), title};
    // The text is empty only for levels outside A1, A2 and B1.
    if (!r.text.isEmpty()) {
        auto* text = onb::mut(r.text, 16, Qt::AlignHCenter);
        text->setObjectName(QStringLiteral("resultText"));
        column.push_back(text);
    }
    column.push_back(onb::small(QStringLiteral("This is only a starting point. The town adapts as you practise."), Qt::AlignHCenter));
    layout->addSpacing(24);
    layout->addWidget(onb::rise(column, true, this));
}

void LevelCheckView::refresh() {
    // refresh_ is set only by the quiz view, so other views ignore refresh.
    if (refresh_) refresh_();
}
