#include "app/screens/today/home.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/start.h"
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
#include "app/ui/runs_text.h"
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
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <memory>
#include <limits>

using namespace kit;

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

// The session's Today data, fetched again; what went wrong as the learner reads it, or
// nothing. Touches no screen, so the one that asked applies it only while it lives.
QCoro::Task<std::optional<QString>> refreshFailure() {
    std::optional<QString> failure;
    try {
        co_await App::I().refresh();
    } catch (const ApiError& e) {
        failure = e.message;
    } catch (...) {
        failure = kLoadFailed;
    }
    co_return failure;
}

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
    PmShadow::attach(
        text,
        [t, kept](QPainter& p, const QRectF& box) {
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
        },
        kReach + 4);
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
        // The hero picture with its slow zoom: fetched once the first screenful has been
        // painted (showPicture), over the night fill that it fades in from.
        zoom_ = new PmImage(QString(), {.emoji = QStringLiteral("🏘️")}, this);
        zoom_->setObjectName(QStringLiteral("heroPicture"));
        zoom_->hide();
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
        row->addWidget(new GearButton(
                           [h] {
                               if (!h) return;
                               h->hush();
                               pmSpawn(h, Nav::settings(h));
                           },
                           row_),
                       0, Qt::AlignTop);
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

    void showPicture() {
        if (!zoom_->isHidden()) return;
        zoom_->setPath(QStringLiteral("/img/town_hero.jpg"));
        zoom_->show();
        zoom_->lower();
    }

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

bool isDone(const Json& step) {
    const Json& d = field(step, "done");
    return d.is_boolean() && d.get<bool>();
}

// A row's key: the step's id, or its place in a plan without ids.
QString stepKey(const Json& step, int i) {
    const Json& id = field(step, "id");
    return id.is_null() ? QStringLiteral("#%1").arg(i) : str(id);
}

// One step of the plan: tile, two lines and a check mark or "Go". Built once; render()
// sets what a new state of the step changes.
class StepRow : public Pressable {
public:
    explicit StepRow(QWidget* parent = nullptr) : Pressable(parent) {
        setObjectName(QStringLiteral("step"));
        row_ = new QHBoxLayout(this);
        row_->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addStretch(1);
        title_ = new PmText({}, titleStyle(1.0), this);
        title_->setObjectName(QStringLiteral("stepTitle"));
        texts->addWidget(title_);
        sub_ = new PmText({}, subStyle(1.0), this);
        texts->addWidget(sub_);
        texts->addStretch(1);
        row_->addLayout(texts, 1);
        check_ = new PmIcon(PmIcon::Kind::check, Pm::alpha(Pm::green, kDoneOpacity), 22, this);
        check_->setObjectName(QStringLiteral("stepDone"));
        row_->addWidget(check_, 0, Qt::AlignVCenter);
        go_ = new PmChip(QStringLiteral("Go"), {.selected = true}, this);
        go_->setObjectName(QStringLiteral("stepGo"));
        go_->setAttribute(Qt::WA_TransparentForMouseEvents);
        row_->addWidget(go_, 0, Qt::AlignVCenter);
    }

