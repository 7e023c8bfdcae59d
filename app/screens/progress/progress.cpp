/*
 * Shows the learner's progress. A fetch of /api/progress fills a View of long-lived widgets, which
 * render() updates in place. Until the first reply arrives, a waiting page shows a spinner or a
 * problem with a retry button. After that, the figures page replaces it for good, and later loads
 * only change its texts, bars, counters, grid and lists. Loads are numbered so only the newest
 * result is applied. Reloads go through a single-shot timer, restarted by App::changed and after a
 * training. The entrance animation plays only for the first figures page.
 */
#include "app/screens/progress/progress.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/start.h"
#include "app/screens/frame/nav.h"
#include "app/screens/progress/grid.h"
#include "app/session/dates.h"
#include "app/session/state.h"
#include "app/ui/start_order.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/keyed_rows.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/ui/motion.h"
#include "app/ui/navigator.h"
#include "app/ui/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace kit;

namespace {

const QString kLoadFailed = QStringLiteral("We could not load your progress. Try again.");

// A skill's id as used in the reply's areas and weakest_area, its glyph, its name, the hint for
// the shortcut card, and the glyph for the shortcut tile.
struct Skill {
    const char* id;
    const char* emoji;
    const char* label;
    const char* hint;
    const char* tile;
};

// This order fixes the order of the skill rows and the index into View::skills.
const Skill kSkills[] = {
    {"speaking", "🗣️", "Speaking", "A short call with your tutor", "📞"},
    {"listening", "🎧", "Listening", "One round of the listening game", "🎧"},
    {"reading", "📖", "Reading", "One round of the reading game", "📖"},
    {"writing", "✍️", "Writing", "One story in the Newsroom", "📰"},
};

// Converts the UTF-8 literals, emoji included, to QString.
QString q(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// The progress reply, or what went wrong as the learner reads it. Touches no screen, so
// the one that asked applies it only while it lives.
QCoro::Task<ProgressScreen::Fetched> ProgressScreen::fetch() {
    // Exactly one of reply and failure ends up set. An ApiError keeps its own message, while a
    // reply that is not an object, or any other exception, gives the generic message.
    Fetched got;
    try {
        Json r = co_await Api::I().get(QStringLiteral("/api/progress"));
        if (r.is_object()) got.reply = std::move(r);
        else got.failure = kLoadFailed;
    } catch (const ApiError& e) {
        got.failure = e.message;
    } catch (...) {
        got.failure = kLoadFailed;
    }
    co_return got;
}

namespace {

// A list of the right kind, or nothing.
std::vector<Json> listOf(const Json& v) {
    std::vector<Json> out;
    if (v.is_array())
        for (const Json& x : v) out.push_back(x);
    return out;
}

PmText* line(const QString& t, qreal size, QColor colour, int weight = 500) { return new PmText(t, Pm::text(size, {.color = colour, .weight = weight})); }

// The entrance of block k: still for 60·min(k, 6) ms, then fading in and rising 14 px.
void enter(QWidget* w, int k, int stillMs) {
    auto* clock = new PmClock(w, 500);
    PmEffect* fx = PmEffect::of(w);
    // The widget is made transparent and set 14 px low before the wait, so it does not show at
    // rest during stillMs.
    fx->setOpacity(0);
    fx->setOffset({0, 14});
    QObject::connect(clock, &PmClock::ticked, w, [fx](double v) {
        const double e = ease::outCubic(v);
        fx->setOpacity(e);
        fx->setOffset({0, 14 * (1 - e)});
    });
    // Pins the exact end values once the clock finishes, whatever the last tick delivered.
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
        // The number sits in a fixed 30 px holder with no layout, so resizeEvent can centre and
        // shrink it by hand.
        holder_ = new QWidget;
        holder_->setFixedHeight(30);
        // Counted up once, when first shown: a reload counts on from what it shows.
        count_ = new CountUp(value, Pm::display(22), {}, holder_);
        count_->setAlignment(Qt::AlignHCenter);
        l->addWidget(holder_);
        auto* t = new PmText(label, Pm::text(11, {.color = Pm::muted, .weight = 600}));
        t->setObjectName(QStringLiteral("counterLabel"));
        t->setAlignment(Qt::AlignHCenter);
        t->setMaxLines(2);
        l->addWidget(t);
    }
    qint64 value() const { return value_; }
    // Counts on from what it shows to the new figure.
    void setValue(qint64 value) {
        value_ = value;
        count_->setValue(value);
        // The number's width can change with its value, so it is fitted again at once.
        resizeEvent(nullptr);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const QSize want = count_->sizeHint();
        const int w = holder_->width();
        // The number keeps its natural size and is centred in the holder, even when that size
        // overflows the holder.
        count_->setGeometry((w - want.width()) / 2, (holder_->height() - want.height()) / 2, want.width(), want.height());
        // The number is scaled down only when it is wider than the holder. For example, 120 px in
        // a 90 px holder gives 0.75; otherwise the scale is 1.
        const qreal scale = want.width() > w && want.width() > 0 ? qreal(w) / want.width() : 1.0;
        PmEffect::of(count_)->setScale(scale);
    }

private:
    qint64 value_;
    QWidget* holder_;
    CountUp* count_;
};

}  // namespace

// The widgets that stay, with what render() sets on them.
struct ProgressScreen::View {
    // The page while the first figures come, or could not.
    QPointer<QWidget> waiting;
    QVBoxLayout* waitColumn = nullptr;
    // Created only when an error appears, and replaced when the error's message changes.
    PmProblem* problem = nullptr;
    QWidget* spinner = nullptr;
    // The page of figures.
    QPointer<QWidget> page;
    PmText* title = nullptr;
    PmChip* chip = nullptr;
    PmText* percent = nullptr;
    PmText* target = nullptr;
    PmRing* ring = nullptr;
    QWidget* ringInside = nullptr;
    PmLabel* dateLabel = nullptr;
    PmText* date = nullptr;
    PmText* dateLine = nullptr;
    struct SkillRow {
        PmBar* bar;
        PmText* level;
    };
    std::vector<SkillRow> skills;  // in the order of kSkills
    PmCard* fix = nullptr;
    PmText* fixEmoji = nullptr;
    PmText* fixTitle = nullptr;
    PmText* fixHint = nullptr;
    // The id of the weakest skill, or empty when there is none; a tap on the fix card reads it.
    QString fixSkill;
    std::vector<QWidget*> counters;  // Counter
    ActivityGrid* grid = nullptr;
    PmText* activeDays = nullptr;
    PmText* caption = nullptr;
    QVBoxLayout* candoColumn = nullptr;
    PmText* candoEmpty = nullptr;
    PmKeyedRows<QWidget> candoRows;  // by their text
    QWidget* flatHouse = nullptr;
    QWidget* flatEmpty = nullptr;
    QWidget* flatBox = nullptr;
    QGridLayout* flatGrid = nullptr;
    std::vector<std::pair<QString, QWidget*>> flatItems;  // by gift, giver and emoji
};

ProgressScreen::ProgressScreen(QWidget* parent) : QWidget(parent), view_(std::make_unique<View>()) {
    setObjectName(QStringLiteral("progressScreen"));
    // The screen fills itself with cream, and both pages are kept transparent over it.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Pm::cream);
    setPalette(pal);
    // One shared single-shot timer: each reloadSoon restarts it, so a burst of changes leads to a
    // single load kReloadMs after the last one.
    reload_ = new QTimer(this);
    reload_->setSingleShot(true);
    reload_->setInterval(kReloadMs);
    connect(reload_, &QTimer::timeout, this, [this] {
        // The first load, still waiting for Today's first frame, will read the news.
        if (!PmStart::waits(this)) load();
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
    connect(&App::I(), &App::changed, this, [this] { reloadSoon(); });
    // Shows the waiting page at once, before any data has arrived.
    render();
    // Today first: a tab not shown loads after Today's first frame.
    PmStart::whenFree(this, [this] { load(); });
}

ProgressScreen::~ProgressScreen() {
    // Disconnecting from the App singleton and stopping the timer keep either from calling into
    // the screen during destruction.
    disconnect(&App::I(), nullptr, this, nullptr);
    reload_->stop();
}

void ProgressScreen::reloadSoon() { reload_->start(); }

void ProgressScreen::retry() {
    // Clearing the error before rendering swaps the problem back to the spinner while the new load
    // runs.
    error_.reset();
    render();
    load();
}

void ProgressScreen::load() {
    // Each load takes a new generation number. loads_ counts every request, whether or not its
    // result is applied.
    const int mine = ++generation_;
    ++loads_;
    pmStart<Fetched>(this, fetch(), [this, mine](Fetched got) {
        // Only the newest load is shown.
        if (generation_ == mine) apply(std::move(got));
    });
}

void ProgressScreen::apply(Fetched got) {
    if (got.reply) {
        // A reply replaces data_ and clears any error. A failure keeps the previous data_, so once
        // the figures have appeared, a failed reload leaves them in place.
        data_ = asMap(*got.reply);
        error_.reset();
        ++replies_;
    } else {
        error_ = got.failure;
    }
    render();
    // The entrances play for the first page of figures only.
    if (data_ && !entered_) {
        // Only the page's direct child widgets count as blocks, in layout order. Hidden ones, such
        // as a fix card with no weakest skill, are skipped and take no delay slot. For example,
        // the fifth visible block waits 240 ms, and the seventh and later wait 360 ms.
        const auto blocks = view_->page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        int k = 0;
        for (QWidget* b : blocks) {
            if (b->isHidden()) continue;
            enter(b, k, 60 * std::min(k, 6));
            ++k;
        }
        entered_ = true;
    }
}

void ProgressScreen::goFix(const QString& skill) {
    // Picks the training for the skill; any id other than the first three opens the newsroom game.
    auto training = [this, &skill] {
        if (skill == QLatin1String("speaking")) return Nav::tutorCall(this);
        if (skill == QLatin1String("listening")) return Nav::game(this, QStringLiteral("listening"));
        if (skill == QLatin1String("reading")) return Nav::game(this, QStringLiteral("reading"));
        return Nav::game(this, QStringLiteral("newsroom"));
    };
    // Once the training task completes, a reload is scheduled so the new figures show.
    pmStart(this, training(), [this] { reloadSoon(); });
}

// Through the readers: a number outside the 64-bit range reads as 0, not as a wrapped one.
qint64 ProgressScreen::whole(const Json& v) { return v.is_number() ? asWhole(v) : 0; }

// Non-numbers give 0, and numbers are rounded by asRounded.
qint64 ProgressScreen::percentOf(const Json& v) { return v.is_number() ? asRounded(v) : 0; }

std::vector<ProgressScreen::Day> ProgressScreen::grid(const Json& days, const QDate& today) {
    // XP is summed per day, so several entries for the same day add up. Entries that are not
    // objects, or whose day gives an empty key, are skipped.
    std::map<QString, qint64> sums;
    for (const Json& d : listOf(days)) {
        if (!d.is_object()) continue;
        const QString key = dayKey(field(d, "d"));
        if (key.isEmpty()) continue;
        sums[key] += whole(field(d, "xp"));
    }
    std::vector<Day> out;
    // Builds exactly 28 days ending today, oldest first: i = 0 is today − 27 and i = 27 is today.
    // Days missing from the reply get 0 XP.
    for (int i = 0; i < 28; ++i) {
        const QDate date = today.addDays(i - 27);
        const auto it = sums.find(date.toString(QStringLiteral("yyyy-MM-dd")));
        out.push_back({date, it == sums.end() ? 0 : it->second});
    }
    return out;
}

// Four shades: 0 or less, under 30, under 80, and 80 or more. For example, 45 XP gets the third
// shade.
QColor ProgressScreen::cellColour(qint64 xp) {
    if (xp <= 0) return QColor::fromRgba(0xFFEEE7F9);
    if (xp < 30) return QColor::fromRgba(0xFFCDBCFF);
    if (xp < 80) return QColor::fromRgba(0xFF9A7BFF);
    return QColor::fromRgba(0xFF6C3BFF);
}

QString ProgressScreen::activeText(int n) {
    // For example, 0 gives the call to start, 1 gives "1 active day" and 5 gives "5 active days".
    if (n == 0) return QStringLiteral("Start today");
    return QStringLiteral("%1 active %2").arg(n).arg(n == 1 ? QStringLiteral("day") : QStringLiteral("days"));
}

// ---- the view

void ProgressScreen::render() {
    View& v = *view_;
    // With data, the figures page is reused or built; without data, the waiting page is. A
    // QPointer reads as null once its page has been deleted, which triggers a rebuild.
    QWidget* page = data_ ? (v.page ? v.page.data() : dataPage()) : (v.waiting ? v.waiting.data() : waitingPage());
    if (scroll_->widget() != page) {
        // The figures, once they came, stay: the page that waited for them goes. Taken out
        // first: setWidget would delete it at once, maybe inside the tap that led here.
        if (QWidget* old = scroll_->takeWidget()) {
            old->hide();
            old->deleteLater();
        }
        scroll_->setWidget(page);
        // The page is kept transparent so the screen's cream shows through.
        page->setAutoFillBackground(false);
        page->show();
    }
    if (data_) renderData(*data_);
    else renderWaiting();
    // A keyboard that came into the tab while it waited goes on to what came.
    if (hasFocus()) Navigator::giveKeyboardTo(this);
}

QWidget* ProgressScreen::waitingPage() {
    View& v = *view_;
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 22, 16, 110);
    col->setSpacing(16);
    auto* title = new PmText(QStringLiteral("Your progress"), Pm::display(26));
    title->setObjectName(QStringLiteral("progressTitle"));
    col->addWidget(title);
    auto* spin = new PmSpinner(Pm::purple, 28, 3);
    spin->setObjectName(QStringLiteral("progressSpinner"));
    col->addWidget(spin, 0, Qt::AlignHCenter | Qt::AlignTop);
    // The stretch keeps the title and the spinner at the top.
    col->addStretch(1);
    // The column is kept so that a problem can later be inserted below the title.
    v.waitColumn = col;
    v.spinner = spin;
    v.waiting = content;
    return content;
}

void ProgressScreen::renderWaiting() {
    View& v = *view_;
    // A new problem is built only when an error exists and its message differs from the one on
    // show; the old problem is then removed.
    if (error_ && (!v.problem || v.problem->message() != *error_)) {
        if (v.problem) {
            v.problem->hide();
            v.problem->deleteLater();
        }
        // The QPointer makes a retry from a problem that outlives the screen do nothing.
        v.problem = new PmProblem(*error_, [self = QPointer<ProgressScreen>(this)] {
            if (self) self->retry();
        });
        v.problem->setObjectName(QStringLiteral("progressProblem"));
        // Index 1 places the problem under the title and above the spinner.
        v.waitColumn->insertWidget(1, v.problem);
    }
    if (v.problem) v.problem->setVisible(bool(error_));
    v.spinner->setVisible(!error_);
}

QWidget* ProgressScreen::dataPage() {
    View& v = *view_;
    // This list fixes both the order of the blocks on the page and the order of their entrances in
    // apply().
    QList<QWidget*> blocks{headerBlock(), readinessCard(), skillsCard(), fixCard(), countersRow(), weeksCard(), candoCard(), flatCard()};
    auto* note = line(QStringLiteral("Levels are estimates from your practice, not official results."), 12, Pm::muted);
    note->setAlignment(Qt::AlignHCenter);
    note->setObjectName(QStringLiteral("footnote"));
    blocks << note;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("progressPage"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 22, 16, 112);
    col->setSpacing(14);
    for (QWidget* b : blocks) col->addWidget(b);
    col->addStretch(1);
    v.page = page;
    return page;
}

QWidget* ProgressScreen::headerBlock() {
    View& v = *view_;
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    // Created empty; renderData fills in the exam name.
    v.title = new PmText(QString(), Pm::display(26));
    v.title->setObjectName(QStringLiteral("progressTitle"));
    col->addWidget(v.title);
    col->addWidget(line(QStringLiteral("From your practice in Parlemontier"), 13, Pm::muted));
    l->addLayout(col, 1);
    v.chip = new PmChip(QString());
    v.chip->setObjectName(QStringLiteral("examChip"));
    l->addWidget(v.chip, 0, Qt::AlignTop);
    return w;
}

QWidget* ProgressScreen::readinessCard() {
    View& v = *view_;
    auto* card = new PmCard(nullptr, {.padding = {16, 16, 16, 16}, .colour = Pm::night});
    card->setObjectName(QStringLiteral("readinessCard"));
    auto* inside = new QWidget;
    auto* il = new QVBoxLayout(inside);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(0);
    v.percent = new PmText(QString(), Pm::display(26, {.color = Pm::white}));
    v.percent->setObjectName(QStringLiteral("readinessPercent"));
    v.percent->setAlignment(Qt::AlignHCenter);
    il->addWidget(v.percent);
    v.target = new PmText(QString(), Pm::text(9.5, {.color = Pm::alpha(Pm::white, 0.7), .weight = 800}));
    v.target->setObjectName(QStringLiteral("readinessTarget"));
    v.target->setAlignment(Qt::AlignHCenter);
    il->addWidget(v.target);
    v.ring = new PmRing(0, {.size = 112, .colour = Pm::amber, .track = Pm::alpha(Pm::white, 0.14), .child = inside});
    // Kept so that renderData can recentre the figure whenever its text changes.
    v.ringInside = inside;
    auto* side = new QVBoxLayout;
    side->setSpacing(4);
    v.dateLabel = new PmLabel(QString(), Pm::amber);
    v.dateLabel->setObjectName(QStringLiteral("dateLabel"));
    side->addWidget(v.dateLabel);
    v.date = new PmText(QString(), Pm::display(26, {.color = Pm::white}));
    v.date->setObjectName(QStringLiteral("predictedDate"));
    side->addWidget(v.date);
    v.dateLine = line(QString(), 12.5, Pm::alpha(Pm::white, 0.75));
    v.dateLine->setObjectName(QStringLiteral("dateLine"));
    side->addWidget(v.dateLine);
    side->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(v.ring, 0, Qt::AlignVCenter);
    row->addLayout(side, 1);
    card->column()->addLayout(row);
    return card;
}

QWidget* ProgressScreen::skillsCard() {
    View& v = *view_;
    auto* card = new PmCard;
    card->setObjectName(QStringLiteral("skillsCard"));
    card->column()->setSpacing(12);
    card->column()->addWidget(new PmLabel(QStringLiteral("Level by skill"), Pm::coral));
    for (const Skill& s : kSkills) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("skill:") + q(s.id));
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        l->addWidget(new PmText(q(s.emoji), Pm::text(16)));
        auto* name = new PmText(q(s.label), Pm::text(13.5, {.weight = 700}));
        name->setMaxLines(1);
        // A fixed name width lines up the bars in every row.
        name->setFixedWidth(76);
        l->addWidget(name);
        auto* bar = new PmBar(0, {.track = QColor::fromRgba(0xFFEEE7F9)});
        bar->setObjectName(QStringLiteral("skillBar"));
        l->addWidget(bar, 1, Qt::AlignVCenter);
        auto* level = new PmText(QString(), Pm::text(12.5, {.color = Pm::ink, .weight = 800}));
        level->setObjectName(QStringLiteral("skillLevel"));
        level->setMaxLines(1);
        l->addWidget(level);
        card->column()->addWidget(row);
        // Pushed in kSkills order, which renderData relies on when it indexes kSkills with the row
        // number.
        v.skills.push_back({bar, level});
    }
    return card;
}

