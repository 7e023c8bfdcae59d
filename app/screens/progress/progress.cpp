#include "app/screens/progress/progress.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/frame/nav.h"
#include "app/screens/progress/grid.h"
#include "app/session/dates.h"
#include "app/session/state.h"
#include "app/ui/start_order.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/place.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kLoadFailed = QStringLiteral("We could not load your progress. Try again.");

struct Skill {
    const char* id;
    const char* emoji;
    const char* label;
    const char* hint;
    const char* tile;
};

const Skill kSkills[] = {
    {"speaking", "🗣️", "Speaking", "A short call with your tutor", "📞"},
    {"listening", "🎧", "Listening", "One round of the listening game", "🎧"},
    {"reading", "📖", "Reading", "One round of the reading game", "📖"},
    {"writing", "✍️", "Writing", "One story in the Newsroom", "📰"},
};

QString q(const char* s) { return QString::fromUtf8(s); }

// A list of the right kind, or nothing.
std::vector<Json> listOf(const Json& v) {
    std::vector<Json> out;
    if (v.is_array())
        for (const Json& x : v) out.push_back(x);
    return out;
}

PmText* line(const QString& t, qreal size, QColor colour, int weight = 500) {
    return new PmText(t, Pm::text(size, {.color = colour, .weight = weight}));
}

// The entrance of block k: still for 60·min(k, 6) ms, then fading in and rising 14 px.
void enter(QWidget* w, int k, int stillMs) {
    auto* clock = new PmClock(w, 500);
    PmEffect* fx = PmEffect::of(w);
    fx->setOpacity(0);
    fx->setOffset({0, 14});
    QObject::connect(clock, &PmClock::ticked, w, [fx](double v) {
        const double e = ease::outCubic(v);
        fx->setOpacity(e);
        fx->setOffset({0, 14 * (1 - e)});
    });
    QObject::connect(clock, &PmClock::finished, w, [fx] {
        fx->setOpacity(1);
        fx->setOffset({0, 0});
    });
    Q_UNUSED(k);
    pmAfter(w, stillMs, [clock] { clock->forward(); });
}

// A counter whose number is scaled down when the card is too narrow for it.
class Counter : public QWidget {
public:
    Counter(const QString& emoji, qint64 value, const QString& label) : value_(value) {
        setObjectName(QStringLiteral("counter"));
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        auto* e = new PmText(emoji, Pm::text(18));
        e->setAlignment(Qt::AlignHCenter);
        l->addWidget(e);
        holder_ = new QWidget;
        holder_->setFixedHeight(30);
        count_ = new CountUp(value, Pm::display(22), {}, holder_);
        // Counted up once: after a reload it counts on from what it showed.
        pmSetEntranceKey(count_, QStringLiteral("counter:") + label);
        count_->setAlignment(Qt::AlignHCenter);
        l->addWidget(holder_);
        auto* t = new PmText(label, Pm::text(11, {.color = Pm::muted, .weight = 600}));
        t->setObjectName(QStringLiteral("counterLabel"));
        t->setAlignment(Qt::AlignHCenter);
        t->setMaxLines(2);
        l->addWidget(t);
    }
    qint64 value() const { return value_; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const QSize want = count_->sizeHint();
        const int w = holder_->width();
        count_->setGeometry((w - want.width()) / 2, (holder_->height() - want.height()) / 2, want.width(), want.height());
        const qreal scale = want.width() > w && want.width() > 0 ? qreal(w) / want.width() : 1.0;
        PmEffect::of(count_)->setScale(scale);
    }

private:
    qint64 value_;
    QWidget* holder_;
    CountUp* count_;
};

// ---- the blocks of the page, top to bottom

// The title, what it is read from, and the exam.
QWidget* headerBlock(const QString& exam) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    auto* title = new PmText(QStringLiteral("Ready for ") + exam + QStringLiteral("?"), Pm::display(26));
    title->setObjectName(QStringLiteral("progressTitle"));
    col->addWidget(title);
    col->addWidget(line(QStringLiteral("From your practice in Parlemontier"), 13, Pm::muted));
    l->addLayout(col, 1);
    auto* chip = new PmChip(exam + QStringLiteral(" Canada"));
    chip->setObjectName(QStringLiteral("examChip"));
    l->addWidget(chip, 0, Qt::AlignTop);
    return w;
}