    void render(const Json& step, bool done, bool current, bool first, std::function<void()> onTap) {
        first_ = first;
        row_->setContentsMargins(0, first ? 6 + 12 : 12, 0, 12);
        const QColor tile = done ? Pm::mint : current ? Pm::peach : Pm::lilac;
        // A done step shows at 60 %: each part paints itself at that opacity (the parts do
        // not overlap), so the row needs no effect that would render it again every frame.
        const qreal look = done ? kDoneOpacity : 1.0;
        const Json& e = field(step, "emoji");
        const QString emoji = e.is_null() ? QStringLiteral("✨") : str(e);
        if (!tile_ || emoji != emoji_) {
            // A tile paints its emoji into its kept picture: another emoji is another tile.
            delete tile_;
            tile_ = new PmTile(emoji, tile, {}, this);
            row_->insertWidget(0, tile_);
            emoji_ = emoji;
        }
        tile_->setFill(tile);
        tile_->setOpacity(look);
        if (look != look_) {
            look_ = look;
            title_->setStyle(titleStyle(look));
            sub_->setStyle(subStyle(look));
            setProperty("opacity", look);
            update();
        }
        title_->setText(str(field(step, "title")));
        sub_->setText(str(field(step, "sub")));
        check_->setVisible(done);
        go_->setVisible(!done && current);
        setAccessibleName(str(field(step, "title")));
        setProperty("tileColour", tile);
        setOnTap(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (first_) return;
        QPainter p(this);
        p.setOpacity(look_);
        p.fillRect(QRectF(0, 0, width(), 1), Pm::line);
    }

private:
    static Pm::TextStyle titleStyle(qreal look) { return Pm::text(15, {.color = Pm::alpha(Pm::ink, look), .height = 1.3, .weight = 800}); }
    static Pm::TextStyle subStyle(qreal look) { return Pm::text(12.5, {.color = Pm::alpha(Pm::muted, look)}); }

    QHBoxLayout* row_;
    QPointer<PmTile> tile_;
    QString emoji_;
    PmText* title_;
    PmText* sub_;
    PmIcon* check_;
    PmChip* go_;
    bool first_ = false;
    qreal look_ = 1.0;
};

// The round play button of the voice note; glows coral while playing.
class PlayButton : public QWidget {
public:
    explicit PlayButton(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("notePlay"));
        setFixedSize(40 + 2 * 14, 40 + 2 * 14);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        glow_ = new QVariantAnimation(this);
        glow_->setDuration(250);
        connect(glow_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            if (glow_->state() == QAbstractAnimation::Running) setGlow(v.toReal());
        });
        connect(glow_, &QVariantAnimation::finished, this, [this] { setGlow(glow_->endValue().toReal()); });
    }

    void setPlaying(bool playing) {
        if (playing == playing_) return;
        playing_ = playing;
        // The glow comes and goes over 250 ms, from where it stands.
        glow_->stop();
        glow_->setStartValue(level_);
        glow_->setEndValue(playing ? 1.0 : 0.0);
        glow_->setDuration(qMax(1, int(std::lround(250 * std::abs((playing ? 1.0 : 0.0) - level_)))));
        glow_->start();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF c(14, 14, 40, 40);
        if (level_ > 0) pmPaintShadow(p, c, 20, Pm::alpha(Pm::coral, 0.35 * level_), 14, 7, {0, 0});
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::warmGradient(c));
        p.drawEllipse(c);
        const qreal s = 21;
        PmIcon::paint(p, playing_ ? PmIcon::Kind::speaker : PmIcon::Kind::play, QRectF(c.center() - QPointF(s / 2, s / 2), QSizeF(s, s)), Pm::white);
    }

private:
    void setGlow(qreal v) {
        level_ = v;
        setProperty("glow", v);  // for the suites
        update();
    }

    QVariantAnimation* glow_;
    bool playing_ = false;
    qreal level_ = 0;
};

QWidget* whiteCard(QWidget* child) { return new PmCard(child, {}); }

// The day's plan: its label and count, the rows of its steps keyed by their ids, "Nothing
// planned yet" and "Bravo". A long plan costs what its first screens cost: rows are built
// as they come near.
class PlanView : public QWidget {
public:
    PlanView(QScrollArea* scroll, std::function<void(const Json&)> onOpen) : scroll_(scroll), onOpen_(std::move(onOpen)) {
        col_ = new QVBoxLayout(this);
        col_->setContentsMargins(0, 0, 0, 0);
        col_->setSpacing(0);
        auto* header = new QHBoxLayout;
        label_ = new PmLabel({}, Pm::coral, this);
        label_->setObjectName(QStringLiteral("planLabel"));
        header->addWidget(label_, 1);
        count_ = new PmText({}, Pm::text(12.5, {.color = Pm::green, .weight = 800}), this);
        count_->setObjectName(QStringLiteral("planCount"));
        count_->setWrap(false);
        header->addWidget(count_);
        col_->addLayout(header);
        noneGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        col_->addSpacerItem(noneGap_);
        none_ = new PmText(QStringLiteral("Nothing planned yet. Take a walk through the town and say bonjour."), Pm::text(15, {.color = Pm::muted, .height = 1.5}), this);
        none_->setObjectName(QStringLiteral("planEmpty"));
        col_->addWidget(none_);
        listAt_ = col_->count();
        bravoGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        col_->addSpacerItem(bravoGap_);
        bravo_ = new PmText(QStringLiteral("Bravo ! Everything for today is done. 🎉"), Pm::text(12.5, {.color = Pm::deepGreen, .weight = 800}), this);
        bravo_->setObjectName(QStringLiteral("planBravo"));
        col_->addWidget(bravo_);
        rows_ = std::make_shared<Rows>();
    }