QWidget* ProgressScreen::fixCard() {
    View& v = *view_;
    QPointer<ProgressScreen> self(this);
    v.fix = new PmCard(nullptr, {.colour = Pm::butter, .onTap = [self] {
                                     // A tap does nothing while no skill is marked weakest.
                                     if (self && !self->view_->fixSkill.isEmpty()) self->goFix(self->view_->fixSkill);
                                 }});
    v.fix->setObjectName(QStringLiteral("fixCard"));
    auto* l = new QHBoxLayout;
    l->setSpacing(12);
    v.fixEmoji = new PmText(QString(), Pm::text(22));
    v.fixEmoji->setAlignment(Qt::AlignCenter);
    auto* tileBox = new PmCard(v.fixEmoji, {.padding = {8, 8, 8, 8}, .radius = 14});
    tileBox->setFixedSize(48, 48);
    l->addWidget(tileBox, 0, Qt::AlignVCenter);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(new PmLabel(QStringLiteral("Fastest way up"), Pm::brown));
    v.fixTitle = line(QString(), 15, Pm::ink, 800);
    col->addWidget(v.fixTitle);
    v.fixHint = line(QString(), 12.5, Pm::muted);
    col->addWidget(v.fixHint);
    l->addLayout(col, 1);
    auto* go = new PmChip(QStringLiteral("Go"), {.selected = true});
    // The Go chip lets presses through to the card, so a tap on it counts as a tap on the card.
    go->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->addWidget(go, 0, Qt::AlignVCenter);
    v.fix->column()->addLayout(l);
    return v.fix;
}

