#include "app/screens/today/home.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/kit/blur.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/image.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/lazy.h"
#include "app/ui/kit/leaves.h"
#include "app/ui/kit/opaque_inside.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/shadow.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/tile.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/speech/meaning.h"
#include "app/ui/motion.h"
#include "app/screens/frame/nav.h"
#include "app/session/dates.h"
#include "app/session/state.h"
#include "app/ui/theme.h"
#include "app/speech/voice.h"
#include "app/screens/frame/links.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <memory>
#include <limits>

namespace {

const QString kLoadFailed = QStringLiteral("We could not load your day. Try again.");
constexpr int kHeroTop = 18;  // the larger of the top inset (none on the desktop) and 18
constexpr int kHeroHeight = 232 + kHeroTop;
constexpr int kOverlap = 62;
constexpr int kEnd = 112;
constexpr qreal kDoneOpacity = 0.6;

std::optional<QDateTime>& fixedNow() {
    static std::optional<QDateTime> now;
    return now;
}

bool evening(int hour) { return hour >= 18; }

qint64 wholeOf(const Json& v) { return asWhole(v); }

// A soft dark shadow under a text on the picture, painted beside it from a blur kept until
// the text or its size changes (a graphics effect would render the text again at every
// frame of the leaves).
void softShadow(PmText* text) {
    struct Kept {
        QImage blur;
        QSize size;
        qreal dpr = 0;
        QString text;
    };
    constexpr qreal kBlur = 12, kReach = 14;
    auto kept = std::make_shared<Kept>();
    QPointer<PmText> t(text);
    PmShadow::attach(text, [t, kept](QPainter& p, const QRectF& box) {
        if (!t || t->text().isEmpty() || t->width() <= 0) return;
        const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        // Compared, not built into a key: this runs at every frame of the leaves passing by.
        if (kept->size != t->size() || kept->dpr != dpr || kept->text != t->text()) {
            QImage img((QSizeF(t->size()) + QSizeF(2 * kReach, 2 * kReach)).toSize() * dpr, QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            img.fill(Qt::transparent);
            t->render(&img, QPoint(int(kReach), int(kReach)), QRegion(), QWidget::DrawChildren);
            {
                // Only the glyphs' shape, in the shadow's colour (colour emoji included).
                QPainter ip(&img);
                ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
                ip.fillRect(QRectF(QPointF(0, 0), QSizeF(img.size()) / dpr), Pm::alpha(QColor(Qt::black), 0.5));
            }
            pmBlur(img, pmSigmaOf(kBlur) * dpr);
            img.setDevicePixelRatio(dpr);
            kept->blur = img;
            kept->size = t->size();
            kept->dpr = dpr;
            kept->text = t->text();
        }
        p.drawImage(box.topLeft() + QPointF(0, 2) - QPointF(kReach, kReach), kept->blur);
    }, kReach + 4);
}


// The entrance of one card: after 60 × index ms, 500 ms of ease-out cubic, fading in
// while rising 14 px. Cards already shown once come back at rest.
class HomePop : public QWidget {
public:
    HomePop(int index, QWidget* child, bool animate, QWidget* parent = nullptr) : QWidget(parent) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child);
        if (!animate) return;
        auto* anim = new QVariantAnimation(this);
        const int delay = 60 * index;
        anim->setDuration(500 + delay);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        auto* fx = PmEffect::of(this);
        auto apply = [fx, delay](qreal t, int total) {
            const qreal ms = t * total;
            const qreal v = ms <= delay ? 0.0 : ease::outCubic((ms - delay) / 500.0);
            fx->setOpacity(qBound(0.0, v, 1.0));
            fx->setOffset({0, (1 - v) * 14});
        };
        apply(0, 500 + delay);
        connect(anim, &QVariantAnimation::valueChanged, this, [apply, delay](const QVariant& v) { apply(v.toReal(), 500 + delay); });
        connect(anim, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
};


// The leaves falling over the hero, and the gradient that fades the picture into the page.
class Leaves : public PmLeaves {
public:
    explicit Leaves(QWidget* parent) : PmLeaves(8, parent) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        PmLeaves::paintEvent(e);
        QPainter p(this);
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, Pm::alpha(Pm::night, 0.6));
        fade.setColorAt(0.44, Pm::alpha(Pm::night, 0));
        fade.setColorAt(0.62, Pm::alpha(Pm::cream, 0));
        fade.setColorAt(1, Pm::cream);
        // Rect by rect: a fill clipped to the scattered boxes of the leaves would still run
        // through every line of the hero, split over Qt's worker threads.
        for (const QRect& r : e->region()) p.fillRect(r, fade);
    }
};