    void render(const Json& home, int hour) {
        const auto steps = asMaps(field(home, "steps"));
        label_->setLabel(HomeScreen::planLabel(hour, HomeScreen::totalMinutes(steps)));
        int done = 0;
        for (const Json& s : steps) done += isDone(s) ? 1 : 0;
        count_->setText(QStringLiteral("%1 of %2 done").arg(done).arg(steps.size()));
        count_->setVisible(!steps.empty());
        none_->setVisible(steps.empty());
        noneGap_->changeSize(0, steps.empty() ? 8 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        const bool bravo = !steps.empty() && done == int(steps.size());
        bravo_->setVisible(bravo);
        bravoGap_->changeSize(0, bravo ? 6 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        col_->invalidate();
        renderRows(steps);
    }

private:
    // What the rows are made from; the list's builder reads it when a row comes near.
    struct Rows {
        std::vector<Json> steps;
        int current = -1;
    };

    void renderRows(const std::vector<Json>& steps) {
        QStringList keys;
        for (size_t i = 0; i < steps.size(); ++i) keys << stepKey(steps[i], int(i));
        rows_->steps = steps;
        rows_->current = HomeScreen::currentStep(steps);
        if (list_) {
            // Rows of steps that stay take their new state (the others will when built),
            // rows of steps that went leave, new steps get theirs as they come near.
            QPointer<PlanView> self(this);
            list_->setKeys(keys, [self](QWidget* row, int i) {
                if (self) self->renderRow(static_cast<StepRow*>(row), i);
            });
            list_->setVisible(!steps.empty());
            list_->realize(rows_->current);
            return;
        }
        if (steps.empty()) return;
        QPointer<PlanView> self(this);
        auto* list = new PmLazyList(
            scroll_, keys,
            [self](int i) -> QWidget* {
                if (!self) return nullptr;
                auto* row = new StepRow;
                self->renderRow(row, i);
                return row;
            },
            {.estimate = 70}, this);
        list->setObjectName(QStringLiteral("planSteps"));
        list->realize(rows_->current);
        col_->insertWidget(listAt_, list);
        list_ = list;
    }

    void renderRow(StepRow* row, int i) const {
        const Json& step = rows_->steps[size_t(i)];
        auto open = onOpen_;
        row->render(step, isDone(step), i == rows_->current, i == 0, [open, step] { open(step); });
    }

    QScrollArea* scroll_;
    std::function<void(const Json&)> onOpen_;
    QVBoxLayout* col_;
    PmLabel* label_;
    PmText* count_;
    QSpacerItem* noneGap_;
    PmText* none_;
    int listAt_ = 0;
    QSpacerItem* bravoGap_;
    PmText* bravo_;
    std::shared_ptr<Rows> rows_;
    QPointer<PmLazyList> list_;
};

// The exam readiness on a night card: goal and date, a line, the percent in a ring.
class ReadinessView : public QWidget {
public:
    ReadinessView() {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* col = new QVBoxLayout;
        col->setSpacing(4);
        col->addWidget(new PmLabel(QStringLiteral("Your exam date"), Pm::amber, this));
        title_ = new PmText({}, Pm::display(22, {.color = Pm::white}), this);
        title_->setObjectName(QStringLiteral("readinessTitle"));
        col->addWidget(title_);
        line_ = new PmText({}, Pm::text(12.5, {.color = Pm::alpha(Pm::white, 0.75)}), this);
        line_->setObjectName(QStringLiteral("readinessLine"));
        col->addWidget(line_);
        row->addLayout(col, 1);
        percent_ = new PmText({}, Pm::text(15, {.color = Pm::white, .weight = 800}));
        percent_->setAlignment(Qt::AlignCenter);
        percent_->setWrap(false);
        ring_ = new PmRing(0, {.size = 62, .colour = Pm::amber, .track = QColor::fromRgba(0x24FFFFFF), .child = percent_}, this);
        row->addWidget(ring_, 0, Qt::AlignVCenter);
    }

    void render(const Json& readiness) {
        const QString date = HomeScreen::niceDate(field(readiness, "predicted_date"));
        const qint64 P = asRounded(field(readiness, "percent"));
        QString T = QStringLiteral("7");
        if (!field(readiness, "target_nclc").is_null()) T = str(field(readiness, "target_nclc"));
        else if (App::I().user() && !field(*App::I().user(), "target_nclc").is_null()) T = str(field(*App::I().user(), "target_nclc"));
        const bool dated = !date.isEmpty();
        if (dated != dated_) {
            dated_ = dated;
            title_->setStyle(Pm::display(dated ? 22 : 18, {.color = Pm::white}));
        }
        title_->setText(dated ? QStringLiteral("NCLC %1 · %2").arg(T, date) : QStringLiteral("Practise a little to get your date"));
        line_->setText((dated ? QStringLiteral("Keep going and it moves closer") : QStringLiteral("Your goal: NCLC ") + T) + QStringLiteral(" · see details →"));
        percent_->setText(QStringLiteral("%1%").arg(P));
        // The ring centres its child when it is sized, once: a new percent is centred here.
        const QSize s = percent_->sizeHint().boundedTo(ring_->size());
        percent_->setGeometry(QRect(QPoint((ring_->width() - s.width()) / 2, (ring_->height() - s.height()) / 2), s));
        ring_->setValue(P / 100.0);
    }

private:
    PmText* title_;
    PmText* line_;
    PmText* percent_;
    PmRing* ring_;
    bool dated_ = true;
};

// The neighbour's voice note: who sent it and, while it plays and until it ends, its words
// lit as they are spoken with their meaning below; at rest an invitation to listen.
class NoteView : public QWidget {
public:
    NoteView() {
        col_ = new QVBoxLayout(this);
        col_->setContentsMargins(0, 0, 0, 0);
        col_->setSpacing(10);
        top_ = new QHBoxLayout;
        top_->setSpacing(12);
        auto* who = new QVBoxLayout;
        who->setSpacing(2);
        who->addWidget(new PmLabel(QStringLiteral("Voice note"), Pm::coral, this));
        // Who sent it and what that person is, in one paragraph that wraps: a long role
        // goes on to the next lines instead of being cut.
        who_ = new RunsText(Pm::text(15), Qt::AlignLeft, this);
        who_->setObjectName(QStringLiteral("noteWho"));
        who->addWidget(who_);
        top_->addLayout(who, 1);
        play_ = new PlayButton(this);
        top_->addWidget(play_, 0, Qt::AlignVCenter);
        col_->addLayout(top_);
        invite_ = new PmText({}, Pm::text(12.5, {.color = Pm::muted}), this);
        invite_->setObjectName(QStringLiteral("noteInvite"));
        col_->addWidget(invite_);
    }

    Karaoke* karaoke() const { return karaoke_; }

    void render(const Json& note, bool playing, double progress) {
        const QString emoji = field(note, "emoji").is_null() ? QStringLiteral("💬") : str(field(note, "emoji"));
        if (!tile_ || emoji != emoji_) {
            // A tile paints its emoji into its kept picture: another emoji is another tile.
            delete tile_;
            tile_ = new PmTile(emoji, Pm::butter, {}, this);
            top_->insertWidget(0, tile_, 0, Qt::AlignVCenter);
            emoji_ = emoji;
        }
        const bool hasFrom = !field(note, "from").is_null();
        // The separator shows even without a role.
        who_->setRuns({{str(field(note, "from")) + QStringLiteral(" · "), Pm::ink, false, 800}, {str(field(note, "role")), Pm::muted, false, 600}});
        who_->setAccessibleName(who_->plainText());
        play_->setPlaying(playing);
        const bool resting = !playing && progress >= 1;
        invite_->setText(QStringLiteral("Tap to listen. Can you catch what %1 says?").arg(hasFrom ? str(field(note, "from")) : QStringLiteral("your neighbour")));
        invite_->setVisible(resting);
        if (resting && !karaoke_) return;
        const QString text = str(field(note, "text"));
        if (!karaoke_) {
            karaoke_ = new Karaoke(
                text, progress, {.style = Pm::display(19, {.color = Pm::ink, .height = 1.35, .weight = 700}), .dim = Pm::alpha(Pm::ink, 0.30), .current = Pm::coral}, this);
            karaoke_->setObjectName(QStringLiteral("noteKaraoke"));
            col_->addWidget(karaoke_);
            Meaning::Options gloss;
            gloss.text = text;
            gloss.meaning = str(field(note, "meaning"));
            gloss.fontSize = 13;
            gloss.padding = {0, 4, 0, 0};
            meaning_ = new Meaning(gloss, this);
            col_->addWidget(meaning_);
        }
        karaoke_->setText(text);
        karaoke_->setProgress(progress);
        meaning_->setText(text);
        meaning_->setMeaning(str(field(note, "meaning")));
        karaoke_->setVisible(!resting);
        meaning_->setVisible(!resting);
    }

private:
    QVBoxLayout* col_;
    QHBoxLayout* top_;
    QPointer<PmTile> tile_;
    QString emoji_;
    RunsText* who_;
    PlayButton* play_;
    PmText* invite_;
    Karaoke* karaoke_ = nullptr;
    Meaning* meaning_ = nullptr;
};

}  // namespace

// The cards that render() keeps and sets, by their types.
struct HomeScreen::View {
    Hero* hero = nullptr;
    QPointer<PlanView> plan;
    QPointer<ReadinessView> readiness;
    QPointer<NoteView> note;
    QPointer<PmCard> noteCard;
};

// ---- pure rules ----------------------------------------------------------------------

QString HomeScreen::greeting(int hour, const QString& name) {
    const QString hello = evening(hour) ? QStringLiteral("Bonsoir") : QStringLiteral("Bonjour");
    if (!name.isEmpty() && name != QLatin1String("Learner")) return hello + QStringLiteral(", ") + name;
    return hello + QStringLiteral(" !");
}

QString HomeScreen::dayLine(int hour) { return evening(hour) ? QStringLiteral("🌙 A quiet evening in Parlemontier") : QStringLiteral("🍁 A fresh day in Parlemontier"); }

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

HomeScreen::HomeScreen(QWidget* parent) : QWidget(parent), view_(std::make_unique<View>()) {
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
    view_->hero = new Hero(this, content_);
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(16, kHeroHeight - kOverlap, 16, kEnd);
    column_->setSpacing(14);
    cards_ = new QWidget(content_);
    cardsColumn_ = new QVBoxLayout(cards_);
    cardsColumn_->setContentsMargins(0, 0, 0, 0);
    cardsColumn_->setSpacing(14);
    column_->addWidget(cards_);
    column_->addStretch(1);
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false);
    // The hero spans the page's width, which is known only once the page is laid out.
    content_->installEventFilter(this);
    outer->addWidget(scroll_);
    connect(&App::I(), &App::changed, this, [this](App::Changes what) { render(what); });
    render(App::Change::All);
    load();
}