QWidget* ProgressScreen::countersRow() {
    View& v = *view_;
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("counters"));
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    // This order must match the figures in renderData: streak, XP, minutes spoken, lessons.
    const std::pair<const char*, const char*> rows[] = {{"🔥", "day streak"}, {"⭐", "XP"}, {"🗣️", "min spoken"}, {"📘", "lessons"}};
    for (const auto& [emoji, label] : rows) {
        auto* counter = new Counter(q(emoji), 0, q(label));
        // Each counter takes an equal share of the row width.
        l->addWidget(new PmCard(counter, {.padding = {6, 12, 6, 12}, .radius = 18}), 1);
        v.counters.push_back(counter);
    }
    return w;
}

QWidget* ProgressScreen::weeksCard() {
    View& v = *view_;
    auto* card = new PmCard;
    card->setObjectName(QStringLiteral("gridCard"));
    auto* top = new QHBoxLayout;
    top->addWidget(new PmLabel(QStringLiteral("Last 4 weeks"), Pm::coral));
    top->addStretch(1);
    v.activeDays = line(QString(), 12.5, Pm::muted, 700);
    v.activeDays->setObjectName(QStringLiteral("activeDays"));
    top->addWidget(v.activeDays);
    card->column()->addLayout(top);
    card->column()->addSpacing(10);
    // The grid starts empty and is filled by renderData.
    v.grid = new ActivityGrid({});
    card->column()->addWidget(v.grid);
    card->column()->addSpacing(8);
    v.caption = line(QString(), 12, Pm::muted);
    v.caption->setObjectName(QStringLiteral("gridCaption"));
    card->column()->addWidget(v.caption);
    return card;
}