// The round translucent settings button of the hero.
class GearButton : public Pressable {
public:
    GearButton(std::function<void()> onTap, QWidget* parent) : Pressable(parent) {
        setObjectName(QStringLiteral("homeSettings"));
        setAccessibleName(QStringLiteral("Settings"));
        setFixedSize(40, 40);
        setOnTap(std::move(onTap));
    }

protected:
    // Painted once per ratio: the leaves pass over the button many times a second.
    void paintEvent(QPaintEvent*) override {
        const qreal dpr = devicePixelRatioF();
        static QPixmap kept;
        if (kept.isNull() || kept.devicePixelRatio() != dpr || kept.size() != (QSizeF(size()) * dpr).toSize()) {
            kept = QPixmap((QSizeF(size()) * dpr).toSize());
            kept.setDevicePixelRatio(dpr);
            kept.fill(Qt::transparent);
            QPainter k(&kept);
            paintGear(k);
        }
        QPainter p(this);
        p.drawPixmap(0, 0, kept);
    }

private:
    void paintGear(QPainter& p) const {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Pm::alpha(Pm::white, 0.24), 1));
        p.setBrush(Pm::alpha(Pm::white, 0.18));
        p.drawEllipse(box);
        // A gear of size 19: eight teeth round a ring.
        const QPointF c = box.center();
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::white);
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(c);
            p.rotate(45.0 * i);
            p.drawRoundedRect(QRectF(-2, -9.5, 4, 5), 1, 1);
            p.restore();
        }
        QPainterPath ring;
        ring.addEllipse(c, 6.8, 6.8);
        QPainterPath hole;
        hole.addEllipse(c, 2.8, 2.8);
        p.drawPath(ring.subtracted(hole));
    }
};

// The hero: picture, leaves, fade, greeting, streak and settings.
class Hero : public QWidget {
public:
    explicit Hero(HomeScreen* home, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("hero"));
        // It covers its box: nothing behind it repaints at each frame of the leaves.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The hero picture with its slow zoom.
        zoom_ = new PmImage(QStringLiteral("/img/town_hero.jpg"), {.emoji = QStringLiteral("🏘️")}, this);
        zoom_->setObjectName(QStringLiteral("heroPicture"));
        pmSlowZoom(zoom_);
        zoom_->setCovered([this] { return covered(); });
        leaves_ = new Leaves(this);
        leaves_->setCovered([this] { return covered(); });
        row_ = new QWidget(this);
        // The leaves and the zoom repaint what lies over the picture many times a second:
        // the greeting, the streak and the gear are drawn from one kept picture.
        PmEffect::keep(row_);
        auto* row = new QHBoxLayout(row_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        greeting_ = new PmText({}, Pm::display(28, {.color = Pm::white}), row_);
        greeting_->setObjectName(QStringLiteral("homeGreeting"));
        greeting_->setMaxLines(2);
        softShadow(greeting_);
        line_ = new PmText({}, Pm::text(12.5, {.color = Pm::white, .weight = 800}), row_);
        line_->setObjectName(QStringLiteral("homeDayLine"));
        softShadow(line_);
        texts->addWidget(greeting_);
        texts->addWidget(line_);
        texts->addStretch(1);  // the two lines stay together at the top of the hero
        row->addLayout(texts, 1);
        streak_ = new PmChip({}, {.onDark = true}, row_);
        streak_->setObjectName(QStringLiteral("homeStreak"));
        streak_->setToolTip(QStringLiteral("Days in a row"));
        row->addWidget(streak_, 0, Qt::AlignTop);
        QPointer<HomeScreen> h(home);
        row->addWidget(new GearButton([h] {
            if (!h) return;
            h->hush();
            pmDetach([](QPointer<HomeScreen> s) -> QCoro::Task<void> {
                try {
                    if (s) co_await Nav::settings(s);
                } catch (...) {
                }
            }(h));
        }, row_), 0, Qt::AlignTop);
    }