HomeScreen::~HomeScreen() {
    // A playback still running no longer touches this screen; the voice is left alone.
    ++token_;
}

bool HomeScreen::narrow() const { return window()->width() < 1150; }

bool HomeScreen::event(QEvent* e) {
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange) {
        if (narrow() != narrowShown_) render(App::Change::None);
    }
    return QWidget::event(e);
}

bool HomeScreen::eventFilter(QObject* watched, QEvent* e) {
    if (watched == content_ && e->type() == QEvent::Resize) view_->hero->setGeometry(0, 0, content_->width(), kHeroHeight);
    // The first paint of the plan, or of the failure that kept it: the rest is built after
    // it has reached the screen.
    if (!paintSeen_ && e->type() == QEvent::Paint && (watched->objectName() == QLatin1String("planCard") || watched->objectName() == QLatin1String("homeError"))) {
        watched->removeEventFilter(this);
        paintSeen_ = true;
        QPointer<HomeScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->buildRest();
        });
    }
    return QWidget::eventFilter(watched, e);
}

void HomeScreen::buildRest() {
    if (whole_) return;
    whole_ = true;
    view_->hero->showPicture();
    render(App::Change::None);
    emit painted();
}

void HomeScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    view_->hero->setGeometry(0, 0, content_->width(), kHeroHeight);
    if (narrow() != narrowShown_) render(App::Change::None);
}