// The readiness ring and the predicted date.
QWidget* readinessCard(qint64 percent, const QString& target, const QString& predicted, const QString& examDate) {
    auto* card = new PmCard(nullptr, {.padding = {16, 16, 16, 16}, .colour = Pm::night});
    card->setObjectName(QStringLiteral("readinessCard"));
    auto* inside = new QWidget;
    auto* il = new QVBoxLayout(inside);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(0);
    auto* pc = new PmText(QStringLiteral("%1%").arg(percent), Pm::display(26, {.color = Pm::white}));
    pc->setObjectName(QStringLiteral("readinessPercent"));
    pc->setAlignment(Qt::AlignHCenter);
    il->addWidget(pc);
    auto* to = new PmText(QStringLiteral("TO NCLC ") + target, Pm::text(9.5, {.color = Pm::alpha(Pm::white, 0.7), .weight = 800}));
    to->setObjectName(QStringLiteral("readinessTarget"));
    to->setAlignment(Qt::AlignHCenter);
    il->addWidget(to);
    auto* ring = new PmRing(double(percent) / 100.0, {.size = 112, .colour = Pm::amber, .track = Pm::alpha(Pm::white, 0.14), .child = inside});
    auto* side = new QVBoxLayout;
    side->setSpacing(4);
    auto* label = new PmLabel(predicted.isEmpty() ? QStringLiteral("Your date") : QStringLiteral("On track for"), Pm::amber);
    label->setObjectName(QStringLiteral("dateLabel"));
    side->addWidget(label);
    auto* date = predicted.isEmpty() ? new PmText(QStringLiteral("Practise a little to get your date"), Pm::display(17, {.color = Pm::white}))
                                     : new PmText(predicted, Pm::display(26, {.color = Pm::white}));
    date->setObjectName(QStringLiteral("predictedDate"));
    side->addWidget(date);
    QString sub;
    if (predicted.isEmpty()) sub = QStringLiteral("A few days of practice is enough to estimate it");
    else if (!examDate.isEmpty()) sub = QStringLiteral("Your exam: ") + examDate;
    else sub = QStringLiteral("Every session brings it closer");
    auto* subLine = line(sub, 12.5, Pm::alpha(Pm::white, 0.75));
    subLine->setObjectName(QStringLiteral("dateLine"));
    side->addWidget(subLine);
    side->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(ring, 0, Qt::AlignVCenter);
    row->addLayout(side, 1);
    card->column()->addLayout(row);
    return card;
}

// A level per skill, the weakest one marked.
QWidget* skillsCard(const Json& areas, const QString& weakest) {
    auto* card = new PmCard;
    card->setObjectName(QStringLiteral("skillsCard"));
    card->column()->setSpacing(12);
    card->column()->addWidget(new PmLabel(QStringLiteral("Level by skill"), Pm::coral));
    for (const Skill& s : kSkills) {
        const Json area = asMap(field(areas, s.id));
        const bool weak = weakest == q(s.id);
        const qint64 score = ProgressScreen::whole(field(area, "score"));
        const Json& nclc = field(area, "nclc");
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("skill:") + q(s.id));
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        l->addWidget(new PmText(q(s.emoji), Pm::text(16)));
        auto* name = new PmText(q(s.label), Pm::text(13.5, {.weight = 700}));
        name->setMaxLines(1);
        name->setFixedWidth(76);
        l->addWidget(name);
        auto* bar = new PmBar(double(score) / 100.0, {.colour = weak ? std::optional<QColor>(Pm::coral) : std::nullopt,
                                                      .track = QColor::fromRgba(0xFFEEE7F9)});
        bar->setObjectName(QStringLiteral("skillBar"));
        l->addWidget(bar, 1, Qt::AlignVCenter);
        auto* level = new PmText(QStringLiteral("NCLC ") + (nclc.is_null() ? QStringLiteral("–") : str(nclc)),
                                 Pm::text(12.5, {.color = weak ? Pm::coral : Pm::ink, .weight = 800}));
        level->setObjectName(QStringLiteral("skillLevel"));
        level->setMaxLines(1);
        l->addWidget(level);
        card->column()->addWidget(row);
    }
    return card;
}