    void refresh(int hour) {
        const auto& user = App::I().user();
        const QString name = user ? str(field(*user, "name")) : QString();
        greeting_->setText(HomeScreen::greeting(hour, name));
        line_->setText(HomeScreen::dayLine(hour));
        const qint64 streak = user ? asWhole(field(*user, "streak")) : 0;
        streak_->setText(QStringLiteral("🔥 %1").arg(streak));
    }

    // The card that overlaps the bottom of the hero.
    void setCover(PmCard* card) { cover_ = card; }

protected:
    void resizeEvent(QResizeEvent*) override {
        zoom_->setGeometry(rect());
        leaves_->setGeometry(rect());
        row_->setGeometry(18, kHeroTop, width() - 36, qMax(0, height() - kHeroTop - kOverlap));
    }
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        for (const QRect& r : e->region()) p.fillRect(r, Pm::night);  // as the fade below
    }

private:
    // Where the overlapping card hides the picture and the leaves: the whole pixels of its rounded box, once
    // its entrance (drawn through a translucent effect) is over. A card keeps an effect
    // installed that changes nothing (its shadow follows it): the card then paints itself
    // in place, and covers.
    QRegion covered() const {
        PmCard* card = cover_;
        if (!card || !card->isVisible() || !parentWidget()) return {};
        for (QWidget* w = card; w && w != parentWidget(); w = w->parentWidget())
            if (w->graphicsEffect() && w->graphicsEffect()->isEnabled()) return {};
        // In the hero's coordinates, which the picture and the leaves fill.
        const QRect box(card->mapTo(parentWidget(), QPoint()) - pos(), card->size());
        // Asked at every frame of the leaves: made again only when the card moves.
        if (box != coveredBox_ || card->radius() != coveredRadius_) {
            coveredBox_ = box;
            coveredRadius_ = card->radius();
            covered_ = pmOpaqueInside(box, coveredRadius_);
        }
        return covered_;
    }

    QPointer<PmCard> cover_;
    mutable QRect coveredBox_;
    mutable qreal coveredRadius_ = -1;
    mutable QRegion covered_;
    PmImage* zoom_;
    Leaves* leaves_;
    QWidget* row_;
    PmText* greeting_;
    PmText* line_;
    PmChip* streak_;
};

// One step of the plan: tile, two lines and a check mark or "Go".
class StepRow : public Pressable {
public:
    StepRow(const Json& step, bool done, bool current, bool first, std::function<void()> onTap, QWidget* parent = nullptr)
        : Pressable(parent), first_(first) {
        setObjectName(QStringLiteral("step"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, first ? 6 + 12 : 12, 0, 12);
        row->setSpacing(12);
        const QColor tile = done ? Pm::mint : current ? Pm::peach : Pm::lilac;
        // A done step shows at 60 %: each part paints itself at that opacity (the parts do
        // not overlap), so the row needs no effect that would render it again every frame.
        const qreal look = done ? kDoneOpacity : 1.0;
        setProperty("opacity", look);
        const Json& emoji = field(step, "emoji");
        auto* tileBox = new PmTile(emoji.is_null() ? QStringLiteral("✨") : str(emoji), tile, {}, this);
        tileBox->setOpacity(look);
        row->addWidget(tileBox);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addStretch(1);
        auto* title = new PmText(str(field(step, "title")), Pm::text(15, {.color = Pm::alpha(Pm::ink, look), .height = 1.3, .weight = 800}), this);
        title->setObjectName(QStringLiteral("stepTitle"));
        texts->addWidget(title);
        texts->addWidget(new PmText(str(field(step, "sub")), Pm::text(12.5, {.color = Pm::alpha(Pm::muted, look)}), this));
        texts->addStretch(1);
        row->addLayout(texts, 1);
        if (done) {
            auto* check = new PmIcon(PmIcon::Kind::check, Pm::alpha(Pm::green, look), 22, this);
            check->setObjectName(QStringLiteral("stepDone"));
            row->addWidget(check, 0, Qt::AlignVCenter);
        } else if (current) {
            auto* go = new PmChip(QStringLiteral("Go"), {.selected = true}, this);
            go->setObjectName(QStringLiteral("stepGo"));
            go->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(go, 0, Qt::AlignVCenter);
        }
        setAccessibleName(str(field(step, "title")));
        setProperty("tileColour", tile);
        setOnTap(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (first_) return;
        QPainter p(this);
        p.setOpacity(property("opacity").toReal());
        p.fillRect(QRectF(0, 0, width(), 1), Pm::line);
    }

private:
    bool first_;
};

// The round play button of the voice note; glows coral while playing.
class PlayButton : public QWidget {
public:
    PlayButton(bool playing, QWidget* parent) : QWidget(parent), playing_(playing) {
        setObjectName(QStringLiteral("notePlay"));
        setFixedSize(40 + 2 * 14, 40 + 2 * 14);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* anim = new QVariantAnimation(this);
        anim->setDuration(250);
        anim->setStartValue(playing ? 0.0 : 1.0);
        anim->setEndValue(playing ? 1.0 : 0.0);
        glow_ = playing ? 0 : 1;
        connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            glow_ = v.toReal();
            update();
        });
        // A card that comes back idle needs no fading glow.
        if (playing) anim->start(QAbstractAnimation::DeleteWhenStopped);
        else glow_ = 0;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF c(14, 14, 40, 40);
        if (glow_ > 0) pmPaintShadow(p, c, 20, Pm::alpha(Pm::coral, 0.35 * glow_), 14, 7, {0, 0});
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::warmGradient(c));
        p.drawEllipse(c);
        const qreal s = 21;
        PmIcon::paint(p, playing_ ? PmIcon::Kind::speaker : PmIcon::Kind::play,
                      QRectF(c.center() - QPointF(s / 2, s / 2), QSizeF(s, s)), Pm::white);
    }