void HomeScreen::load() {
    if (error_) {
        error_.reset();
        render(App::Change::None);
    }
    pmStart<std::optional<QString>>(this, refreshFailure(), [this](std::optional<QString> failure) {
        if (!failure) return;
        error_ = failure;
        render(App::Change::None);
    });
}

void HomeScreen::hush() {
    ++token_;
    pmDetach(Voice::I().stop());
    if (playing_ || progress_ < 1) {
        playing_ = false;
        progress_ = 1;
        renderNote();
    }
}

QCoro::Task<void> HomeScreen::playNote(Json note) {
    if (playing_) co_return;
    QPointer<HomeScreen> self(this);
    const int mine = ++token_;
    playing_ = true;
    progress_ = 0;
    renderNote();
    Voice::SpeakOptions options;
    options.audioPath = field(note, "audio").is_null() ? QString() : str(field(note, "audio"));
    options.onProgress = [self, mine](double v) {
        if (!self || self->token_ != mine) return;
        self->progress_ = v;
        if (auto* k = self->view_->note ? self->view_->note->karaoke() : nullptr) k->setProgress(v);
    };
    co_await Voice::I().speak(str(field(note, "text")), options);
    if (!self || token_ != mine) co_return;
    playing_ = false;
    progress_ = 1;
    renderNote();
}