// The weakest skill's shortcut.
QWidget* fixCard(const Skill& s, QPointer<ProgressScreen> self) {
    const QString id = q(s.id);
    auto* card = new PmCard(nullptr, {.colour = Pm::butter, .onTap = [self, id] {
                                          if (self) pmDetach(self->goFix(id));
                                      }});
    card->setObjectName(QStringLiteral("fixCard"));
    auto* l = new QHBoxLayout;
    l->setSpacing(12);
    auto* emoji = new PmText(q(s.tile), Pm::text(22));
    emoji->setAlignment(Qt::AlignCenter);
    auto* tileBox = new PmCard(emoji, {.padding = {8, 8, 8, 8}, .radius = 14});
    tileBox->setFixedSize(48, 48);
    l->addWidget(tileBox, 0, Qt::AlignVCenter);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(new PmLabel(QStringLiteral("Fastest way up"), Pm::brown));
    col->addWidget(line(q(s.label) + QStringLiteral(" needs the most care"), 15, Pm::ink, 800));
    col->addWidget(line(q(s.hint), 12.5, Pm::muted));
    l->addLayout(col, 1);
    auto* go = new PmChip(QStringLiteral("Go"), {.selected = true});
    go->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->addWidget(go, 0, Qt::AlignVCenter);
    card->column()->addLayout(l);
    return card;
}

// Four counters.
QWidget* countersRow(const Json& d, const Json& user) {
    const Json counts = asMap(field(d, "counts"));
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("counters"));
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    const std::pair<const char*, std::pair<qint64, const char*>> rows[] = {
        {"🔥", {ProgressScreen::whole(field(user, "streak")), "day streak"}},
        {"⭐", {ProgressScreen::whole(field(user, "xp")), "XP"}},
        {"🗣️", {ProgressScreen::whole(field(d, "spoken_minutes")), "min spoken"}},
        {"📘", {ProgressScreen::whole(field(counts, "lesson")), "lessons"}},
    };
    for (const auto& [emoji, rest] : rows) {
        auto* card = new PmCard(new Counter(q(emoji), rest.first, q(rest.second)), {.padding = {6, 12, 6, 12}, .radius = 18});
        l->addWidget(card, 1);
    }
    return w;
}

// The last four weeks.
QWidget* weeksCard(const Json& d) {
    const auto days = ProgressScreen::grid(field(d, "days"), QDate::currentDate());
    QVector<QColor> colours;
    int active = 0;
    for (const ProgressScreen::Day& day : days) {
        colours << ProgressScreen::cellColour(day.xp);
        if (day.xp > 0) ++active;
    }
    auto* card = new PmCard;
    card->setObjectName(QStringLiteral("gridCard"));
    auto* top = new QHBoxLayout;
    top->addWidget(new PmLabel(QStringLiteral("Last 4 weeks"), Pm::coral));
    top->addStretch(1);
    auto* act = line(ProgressScreen::activeText(active), 12.5, Pm::muted, 700);
    act->setObjectName(QStringLiteral("activeDays"));
    top->addWidget(act);
    card->column()->addLayout(top);
    card->column()->addSpacing(10);
    card->column()->addWidget(new ActivityGrid(colours));
    card->column()->addSpacing(8);
    auto* cap = line(active > 0 ? QStringLiteral("Darker squares are days you practised more. The last one is today.")
                                : QStringLiteral("Each day you practise lights up a square. The last one is today."),
                     12, Pm::muted);
    cap->setObjectName(QStringLiteral("gridCaption"));
    card->column()->addWidget(cap);
    return card;
}

// What the learner can now do.
QWidget* candoCard(const Json& d) {
    auto* card = new PmCard(nullptr, {.colour = Pm::mint});
    card->setObjectName(QStringLiteral("candoCard"));
    card->column()->setSpacing(8);
    card->column()->addWidget(new PmLabel(QStringLiteral("You can now…"), Pm::deepGreen));
    const auto lines = listOf(field(d, "cando"));
    if (lines.empty()) {
        auto* empty = line(QStringLiteral("Finish your first lesson and this list starts to grow. Petit à petit ! 🌱"), 14, Pm::ink);
        empty->setObjectName(QStringLiteral("candoLine"));
        card->column()->addWidget(empty);
    }
    for (const Json& c : lines) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(line(QStringLiteral("✓"), 14, Pm::deepGreen, 800), 0, Qt::AlignTop);
        auto* t = line(c.is_string() ? str(c) : qs(textForm(c)), 14, Pm::ink);
        t->setObjectName(QStringLiteral("candoLine"));
        row->addWidget(t, 1);
        card->column()->addLayout(row);
    }
    return card;
}