private:
    bool playing_;
    qreal glow_ = 0;
};

QWidget* whiteCard(QWidget* child) { return new PmCard(child, {}); }

}  // namespace

// ---- pure rules ----------------------------------------------------------------------

QString HomeScreen::greeting(int hour, const QString& name) {
    const QString hello = evening(hour) ? QStringLiteral("Bonsoir") : QStringLiteral("Bonjour");
    if (!name.isEmpty() && name != QLatin1String("Learner")) return hello + QStringLiteral(", ") + name;
    return hello + QStringLiteral(" !");
}

QString HomeScreen::dayLine(int hour) {
    return evening(hour) ? QStringLiteral("🌙 A quiet evening in Parlemontier") : QStringLiteral("🍁 A fresh day in Parlemontier");
}

QString HomeScreen::planLabel(int hour, qint64 minutes) {
    return (evening(hour) ? QStringLiteral("Tonight") : QStringLiteral("Today")) + QStringLiteral(" · %1 min").arg(minutes);
}

qint64 HomeScreen::totalMinutes(const std::vector<Json>& steps) {
    qint64 sum = 0;
    for (const Json& s : steps) {
        // Saturates: minutes near the ends of the range must not wrap around.
        const qint64 m = wholeOf(field(s, "minutes"));
        if (__builtin_add_overflow(sum, m, &sum)) sum = m > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return sum;
}

namespace {
bool isDone(const Json& step) {
    const Json& d = field(step, "done");
    return d.is_boolean() && d.get<bool>();
}
}  // namespace

int HomeScreen::currentStep(const std::vector<Json>& steps) {
    for (size_t i = 0; i < steps.size(); ++i)
        if (!isDone(steps[i])) return int(i);
    return -1;
}

QString HomeScreen::niceDate(const Json& value) { return niceDate(value, now().date()); }

QString HomeScreen::niceDate(const Json& value, const QDate& today) { return ::niceDate(value, today); }

void HomeScreen::setNowForTests(std::optional<QDateTime> now) { fixedNow() = std::move(now); }
QDateTime HomeScreen::now() { return fixedNow() ? *fixedNow() : QDateTime::currentDateTime(); }

// ---- the screen --------------------------------------------------------------------

HomeScreen::HomeScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homeScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Pm::cream);
    setPalette(pal);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("homeScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    pmThinScrollBars(scroll_, Pm::alpha(Pm::ink, 0.22));
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    hero_ = new Hero(this, content_);
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(16, kHeroHeight - kOverlap, 16, kEnd);
    column_->setSpacing(14);
    column_->addStretch(1);
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false);
    // The hero spans the page's width, which is known only once the page is laid out.
    content_->installEventFilter(this);
    outer->addWidget(scroll_);
    connect(&App::I(), &App::changed, this, [this] { rebuild(); });
    narrowShown_ = narrow();
    rebuild();
    pmDetach(load());
}