QWidget* ProgressScreen::candoCard() {
    View& v = *view_;
    auto* card = new PmCard(nullptr, {.colour = Pm::mint});
    card->setObjectName(QStringLiteral("candoCard"));
    card->column()->setSpacing(8);
    card->column()->addWidget(new PmLabel(QStringLiteral("You can now…"), Pm::deepGreen));
    v.candoEmpty = line(QStringLiteral("Finish your first lesson and this list starts to grow. Petit à petit ! 🌱"), 14, Pm::ink);
    v.candoEmpty->setObjectName(QStringLiteral("candoLine"));
    card->column()->addWidget(v.candoEmpty);
    v.candoColumn = card->column();
    v.candoRows = PmKeyedRows<QWidget>(v.candoColumn, 2);
    return card;
}

QWidget* ProgressScreen::flatCard() {
    View& v = *view_;
    auto* card = new PmCard;
    card->setObjectName(QStringLiteral("flatCard"));
    card->column()->addWidget(new PmLabel(QStringLiteral("Your flat"), Pm::coral));
    card->column()->addSpacing(10);
    // The empty flat's house and line lie in the card itself, where the house's shadow has room.
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    v.flatHouse = new PmCard(new PmText(QStringLiteral("🏠"), Pm::text(22)), {.padding = {10, 8, 10, 8}, .colour = Pm::lilac, .radius = 14});
    row->addWidget(v.flatHouse, 0, Qt::AlignTop);
    v.flatEmpty = line(QStringLiteral("Your flat is empty for now. Complete every goal in a town mission and a neighbour will give you something for it."), 13, Pm::muted);
    v.flatEmpty->setObjectName(QStringLiteral("flatEmpty"));
    row->addWidget(v.flatEmpty, 1);
    card->column()->addLayout(row);
    v.flatBox = new QWidget;
    v.flatGrid = new QGridLayout(v.flatBox);
    v.flatGrid->setContentsMargins(0, 0, 0, 0);
    v.flatGrid->setSpacing(8);
    // Equal stretch gives the gifts two columns of the same width.
    v.flatGrid->setColumnStretch(0, 1);
    v.flatGrid->setColumnStretch(1, 1);
    card->column()->addWidget(v.flatBox);
    return card;
}