// The gifts in the flat; their entrance plays on the first page only.
QWidget* flatCard(const Json& d, bool enterItems) {
    auto* card = new PmCard;
    card->setObjectName(QStringLiteral("flatCard"));
    card->column()->addWidget(new PmLabel(QStringLiteral("Your flat"), Pm::coral));
    card->column()->addSpacing(10);
    std::vector<Json> items;
    for (const Json& f : listOf(field(d, "flat")))
        if (f.is_object()) items.push_back(f);
    if (items.empty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* house = new PmCard(new PmText(QStringLiteral("🏠"), Pm::text(22)), {.padding = {10, 8, 10, 8}, .colour = Pm::lilac, .radius = 14});
        row->addWidget(house, 0, Qt::AlignTop);
        auto* t = line(QStringLiteral("Your flat is empty for now. Complete every goal in a town mission and a neighbour will give you something for it."),
                       13, Pm::muted);
        t->setObjectName(QStringLiteral("flatEmpty"));
        row->addWidget(t, 1);
        card->column()->addLayout(row);
    } else {
        auto* gridBox = new QWidget;
        auto* g = new QGridLayout(gridBox);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(8);
        g->setColumnStretch(0, 1);
        g->setColumnStretch(1, 1);
        for (size_t i = 0; i < items.size(); ++i) {
            const Json& it = items[i];
            const Json& emoji = field(it, "emoji");
            auto* box = new PmCard(nullptr, {.padding = {12, 10, 12, 10}, .colour = Pm::cream, .radius = 16});
            box->setObjectName(QStringLiteral("flatItem"));
            box->column()->setSpacing(2);
            box->column()->addWidget(new PmText(emoji.is_null() ? QStringLiteral("🎁") : str(emoji), Pm::text(22)));
            auto* name = line(str(field(it, "item")), 13.5, Pm::ink, 800);
            name->setObjectName(QStringLiteral("flatName"));
            box->column()->addWidget(name);
            box->column()->addWidget(line(str(field(it, "from")), 12, Pm::muted));
            box->column()->addStretch(1);
            g->addWidget(box, int(i / 2), int(i % 2));
            if (enterItems) enter(box, 0, 0);
        }
        card->column()->addWidget(gridBox);
    }
    return card;
}

// What the levels are.
QWidget* footnote() {
    auto* note = line(QStringLiteral("Levels are estimates from your practice, not official results."), 12, Pm::muted);
    note->setAlignment(Qt::AlignHCenter);
    note->setObjectName(QStringLiteral("footnote"));
    return note;
}

}  // namespace

ProgressScreen::ProgressScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("progressScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Pm::cream);
    setPalette(pal);
    reload_ = new QTimer(this);
    reload_->setSingleShot(true);
    reload_->setInterval(kReloadMs);
    connect(reload_, &QTimer::timeout, this, [this] {
        // The first load, still waiting for Today's first frame, will read the news.
        if (!PmStart::waits(this)) pmDetach(load());
    });
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    pmThinScrollBars(scroll_, Pm::alpha(Pm::ink, 0.22));
    scroll_->setObjectName(QStringLiteral("progressScroll"));
    l->addWidget(scroll_);
    place_ = new PmPlace(this);
    connect(&App::I(), &App::changed, this, [this] { reloadSoon(); });
    rebuild();
    // Today first: a tab not shown loads after Today's first frame.
    PmStart::whenFree(this, [this] { pmDetach(load()); });
}

ProgressScreen::~ProgressScreen() {
    disconnect(&App::I(), nullptr, this, nullptr);
    reload_->stop();
}

void ProgressScreen::reloadSoon() { reload_->start(); }

void ProgressScreen::retry() {
    error_.reset();
    rebuild();
    pmDetach(load());
}

QCoro::Task<void> ProgressScreen::load() {
    QPointer<ProgressScreen> self(this);
    const int mine = ++generation_;
    ++loads_;
    std::optional<Json> reply;
    std::optional<QString> failure;
    try {
        Json r = co_await Api::I().get(QStringLiteral("/api/progress"));
        if (r.is_object()) reply = std::move(r);
        else failure = kLoadFailed;
    } catch (const ApiError& e) {
        failure = e.message;
    } catch (...) {
        failure = kLoadFailed;
    }
    if (!self || generation_ != mine) co_return;
    if (reply) {
        data_ = asMap(*reply);
        error_.reset();
    } else {
        error_ = failure;
    }
    rebuild();
}

QCoro::Task<void> ProgressScreen::goFix(QString skill) {
    QPointer<ProgressScreen> self(this);
    if (skill == QLatin1String("speaking")) co_await Nav::tutorCall(this);
    else if (skill == QLatin1String("listening")) co_await Nav::game(this, QStringLiteral("listening"));
    else if (skill == QLatin1String("reading")) co_await Nav::game(this, QStringLiteral("reading"));
    else co_await Nav::game(this, QStringLiteral("newsroom"));
    if (self) self->reloadSoon();
}

// Through the readers: a number outside the 64-bit range reads as 0, not as a wrapped one.
qint64 ProgressScreen::whole(const Json& v) { return v.is_number() ? asWhole(v) : 0; }