HomeScreen::~HomeScreen() {
    // A playback still running no longer touches this screen; the voice is left alone.
    ++token_;
}

bool HomeScreen::narrow() const { return window()->width() < 1150; }

bool HomeScreen::event(QEvent* e) {
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange) {
        if (narrow() != narrowShown_) rebuild();
    }
    return QWidget::event(e);
}

bool HomeScreen::eventFilter(QObject* watched, QEvent* e) {
    if (watched == content_ && e->type() == QEvent::Resize) hero_->setGeometry(0, 0, content_->width(), kHeroHeight);
    return QWidget::eventFilter(watched, e);
}

void HomeScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    hero_->setGeometry(0, 0, content_->width(), kHeroHeight);
    if (narrow() != narrowShown_) rebuild();
}

QCoro::Task<void> HomeScreen::load() {
    QPointer<HomeScreen> self(this);
    if (error_) {
        error_.reset();
        rebuild();
    }
    std::optional<QString> failure;
    try {
        co_await App::I().refresh();
    } catch (const ApiError& e) {
        failure = e.message;
    } catch (...) {
        failure = kLoadFailed;
    }
    if (!self || !failure) co_return;
    error_ = failure;
    rebuild();
}

void HomeScreen::hush() {
    ++token_;
    pmDetach(Voice::I().stop());
    if (playing_ || progress_ < 1) {
        playing_ = false;
        progress_ = 1;
        rebuild();
    }
}

QCoro::Task<void> HomeScreen::playNote(Json note) {
    if (playing_) co_return;
    QPointer<HomeScreen> self(this);
    const int mine = ++token_;
    playing_ = true;
    progress_ = 0;
    rebuild();
    Voice::SpeakOptions options;
    options.audioPath = field(note, "audio").is_null() ? QString() : str(field(note, "audio"));
    options.onProgress = [self, mine](double v) {
        if (!self || self->token_ != mine) return;
        self->progress_ = v;
        if (self->karaoke_) self->karaoke_->setProgress(v);
    };
    co_await Voice::I().speak(str(field(note, "text")), options);
    if (!self || token_ != mine) co_return;
    playing_ = false;
    progress_ = 1;
    rebuild();
}

QCoro::Task<void> HomeScreen::open(Json step) {
    const QString ref = str(field(step, "ref"));
    const QString kind = str(field(step, "kind"));
    hush();
    QPointer<HomeScreen> self(this);
    try {
        if (kind == QLatin1String("review")) co_await Nav::review(self);
        else if (kind == QLatin1String("basics")) co_await Nav::basic(self, ref);
        else if (kind == QLatin1String("lesson")) co_await Nav::lesson(self, ref);
        else if (kind == QLatin1String("scene")) co_await Nav::scene(self, ref, 1);
        else if (kind == QLatin1String("game")) co_await Nav::game(self, ref);
    } catch (...) {
        // Started from a tap: nothing may reach the event loop.
    }
}