QCoro::Task<void> HomeScreen::open(Json step) {
    const QString ref = str(field(step, "ref"));
    const QString kind = str(field(step, "kind"));
    hush();
    // Only the context is read from this screen, before the wait; a failure goes to the starter.
    if (kind == QLatin1String("review")) co_await Nav::review(this);
    else if (kind == QLatin1String("basics")) co_await Nav::basic(this, ref);
    else if (kind == QLatin1String("lesson")) co_await Nav::lesson(this, ref);
    else if (kind == QLatin1String("scene")) co_await Nav::scene(this, ref, 1);
    else if (kind == QLatin1String("game")) co_await Nav::game(this, ref);
}

void HomeScreen::place(Slot slot, QWidget* w) {
    int at = 0;
    for (int i = 0; i < int(slot); ++i) at += slots_[size_t(i)] ? 1 : 0;
    slots_[size_t(slot)] = w;
    cardsColumn_->insertWidget(at, w);
}

QWidget* HomeScreen::pop(Slot slot, int index, QWidget* card) {
    // A card plays its entrance the first time it is shown, never again.
    auto* pop = new HomePop(index, card, !popped_.contains(index), cards_);
    popped_.insert(index);
    place(slot, pop);
    if (slot == Slot::Plan) card->installEventFilter(this);
    return pop;
}

void HomeScreen::renderNote() {
    const auto& home = App::I().home();
    if (!home || !view_->note) return;
    const Json& note = field(*home, "note");
    if (note.is_object()) view_->note->render(note, playing_, progress_);
}

void HomeScreen::render(App::Changes what) {
    narrowShown_ = narrow();
    const int hour = now().time().hour();
    view_->hero->refresh(hour);
    const auto& home = App::I().home();
    renderWaiting(home.has_value());
    if (!home) {
        for (Slot s : {Slot::Plan, Slot::Readiness, Slot::Note, Slot::More, Slot::Links})
            if (QWidget* w = slots_[size_t(s)]) w->hide();
        return;
    }
    const bool fresh = !slots_[size_t(Slot::Plan)];
    renderPlan(*home, hour);
    // The readiness and the note change with the Today data (the goal with the settings); a
    // new streak or name alone is the hero's.
    if (fresh || what.testAnyFlags(App::Change::Plan | App::Change::Settings | App::Change::User)) {
        renderReadiness(*home);
        renderNoteCard(*home);
    }
    renderLinks();
}