qint64 ProgressScreen::percentOf(const Json& v) { return v.is_number() ? asRounded(v) : 0; }

std::vector<ProgressScreen::Day> ProgressScreen::grid(const Json& days, const QDate& today) {
    std::map<QString, qint64> sums;
    for (const Json& d : listOf(days)) {
        if (!d.is_object()) continue;
        const QString key = dayKey(field(d, "d"));
        if (key.isEmpty()) continue;
        sums[key] += whole(field(d, "xp"));
    }
    std::vector<Day> out;
    for (int i = 0; i < 28; ++i) {
        const QDate date = today.addDays(i - 27);
        const auto it = sums.find(date.toString(QStringLiteral("yyyy-MM-dd")));
        out.push_back({date, it == sums.end() ? 0 : it->second});
    }
    return out;
}

QColor ProgressScreen::cellColour(qint64 xp) {
    if (xp <= 0) return QColor::fromRgba(0xFFEEE7F9);
    if (xp < 30) return QColor::fromRgba(0xFFCDBCFF);
    if (xp < 80) return QColor::fromRgba(0xFF9A7BFF);
    return QColor::fromRgba(0xFF6C3BFF);
}

QString ProgressScreen::activeText(int n) {
    if (n == 0) return QStringLiteral("Start today");
    return QStringLiteral("%1 active %2").arg(n).arg(n == 1 ? QStringLiteral("day") : QStringLiteral("days"));
}

void ProgressScreen::rebuild() {
    // A reload shows the new figures where the learner was reading.
    place_->keep([this] { build(); });
}

void ProgressScreen::build() {
    // Taken out first: setWidget would delete it at once, maybe inside the tap that led here.
    if (QWidget* old = scroll_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    QWidget* content = nullptr;
    if (data_) {
        content = dataPage(*data_);
    } else {
        content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(16, 22, 16, 110);
        col->setSpacing(16);
        auto* title = new PmText(QStringLiteral("Your progress"), Pm::display(26));
        title->setObjectName(QStringLiteral("progressTitle"));
        col->addWidget(title);
        if (error_) {
            auto* problem = new PmProblem(*error_, [self = QPointer<ProgressScreen>(this)] {
                if (self) self->retry();
            });
            problem->setObjectName(QStringLiteral("progressProblem"));
            col->addWidget(problem);
        } else {
            auto* spin = new PmSpinner(Pm::purple, 28, 3);
            spin->setObjectName(QStringLiteral("progressSpinner"));
            col->addWidget(spin, 0, Qt::AlignHCenter | Qt::AlignTop);
        }
        col->addStretch(1);
    }
    content->setAutoFillBackground(false);
    scroll_->setWidget(content);
    content->setAutoFillBackground(false);
    content_ = content;
}

QWidget* ProgressScreen::dataPage(const Json& d) {
    const Json readiness = asMap(field(d, "readiness"));
    const Json& userField = field(d, "user");
    const Json user = userField.is_object() ? userField : (App::I().user() ? *App::I().user() : Json::object());
    const bool tcf = str(field(readiness, "exam")) == QLatin1String("tcf");
    const QString exam = tcf ? QStringLiteral("TCF") : QStringLiteral("TEF");
    const qint64 percent = percentOf(field(readiness, "percent"));
    const QString weakest = field(readiness, "weakest_area").is_string() ? str(field(readiness, "weakest_area")) : QString();
    const Json areas = asMap(field(readiness, "areas"));
    const QString predicted = niceDate(field(readiness, "predicted_date"));
    const QString examDate = niceDate(field(readiness, "target_date"));
    QString target;
    if (!field(readiness, "target_nclc").is_null()) target = str(field(readiness, "target_nclc"));
    else if (!field(user, "target_nclc").is_null()) target = str(field(user, "target_nclc"));

    QList<QWidget*> blocks{headerBlock(exam), readinessCard(percent, target, predicted, examDate), skillsCard(areas, weakest)};
    for (const Skill& s : kSkills)
        if (weakest == q(s.id)) blocks << fixCard(s, this);
    blocks << countersRow(d, user) << weeksCard(d) << candoCard(d) << flatCard(d, !entered_) << footnote();

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("progressPage"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 22, 16, 112);
    col->setSpacing(14);
    for (int k = 0; k < blocks.size(); ++k) {
        col->addWidget(blocks[k]);
        if (!entered_) enter(blocks[k], k, 60 * std::min(k, 6));
    }
    col->addStretch(1);
    entered_ = true;
    return page;
}