PmCard* HomeScreen::planCard(const Json& home, int hour) {
    const auto steps = asMaps(field(home, "steps"));
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* header = new QHBoxLayout;
    auto* label = new PmLabel(planLabel(hour, totalMinutes(steps)), Pm::coral, box);
    label->setObjectName(QStringLiteral("planLabel"));
    header->addWidget(label, 1);
    int done = 0;
    for (const Json& s : steps) done += isDone(s) ? 1 : 0;
    if (!steps.empty()) {
        auto* count = new PmText(QStringLiteral("%1 of %2 done").arg(done).arg(steps.size()),
                                 Pm::text(12.5, {.color = Pm::green, .weight = 800}), box);
        count->setObjectName(QStringLiteral("planCount"));
        count->setWrap(false);
        header->addWidget(count);
    }
    col->addLayout(header);
    if (steps.empty()) {
        col->addSpacing(8);
        auto* none = new PmText(QStringLiteral("Nothing planned yet. Take a walk through the town and say bonjour."),
                                Pm::text(15, {.color = Pm::muted, .height = 1.5}), box);
        none->setObjectName(QStringLiteral("planEmpty"));
        col->addWidget(none);
    }
    const int current = currentStep(steps);
    QPointer<HomeScreen> self(this);
    // A long plan costs what its first screens cost: rows are built as they come near.
    if (!steps.empty()) {
        auto all = std::make_shared<const std::vector<Json>>(steps);
        auto* list = new PmLazyList(scroll_, int(all->size()), [self, all, current](int i) -> QWidget* {
            const Json& step = (*all)[size_t(i)];
            return new StepRow(step, isDone(step), i == current, i == 0, [self, step] {
                if (self) pmDetach(self->open(step));
            });
        }, {.estimate = 70}, box);
        list->setObjectName(QStringLiteral("planSteps"));
        list->realize(current);
        col->addWidget(list);
    }
    if (!steps.empty() && done == int(steps.size())) {
        col->addSpacing(6);
        auto* bravo = new PmText(QStringLiteral("Bravo ! Everything for today is done. 🎉"),
                                 Pm::text(12.5, {.color = Pm::deepGreen, .weight = 800}), box);
        bravo->setObjectName(QStringLiteral("planBravo"));
        col->addWidget(bravo);
    }
    auto* card = new PmCard(box, {});
    card->setObjectName(QStringLiteral("planCard"));
    return card;
}

QWidget* HomeScreen::readinessCard(const Json& readiness) {
    const QString date = niceDate(field(readiness, "predicted_date"));
    const qint64 P = asRounded(field(readiness, "percent"));
    QString T = QStringLiteral("7");
    if (!field(readiness, "target_nclc").is_null()) T = str(field(readiness, "target_nclc"));
    else if (App::I().user() && !field(*App::I().user(), "target_nclc").is_null()) T = str(field(*App::I().user(), "target_nclc"));

    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    col->addWidget(new PmLabel(QStringLiteral("Your exam date"), Pm::amber, box));
    auto* title = date.isEmpty() ? new PmText(QStringLiteral("Practise a little to get your date"), Pm::display(18, {.color = Pm::white}), box)
                                 : new PmText(QStringLiteral("NCLC %1 · %2").arg(T, date), Pm::display(22, {.color = Pm::white}), box);
    title->setObjectName(QStringLiteral("readinessTitle"));
    col->addWidget(title);
    auto* line = new PmText((date.isEmpty() ? QStringLiteral("Your goal: NCLC ") + T : QStringLiteral("Keep going and it moves closer")) +
                                QStringLiteral(" · see details →"),
                            Pm::text(12.5, {.color = Pm::alpha(Pm::white, 0.75)}), box);
    line->setObjectName(QStringLiteral("readinessLine"));
    col->addWidget(line);
    row->addLayout(col, 1);
    auto* percent = new PmText(QStringLiteral("%1%").arg(P), Pm::text(15, {.color = Pm::white, .weight = 800}));
    percent->setAlignment(Qt::AlignCenter);
    percent->setWrap(false);
    auto* ring = new PmRing(P / 100.0, {.size = 62, .colour = Pm::amber, .track = QColor::fromRgba(0x24FFFFFF), .child = percent}, box);
    row->addWidget(ring, 0, Qt::AlignVCenter);
    QPointer<HomeScreen> self(this);
    // Unlike the other taps here, this leaves a playing voice note alone.
    auto* card = new PmCard(box, {.colour = Pm::night, .onTap = [self] {
                                      if (self) Nav::tab(self);
                                  }});
    card->setObjectName(QStringLiteral("readinessCard"));
    return card;
}