void HomeScreen::renderWaiting(bool hasData) {
    // Without Today data: the spinner, or the error once a load failed.
    if (!hasData && !error_ && !slots_[size_t(Slot::Loading)]) {
        auto* holder = new QWidget;
        auto* l = new QVBoxLayout(holder);
        l->addWidget(new PmSpinner(Pm::purple, 26, 3, holder), 0, Qt::AlignCenter);
        auto* card = whiteCard(holder);
        card->setObjectName(QStringLiteral("homeLoading"));
        place(Slot::Loading, card);
    }
    if (QWidget* loading = slots_[size_t(Slot::Loading)]) loading->setVisible(!hasData && !error_);
    if (!hasData && error_ && (!problem_ || problem_->message() != *error_)) {
        // Another failure, another message: the panel is made for it.
        if (QWidget* old = slots_[size_t(Slot::Error)]) {
            old->hide();
            old->deleteLater();
            slots_[size_t(Slot::Error)] = nullptr;
        }
        QPointer<HomeScreen> self(this);
        auto* problem = new PmProblem(*error_, [self] {
            if (self) self->load();
        });
        problem_ = problem;
        auto* card = whiteCard(problem);
        card->setObjectName(QStringLiteral("homeError"));
        if (!paintSeen_) card->installEventFilter(this);
        place(Slot::Error, card);
    }
    if (QWidget* failed = slots_[size_t(Slot::Error)]) failed->setVisible(!hasData && error_);
}

void HomeScreen::renderPlan(const Json& home, int hour) {
    if (!slots_[size_t(Slot::Plan)]) {
        QPointer<HomeScreen> self(this);
        auto* plan = new PlanView(scroll_, [self](const Json& step) {
            if (self) pmSpawn(self, self->open(step));
        });
        view_->plan = plan;
        auto* card = new PmCard(plan, {});
        card->setObjectName(QStringLiteral("planCard"));
        view_->hero->setCover(card);
        pop(Slot::Plan, 0, card);
    }
    slots_[size_t(Slot::Plan)]->show();
    // The plan's label reads the hour; its rows are the same widgets as long as their steps stay.
    view_->plan->render(home, hour);
}

void HomeScreen::renderReadiness(const Json& home) {
    const Json& readiness = field(home, "readiness");
    if (readiness.is_object() && !view_->readiness) {
        auto* view = new ReadinessView;
        view_->readiness = view;
        // Unlike the other taps here, this leaves a playing voice note alone.
        QPointer<HomeScreen> self(this);
        auto* card = new PmCard(view, {.colour = Pm::night, .onTap = [self] {
                                           if (self) Nav::tab(self);
                                       }});
        card->setObjectName(QStringLiteral("readinessCard"));
        pop(Slot::Readiness, 1, card);
    }
    if (readiness.is_object()) view_->readiness->render(readiness);
    if (QWidget* w = slots_[size_t(Slot::Readiness)]) w->setVisible(readiness.is_object());
}

void HomeScreen::renderNoteCard(const Json& home) {
    const Json& note = field(home, "note");
    if (note.is_object() && !view_->note) {
        auto* view = new NoteView;
        view_->note = view;
        auto* card = new PmCard(view, {});
        view_->noteCard = card;
        card->setObjectName(QStringLiteral("noteCard"));
        pop(Slot::Note, 2, card);
    }
    if (note.is_object()) {
        renderNote();
        QPointer<HomeScreen> self(this);
        view_->noteCard->setOnTap([self, note] {
            if (self) pmSpawn(self, self->playNote(note));
        });
    }
    if (QWidget* w = slots_[size_t(Slot::Note)]) w->setVisible(note.is_object());
}

void HomeScreen::renderLinks() {
    // The link grid lies below the first screenful: built once that has been painted.
    if (whole_ && narrowShown_ && !slots_[size_t(Slot::More)]) {
        QPointer<HomeScreen> self(this);
        auto* more = new PmLabel(QStringLiteral("More to explore"), Pm::coral);
        more->setObjectName(QStringLiteral("moreToExplore"));
        pop(Slot::More, 4, more);
        pop(Slot::Links, 5, new LinkGrid({QStringLiteral("settings")}, [self](const PmLink& link) {
                if (!self) return;
                self->hush();
                pmSpawn(self, link.open(self));
            }));
    }
    for (Slot s : {Slot::More, Slot::Links})
        if (QWidget* w = slots_[size_t(s)]) w->setVisible(narrowShown_);
}