void ProgressScreen::renderData(const Json& d) {
    View& v = *view_;
    const Json readiness = asMap(field(d, "readiness"));
    const Json& userField = field(d, "user");
    // The user figures come from the reply's user when it is an object, otherwise from the app's
    // current user, otherwise from an empty object. In the last case every read below falls back
    // to 0 or empty.
    const Json user = userField.is_object() ? userField : (App::I().user() ? *App::I().user() : Json::object());
    // Any exam value other than "tcf" is shown as TEF.
    const bool tcf = str(field(readiness, "exam")) == QLatin1String("tcf");
    const QString exam = tcf ? QStringLiteral("TCF") : QStringLiteral("TEF");
    const qint64 percent = percentOf(field(readiness, "percent"));
    const QString weakest = field(readiness, "weakest_area").is_string() ? str(field(readiness, "weakest_area")) : QString();
    const Json areas = asMap(field(readiness, "areas"));
    const QString predicted = niceDate(field(readiness, "predicted_date"));
    const QString examDate = niceDate(field(readiness, "target_date"));
    QString target;
    // The target NCLC comes from readiness first, then from the user. If both are null, the line
    // reads "TO NCLC " with nothing after it.
    if (!field(readiness, "target_nclc").is_null()) target = str(field(readiness, "target_nclc"));
    else if (!field(user, "target_nclc").is_null()) target = str(field(user, "target_nclc"));

    // The header and the readiness.
    v.title->setText(QStringLiteral("Ready for ") + exam + QStringLiteral("?"));
    v.chip->setText(exam + QStringLiteral(" Canada"));
    v.percent->setText(QStringLiteral("%1%").arg(percent));
    v.target->setText(QStringLiteral("TO NCLC ") + target);
    // The percentage becomes a ring fraction; for example, 73 gives 0.73.
    v.ring->setValue(double(percent) / 100.0);
    {
        // The figure keeps its natural size, centred on the ring, as its text changes.
        QWidget* inside = v.ringInside;
        QSize s = inside->sizeHint().boundedTo(v.ring->size());
        // A figure whose height depends on its width is measured at the chosen width and capped at
        // the ring's height.
        if (inside->hasHeightForWidth()) s.setHeight(qMin(v.ring->height(), inside->heightForWidth(s.width())));
        inside->setGeometry(QRect(QPoint((v.ring->width() - s.width()) / 2, (v.ring->height() - s.height()) / 2), s));
    }
    v.dateLabel->setLabel(predicted.isEmpty() ? QStringLiteral("Your date") : QStringLiteral("On track for"));
    if (predicted.isEmpty()) {
        // A smaller style fits the longer placeholder sentence in the space the date would use.
        v.date->setStyle(Pm::display(17, {.color = Pm::white}));
        v.date->setText(QStringLiteral("Practise a little to get your date"));
    } else {
        v.date->setStyle(Pm::display(26, {.color = Pm::white}));
        v.date->setText(predicted);
    }
    if (predicted.isEmpty()) v.dateLine->setText(QStringLiteral("A few days of practice is enough to estimate it"));
    else if (!examDate.isEmpty()) v.dateLine->setText(QStringLiteral("Your exam: ") + examDate);
    else v.dateLine->setText(QStringLiteral("Every session brings it closer"));

    // A level per skill, the weakest one marked, and its shortcut.
    v.fixSkill.clear();
    // Walks View::skills, which runs parallel to kSkills.
    for (size_t i = 0; i < v.skills.size(); ++i) {
        const Skill& s = kSkills[i];
        const Json area = asMap(field(areas, s.id));
        const bool weak = weakest == q(s.id);
        const Json& nclc = field(area, "nclc");
        // The score is read as a whole number out of 100; for example, 64 fills the bar to 0.64.
        v.skills[i].bar->setValue(double(whole(field(area, "score"))) / 100.0);
        // nullopt lets a skill that is not the weakest use the bar's default colour.
        v.skills[i].bar->setColour(weak ? std::optional<QColor>(Pm::coral) : std::nullopt);
        v.skills[i].level->setText(QStringLiteral("NCLC ") + (nclc.is_null() ? QStringLiteral("–") : str(nclc)));
        v.skills[i].level->setColor(weak ? Pm::coral : Pm::ink);
        if (weak) {
            v.fixSkill = q(s.id);
            v.fixEmoji->setText(q(s.tile));
            v.fixTitle->setText(q(s.label) + QStringLiteral(" needs the most care"));
            v.fixHint->setText(q(s.hint));
        }
    }
    // The fix card is hidden when weakest_area names none of the four skills.
    v.fix->setVisible(!v.fixSkill.isEmpty());

    // The counters count on from what they show.
    const Json counts = asMap(field(d, "counts"));
    const qint64 figures[] = {whole(field(user, "streak")), whole(field(user, "xp")), whole(field(d, "spoken_minutes")), whole(field(counts, "lesson"))};
    // The static_cast holds because countersRow pushes only Counter widgets.
    for (size_t i = 0; i < v.counters.size(); ++i) static_cast<Counter*>(v.counters[i])->setValue(figures[i]);

    // The last four weeks.
    QVector<QColor> colours;
    int active = 0;
    // The grid ends at the local current date.
    for (const Day& day : grid(field(d, "days"), QDate::currentDate())) {
        colours << cellColour(day.xp);
        if (day.xp > 0) ++active;
    }
    v.grid->setCells(colours);
    v.activeDays->setText(activeText(active));
    v.caption->setText(active > 0 ? QStringLiteral("Darker squares are days you practised more. The last one is today.")
                                  : QStringLiteral("Each day you practise lights up a square. The last one is today."));

    renderCando(listOf(field(d, "cando")));
    // Gifts that are not objects are dropped before rendering.
    std::vector<Json> items;
    for (const Json& f : listOf(field(d, "flat")))
        if (f.is_object()) items.push_back(f);
    renderFlat(items);
}