QWidget* HomeScreen::noteCard(const Json& note) {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    const QString emoji = field(note, "emoji").is_null() ? QStringLiteral("💬") : str(field(note, "emoji"));
    top->addWidget(new PmTile(emoji, Pm::butter, {}, box), 0, Qt::AlignVCenter);
    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    who->addWidget(new PmLabel(QStringLiteral("Voice note"), Pm::coral, box));
    auto* fromRow = new QHBoxLayout;
    fromRow->setSpacing(0);
    const bool hasFrom = !field(note, "from").is_null();
    auto* from = new PmText(str(field(note, "from")) + QStringLiteral(" · "), Pm::text(15, {.weight = 800}), box);
    from->setWrap(false);
    from->setMaxLines(1);
    fromRow->addWidget(from);
    // One line cut with an ellipsis, on purpose: the line limit elides, not a lack of width.
    auto* role = new PmText(str(field(note, "role")), Pm::text(15, {.color = Pm::muted, .weight = 600}), box);
    role->setMaxLines(1);
    role->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fromRow->addWidget(role, 1);
    who->addLayout(fromRow);
    top->addLayout(who, 1);
    top->addWidget(new PlayButton(playing_, box), 0, Qt::AlignVCenter);
    col->addLayout(top);
    if (!playing_ && progress_ >= 1) {
        auto* invite = new PmText(QStringLiteral("Tap to listen. Can you catch what %1 says?")
                                      .arg(hasFrom ? str(field(note, "from")) : QStringLiteral("your neighbour")),
                                  Pm::text(12.5, {.color = Pm::muted}), box);
        invite->setObjectName(QStringLiteral("noteInvite"));
        col->addWidget(invite);
    } else {
        const QString text = str(field(note, "text"));
        auto* k = new Karaoke(text, progress_, {.style = Pm::display(19, {.color = Pm::ink, .height = 1.35, .weight = 700}),
                                                .dim = Pm::alpha(Pm::ink, 0.30), .current = Pm::coral}, box);
        k->setObjectName(QStringLiteral("noteKaraoke"));
        karaoke_ = k;
        col->addWidget(k);
        Meaning::Options gloss;
        gloss.text = text;
        gloss.meaning = str(field(note, "meaning"));
        gloss.fontSize = 13;
        gloss.padding = {0, 4, 0, 0};
        col->addWidget(new Meaning(gloss, box));
    }
    QPointer<HomeScreen> self(this);
    auto* card = new PmCard(box, {.onTap = [self, note] {
                                      if (self) pmDetach(self->playNote(note));
                                  }});
    card->setObjectName(QStringLiteral("noteCard"));
    return card;
}

void HomeScreen::rebuild() {
    narrowShown_ = narrow();
    const int hour = now().time().hour();
    static_cast<Hero*>(hero_)->refresh(hour);
    if (cards_) {
        // Later: the old cards may be in the middle of the tap that led here.
        cards_->hide();
        cards_->deleteLater();
    }
    karaoke_.clear();
    auto* cards = new QWidget(content_);
    cards_ = cards;
    auto* col = new QVBoxLayout(cards);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    auto add = [&](int index, QWidget* w) {
        col->addWidget(new HomePop(index, w, !popped_.contains(index), cards));
        popped_.insert(index);
    };
    const auto& home = App::I().home();
    if (home) {
        auto* plan = planCard(*home, hour);
        static_cast<Hero*>(hero_)->setCover(plan);
        add(0, plan);
        const Json& readiness = field(*home, "readiness");
        if (readiness.is_object()) add(1, readinessCard(readiness));
        const Json& note = field(*home, "note");
        if (note.is_object()) add(2, noteCard(note));
        if (narrowShown_) {
            auto* more = new PmLabel(QStringLiteral("More to explore"), Pm::coral);
            more->setObjectName(QStringLiteral("moreToExplore"));
            add(4, more);
            QPointer<HomeScreen> self(this);
            add(5, new LinkGrid({QStringLiteral("settings")}, [self](const PmLink& link) {
                if (!self) return;
                self->hush();
                pmDetach([](QPointer<HomeScreen> s, std::function<QCoro::Task<void>(QWidget*)> open) -> QCoro::Task<void> {
                    try {
                        if (s) co_await open(s);
                    } catch (...) {
                    }
                }(self, link.open));
            }));
        }
    } else if (error_) {
        QPointer<HomeScreen> self(this);
        auto* problem = new PmProblem(*error_, [self] {
            if (self) pmDetach(self->load());
        });
        auto* card = whiteCard(problem);
        card->setObjectName(QStringLiteral("homeError"));
        col->addWidget(card);
    } else {
        auto* holder = new QWidget;
        auto* l = new QVBoxLayout(holder);
        l->addWidget(new PmSpinner(Pm::purple, 26, 3, holder), 0, Qt::AlignCenter);
        auto* card = whiteCard(holder);
        card->setObjectName(QStringLiteral("homeLoading"));
        col->addWidget(card);
    }
    column_->insertWidget(0, cards);
    cards->show();
}