void ProgressScreen::renderCando(const std::vector<Json>& lines) {
    View& v = *view_;
    QStringList texts;
    // Plain strings are used as they are; any other value goes through textForm.
    for (const Json& c : lines) texts << (c.is_string() ? str(c) : qs(textForm(c)));
    // Lines that went go; the others stay, in the reply's order, below the title and the
    // empty line, and new ones come.
    v.candoRows.sync(
        texts,
        [&](qsizetype i) {
            auto* row = new QWidget;
            auto* l = new QHBoxLayout(row);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(8);
            l->addWidget(line(QStringLiteral("✓"), 14, Pm::deepGreen, 800), 0, Qt::AlignTop);
            auto* t = line(texts[i], 14, Pm::ink);
            t->setObjectName(QStringLiteral("candoLine"));
            l->addWidget(t, 1);
            return row;
        },
        [](QWidget*, qsizetype) {});
    v.candoEmpty->setVisible(v.candoRows.empty());
}

void ProgressScreen::renderFlat(const std::vector<Json>& items) {
    View& v = *view_;
    // The key joins gift, giver and emoji with newlines, so a change to any of them counts as a
    // different gift.
    auto keyOf = [](const Json& it) { return str(field(it, "item")) + QLatin1Char('\n') + str(field(it, "from")) + QLatin1Char('\n') + str(field(it, "emoji")); };
    std::vector<std::pair<QString, QWidget*>> old = std::move(v.flatItems);
    std::vector<std::pair<QString, QWidget*>> now;
    for (const Json& it : items) {
        const QString key = keyOf(it);
        // Takes the first unclaimed old box with the same key and nulls it. Duplicate gifts
        // therefore each keep, or get, their own box.
        auto at = std::find_if(old.begin(), old.end(), [&](const auto& r) { return r.first == key && r.second; });
        QWidget* box = nullptr;
        if (at != old.end()) {
            box = at->second;
            at->second = nullptr;
        } else {
            const Json& emoji = field(it, "emoji");
            auto* card = new PmCard(nullptr, {.padding = {12, 10, 12, 10}, .colour = Pm::cream, .radius = 16});
            card->setObjectName(QStringLiteral("flatItem"));
            card->column()->setSpacing(2);
            card->column()->addWidget(new PmText(emoji.is_null() ? QStringLiteral("🎁") : str(emoji), Pm::text(22)));
            auto* name = line(str(field(it, "item")), 13.5, Pm::ink, 800);
            name->setObjectName(QStringLiteral("flatName"));
            card->column()->addWidget(name);
            card->column()->addWidget(line(str(field(it, "from")), 12, Pm::muted));
            card->column()->addStretch(1);
            // The gifts of the first page enter with it; a gift that comes later is simply there.
            if (!entered_) enter(card, 0, 0);
            box = card;
        }
        now.emplace_back(key, box);
    }
    // Old boxes that no gift claimed are hidden and deleted later.
    for (auto& [key, box] : old)
        if (box) {
            box->hide();
            box->deleteLater();
        }
    // Every kept box is removed and then re-added by index, so the grid follows the reply's order.
    // For example, the fifth gift goes to row 2, column 0.
    for (const auto& [key, box] : now) v.flatGrid->removeWidget(box);
    for (size_t i = 0; i < now.size(); ++i) v.flatGrid->addWidget(now[i].second, int(i / 2), int(i % 2));
    v.flatItems = std::move(now);
    // The empty house and its line show only when there are no gifts, and the grid only when there
    // are.
    v.flatHouse->setVisible(v.flatItems.empty());
    v.flatEmpty->setVisible(v.flatItems.empty());
    v.flatBox->setVisible(!v.flatItems.empty());
}
