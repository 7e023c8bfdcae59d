/*
 * Runs the first-run onboarding: a welcome page, then a frame of five steps (name and language,
 * tutor, goal, level check, speed) that fades in over it. The learner's answers live in the
 * screen's members, seeded from the current user and turned into the saved record by profile().
 * render() is the one redraw path: each change, and each changed signal from TutorVoices and
 * LevelCheck, calls it. It rebuilds the step body only when the content key changes, and otherwise
 * calls refreshBody_ to update the widgets in place; updateBottom() then sets the Next button.
 * go() moves between steps and carries the keyboard focus along, and finish() saves the record
 * through App.
 */
#include "app/screens/first_run/onboarding.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/first_run/level_check.h"
#include "app/screens/first_run/parts.h"
#include "app/screens/first_run/sign_in.h"
#include "app/session/dates.h"
#include "app/session/state.h"
#include "app/speech/voice.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/avatar.h"
#include "app/ui/kit/blur.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/choices.h"
#include "app/ui/kit/date_picker.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/field.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/image.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/leaves.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/seg.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/tile.h"
#include "app/ui/kit/toast.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/motion.h"
#include "app/ui/navigator.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"
#include "app/ui/tutor_sources.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace kit;

namespace {

// The first run's segmented choices: the white cell slides, the labels are bold.
const PmSegOptions kSegLook{.namePrefix = QStringLiteral("seg-"), .slide = true, .labelWeight = 800};

// Shown by openSignIn() when the account the sheet returns is not yet onboarded.
const QString kWelcomeBack = QStringLiteral("Welcome back! Let us finish setting up.");

// ---- Pieces of this screen

// The tutor's portrait at the top of the card: darkening towards the bottom, name and
// origin over it. The card's rounded top corners are painted over it in the page colour.
class Portrait : public QWidget {
public:
    // The picture is placed again once it has loaded, because only then is its natural size known
    // to placement(). Before that the empty size makes it fill the box.
    Portrait(const Json& tutor, qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {
        setFixedHeight(230);
        picture_ = new PmImage(str(tutors::imageOf(tutor)), {.emoji = QStringLiteral("🧑‍🏫"), .alignment = Qt::AlignTop | Qt::AlignHCenter}, this);
        picture_->setObjectName(QStringLiteral("tutorPicture"));
        connect(picture_, &PmImage::loaded, this, [this] { place(); });
        // Created after the picture, so as a later sibling it is stacked above it. It is
        // transparent to the mouse and carries the name and origin.
        auto* shade = new Shade(this);
        shade->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QVBoxLayout(shade);
        layout->setContentsMargins(18, 0, 18, 16);
        layout->setSpacing(2);
        // The stretch pushes the name and origin to the bottom, where the gradient is darkest.
        layout->addStretch(1);
        auto* name = new PmText(tutors::nameOf(tutor), Pm::display(28, {.color = Pm::white}), shade);
        name->setObjectName(QStringLiteral("tutorName"));
        layout->addWidget(name);
        auto* from = new PmText(QStringLiteral("📍 ") + tutors::fromOf(tutor), Pm::text(13.5, {.color = Pm::alpha(Pm::white, 0.9), .weight = 700}), shade);
        layout->addWidget(from);
        shade_ = shade;
    }

    // Where the picture lies over the box: covering it, a little above the centre (of what
    // does not fit, a share kAbove lies above the box and the rest below), so that the
    // face of a portrait taller than the box shows, whatever the card's width.
    static QRect placement(QSize image, QSize box) {
        // With no picture size yet, or a zero-sized box, the picture simply takes the box.
        if (image.isEmpty() || box.isEmpty()) return QRect(QPoint(0, 0), box);
        // Cover scaling: the larger ratio makes the scaled picture fill both sides of the box.
        // Example: a 400×600 picture in a 360×230 box scales by max(0.9, 0.383) = 0.9, giving 540
        // px of height, 310 px over; the lift is round(310 × 0.4) = 124, so the rect is (0, −124,
        // 360, 354).
        const qreal scale = qMax(qreal(box.width()) / image.width(), qreal(box.height()) / image.height());
        const qreal over = image.height() * scale - box.height();
        // Only a picture taller than the box, once scaled, is lifted. One that overflows sideways
        // keeps its top at the top of the box.
        const int lift = over > 0 ? int(std::lround(over * kAbove)) : 0;
        return QRect(0, -lift, box.width(), box.height() + lift);
    }

protected:
    // A new card width changes the scale, so the lift is worked out again on every resize.
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    class Shade : public QWidget {
    public:
        Shade(Portrait* parent) : QWidget(parent), portrait_(parent) {}

    protected:
        // The gradient runs from fully clear at 35% of the height to 82% night at the bottom,
        // under the name. The corner patches are then painted over it in the page colour.
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient g(0, height() * 0.35, 0, height());
            g.setColorAt(0, Pm::alpha(Pm::night, 0));
            g.setColorAt(1, Pm::alpha(Pm::night, 0.82));
            p.fillRect(rect(), g);
            const qreal r = portrait_->radius_;
            QPainterPath inside;
            // The rounded rect reaches 2r below the widget, so only its top corners are rounded
            // within the widget. Subtracting it from the top band of height r leaves just the two
            // top corner patches.
            inside.addRoundedRect(QRectF(0, 0, width(), height() + 2 * r), r, r);
            QPainterPath corners;
            corners.addRect(QRectF(0, 0, width(), r));
            p.fillPath(corners.subtracted(inside), Pm::cream);
        }

    private:
        Portrait* portrait_;
    };
    // The picture, drawn from its top in a box as wide as this one, is moved up so that
    // the part of it that shows is the one placement() says.
    void place() {
        // hasPicture() is false until the load ends; the empty size then makes placement() return
        // the plain box.
        picture_->setGeometry(placement(picture_->hasPicture() ? picture_->picture().size() : QSize(), size()));
        shade_->setGeometry(rect());
    }

    // Of the part of the scaled picture that does not fit, 40% lies above the box and 60% below.
    static constexpr qreal kAbove = 0.4;
    // The card's corner radius, read by Shade to paint the rounded top corners.
    qreal radius_;
    PmImage* picture_;
    QWidget* shade_;
};

// The 34 px circle at the end of the selected speed row.
class SpeedBadge : public QWidget {
public:
    // The 34 px circle sits at (5, 5) inside 44 px, which leaves a 5 px margin for the glow while
    // playing. The 16 px spinner at (14, 14) is centred on the circle's centre at 22.
    explicit SpeedBadge(QWidget* parent) : QWidget(parent) {
        setFixedSize(44, 44);
        spinner_ = new PmSpinner(Pm::white, 16, 2, this);
        spinner_->setGeometry(14, 14, 16, 16);
        spinner_->hide();
        setObjectName(QStringLiteral("speedBadge"));
    }
    // Loading shows the spinner and draws no icon; Playing draws the speaker with a glow; Idle
    // draws the play icon.
    void setState(TutorVoices::VoiceState s) {
        state_ = s;
        spinner_->setVisible(s == TutorVoices::VoiceState::Loading);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(5, 5, 34, 34);
        if (state_ == TutorVoices::VoiceState::Playing) pmPaintShadow(p, circle, 17, Pm::alpha(Pm::coral, 0.55), 10, 0, {0, 0});
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::purple);
        p.drawEllipse(circle);
        if (state_ == TutorVoices::VoiceState::Playing) PmIcon::paint(p, PmIcon::Kind::speaker, circle.adjusted(9, 9, -9, -9), Pm::white);
        else if (state_ == TutorVoices::VoiceState::Idle) PmIcon::paint(p, PmIcon::Kind::play, circle.adjusted(10, 10, -10, -10), Pm::white);
    }

private:
    TutorVoices::VoiceState state_ = TutorVoices::VoiceState::Idle;
    PmSpinner* spinner_;
};

// A row of chips that wraps onto further lines when the page is narrow.
class ChipRow : public QWidget {
public:
    // Chips are children placed by hand in place(), not by a layout, so the row wraps them itself.
    ChipRow(const QStringList& texts, QWidget* parent) : QWidget(parent) {
        for (const QString& t : texts) chips_.push_back(new PmChip(t, {.onDark = true}, this));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Lets the enclosing layout ask for the height that the wrapped lines need at a given width.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return place(w, false); }
    QSize sizeHint() const override { return {340, heightForWidth(340)}; }
    QSize minimumSizeHint() const override { return {120, heightForWidth(120)}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    // Lays chips left to right with an 8 px gap. With apply false it only measures. A chip moves
    // to a new line when it would pass w, unless it is the first on its line, so a chip wider than
    // w still gets a line of its own, clipped to w. Example: w = 200 with chips 120 and 90 wide:
    // the second would end at 128 + 90 = 218, so it starts the next line at y = 120's height + 8.
    int place(int w, bool apply) const {
        constexpr int gap = 8;
        int x = 0, y = 0, line = 0;
        for (PmChip* c : chips_) {
            const QSize s = c->sizeHint();
            if (x > 0 && x + s.width() > w) {
                x = 0;
                y += line + gap;
                line = 0;
            }
            if (apply) c->setGeometry(x, y, std::min(s.width(), w), s.height());
            x += s.width() + gap;
            line = std::max(line, s.height());
        }
        // The bottom of the last line is the total height; with no chips it is 0.
        return y + line;
    }
    QList<PmChip*> chips_;
};

// The welcome page's layers: the town picture zooming, the leaves, the shade, the column.
class WelcomePage : public QWidget {
public:
    // Four stacked layers fill the page: the picture, the leaves, the shade, and on top a scroll
    // area holding the column of texts and buttons.
    WelcomePage(std::function<void()> onStart, std::function<void()> onSignIn, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("welcome"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Pm::night);
        setPalette(pal);
        hero_ = new PmImage(QStringLiteral("/img/town_hero.jpg"), {.emoji = QStringLiteral("🏘️")}, this);
        hero_->setObjectName(QStringLiteral("townHero"));
        pmSlowZoom(hero_);
        leaves_ = new PmLeaves(10, this);
        shade_ = new Shade(this);
        shade_->setAttribute(Qt::WA_TransparentForMouseEvents);

        scroll_ = new QScrollArea(this);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll area, its viewport and the column paint nothing, so the layers below show
        // through.
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setAutoFillBackground(false);
        scroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
        auto* column = new QWidget;
        column->setAutoFillBackground(false);
        column->setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(26, 26, 26, 30);
        layout->setSpacing(14);
        auto* chip = new PmChip(QStringLiteral("🍁 Bienvenue"), {.onDark = true}, column);
        layout->addWidget(chip, 0, Qt::AlignLeft);
        // The stretch keeps the chip at the top and pushes the title and everything after it to
        // the bottom when the page is taller than the column.
        layout->addStretch(1);
        auto* title = new PmText(QStringLiteral("Parlemontier"), Pm::display(46, {.color = Pm::white}), column);
        title->setObjectName(QStringLiteral("welcomeTitle"));
        layout->addWidget(title);
        auto* text = new PmText(QStringLiteral("A little French town where you learn by talking. Your tutor walks "
                                               "with you, all the way to your TEF or TCF Canada exam."),
                                Pm::text(15.5, {.color = Pm::alpha(Pm::white, 0.86)}), column);
        // Matches ChipRow's preferred width of 340.
        text->setMaximumWidth(340);
        layout->addWidget(text);
        auto* chips = new ChipRow({QStringLiteral("🗣️ Real conversations"), QStringLiteral("🎯 NCLC goal"), QStringLiteral("हिंदी · ਪੰਜਾਬੀ")}, column);
        layout->addWidget(chips);
        auto* start = new PmButton(QStringLiteral("Commencer →"), std::move(onStart), {.warm = true}, column);
        start->setObjectName(QStringLiteral("commencer"));
        layout->addWidget(start);
        auto* link = new onb::TextLink(QStringLiteral("I already have an account"), true, column);
        link->setObjectName(QStringLiteral("haveAccount"));
        link->setOnTap(std::move(onSignIn));
        layout->addWidget(link, 0, Qt::AlignHCenter);
        Toast::keepClear(start);
        Toast::keepClear(link);
        scroll_->setWidget(column);
        // setWidget turned it on: an autofilled widget counts as opaque, and this one paints
        // no background (it is translucent), so the picture, the leaves and the shade under
        // it would not be repainted where it lies, and its texts would smear over stale
        // pixels wherever it repaints alone.
        column->setAutoFillBackground(false);
        // Each widget rises with a stagger number; the chip and the title share 0.
        onb::pop(chip, 0);
        onb::pop(title, 0);
        onb::pop(text, 1);
        onb::pop(chips, 2);
        onb::pop(start, 3);
        onb::pop(link, 4);
    }

protected:
    // All layers cover the whole page. Raising them in this order restores the stack (picture,
    // leaves, shade, column), so the column stays on top to take taps.
    void resizeEvent(QResizeEvent*) override {
        hero_->setGeometry(rect());
        leaves_->setGeometry(rect());
        shade_->setGeometry(rect());
        scroll_->setGeometry(rect());
        leaves_->raise();
        shade_->raise();
        scroll_->raise();
    }

private:
    class Shade : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            QLinearGradient g(0, 0, 0, height());
            g.setColorAt(0, Pm::alpha(Pm::night, 0.25));
            g.setColorAt(0.45, Pm::alpha(Pm::night, 0.35));
            // Darkest at the bottom, where the title, text and buttons sit over the picture.
            g.setColorAt(1, Pm::alpha(Pm::night, 0.94));
            p.fillRect(rect(), g);
        }
    };
    PmImage* hero_;
    PmLeaves* leaves_;
    QWidget* shade_;
    QScrollArea* scroll_;
};

// The first control under root that Tab stops at (a field, or a pressable that takes
// taps), or null.
QWidget* firstStop(QWidget* root) {
    // Walks the focus chain from root. The loop ends at the first widget outside root, or back at
    // root once the chain has come round.
    if (!root) return nullptr;
    for (QWidget* w = root->nextInFocusChain(); w && w != root && root->isAncestorOf(w); w = w->nextInFocusChain()) {
        // Skips what Tab would pass over: no tab focus, disabled, hidden within root, or a scroll
        // area, which takes focus only to scroll.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(root) || qobject_cast<QScrollArea*>(w)) continue;
        // A Pressable counts only when it has a tap that is enabled.
        if (auto* p = qobject_cast<Pressable*>(w); p && !(p->hasTap() && p->tapEnabled())) continue;
        return w;
    }
    return nullptr;
}

// A card with a small label on top, for the grouped settings of steps 1 and 3.
PmCard* labelledCard(const QString& label, const QList<QWidget*>& children) {
    auto* card = new PmCard;
    card->column()->setSpacing(10);
    // An empty label gives a card without a heading.
    if (!label.isEmpty()) card->column()->addWidget(new PmLabel(label, Pm::coral, card));
    for (QWidget* c : children) card->column()->addWidget(c);
    return card;
}

}  // namespace

// ---------------------------------------------------------------------------------------

OnboardingScreen::OnboardingScreen(QWidget* parent) : QWidget(parent), voices_(new TutorVoices(pmTutorSources(), this)), check_(new LevelCheck(this)) {
    setObjectName(QStringLiteral("onboarding"));
    setProperty("pmPage", true);
    // With no signed-in user, an empty object makes every field fall back to its default.
    seedFrom(App::I().user().value_or(Json::object()));

    // Both helpers only signal that something changed; render() reads their state back. Their
    // toasts are shown as errors.
    connect(voices_, &TutorVoices::changed, this, &OnboardingScreen::render);
    connect(voices_, &TutorVoices::toast, this, [this](const QString& t) { toast(t, true); });
    connect(check_, &LevelCheck::changed, this, &OnboardingScreen::render);
    connect(check_, &LevelCheck::toast, this, [this](const QString& t) { toast(t, true); });

    // The welcome page is shown first with the frame hidden; render() crossfades between them once
    // the step moves past 0.
    welcome_ = buildWelcome();
    frame_ = buildFrame();
    frame_->hide();
    welcome_->show();

    // The tutor list loads in the background, owned by voices_; its arrival comes back through
    // changed and so through render().
    pmSpawn(voices_, voices_->loadTutors());
    render();
}

// The two closures hold raw pointers to child widgets. render() calls them only when they are set,
// so emptying them first keeps them from being called while those children are destroyed.
OnboardingScreen::~OnboardingScreen() {
    refreshBody_ = nullptr;
    refreshBar_ = nullptr;
}

void OnboardingScreen::seedFrom(const Json& user) {
    const QString name = str(field(user, "name"));
    // "Learner" is the name profile() saves when none was typed, so reading it back gives an empty
    // name and step 1 asks again.
    name_ = name == QLatin1String("Learner") ? QString() : name;
    job_ = str(field(user, "job"));
    lang_ = str(field(user, "lang"), QStringLiteral("en"));
    tutor_ = str(field(user, "tutor"), QStringLiteral("elise"));
    exam_ = str(field(user, "exam"), QStringLiteral("tef"));
    const Json& target = field(user, "target_nclc");
    // A missing or non-numeric target gives 7, and so does any number outside int's range (1e12,
    // say), so target_ never holds a truncated value.
    const qint64 t = target.is_number() ? asWhole(target, 7) : 7;
    target_ = t >= std::numeric_limits<int>::min() && t <= std::numeric_limits<int>::max() ? int(t) : 7;
}

// Month and day are padded to two digits (month 3 gives "03"); the year is written as is.
QString OnboardingScreen::iso(const QDate& date) {
    const auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    return QString::number(date.year()) + QLatin1Char('-') + two(date.month()) + QLatin1Char('-') + two(date.day());
}

// The day is not padded here, and the month is written by name.
QString OnboardingScreen::shownDate(const QDate& date) {
    return QString::number(date.day()) + QLatin1Char(' ') + monthName(date.month()) + QLatin1Char(' ') + QString::number(date.year());
}

std::optional<Json> OnboardingScreen::shownTutor() const { return voices_->who(tutor_); }

Json OnboardingScreen::profile() const {
    Json p = Json::object();
    const QString name = name_.trimmed();
    // An empty or blank name is saved as "Learner", which seedFrom() reads back as empty.
    p["name"] = ss(name.isEmpty() ? QStringLiteral("Learner") : name);
    p["lang"] = ss(lang_);
    // Only a tutor the learner saw is saved: an id the list does not hold gives the one shown.
    QString tutor = tutor_;
    if (const auto shown = shownTutor()) tutor = tutors::idOf(*shown);
    p["tutor"] = ss(tutor);
    p["exam"] = ss(exam_);
    p["target_nclc"] = target_;
    // With no date chosen, the key is saved as JSON null rather than left out, so a date saved
    // earlier is cleared.
    p["target_date"] = date_ ? Json(ss(iso(*date_))) : Json(nullptr);
    p["job"] = ss(job_.trimmed());
    p["speed"] = speed_;
    // "A0" unless the level check set another starting level.
    p["start_level"] = ss(check_->startLevel());
    p["onboarded"] = true;
    return p;
}

QString OnboardingScreen::contentKey() const {
    // Step 4 adds the check's phase, so each phase gets a freshly built body.
    if (step_ == 4) return QStringLiteral("4") + check_->phaseKey();
    return QString::number(step_);
}

void OnboardingScreen::toast(const QString& text, bool error) { pmToast(this, text, error); }

void OnboardingScreen::go(int step) {
    // The keyboard goes on with the flow: a control of the steps frame that stays (its Next
    // and back) keeps it; one of the part that goes (the welcome page, the step's body)
    // hands it to the first control of what comes. It leaves the old part first, or hiding
    // that part would pass it on along the chain (a ring and a scroll where nothing goes on).
    QWidget* had = QApplication::focusWidget();
    // Focus outside this screen is left alone, and no focus is handed on after the step changes.
    if (had && !isAncestorOf(had)) had = nullptr;
    // The ring goes on where the keyboard made the last move, not where one was left.
    const Qt::FocusReason why = had ? pmHandReason() : Qt::OtherFocusReason;
    // inBody is true when focus is in the current step's body, which render() is about to replace.
    const bool inBody = had && scroll_->widget() && scroll_->widget()->isAncestorOf(had);
    // The QPointer empties if the widget is deleted. A Next button that updateBottom() replaces is
    // hidden at once, so the isVisible() check below passes focus to the first control instead.
    const QPointer<QWidget> stays = step > 0 && had && frame_->isAncestorOf(had) && !inBody ? had : nullptr;
    if (had) had->clearFocus();
    // Blocks quiet()'s changed signal so it does not redraw the old step; render() follows
    // explicitly.
    const QSignalBlocker quietly(voices_);
    voices_->quiet();
    step_ = step;
    render();
    // Only when this screen had the keyboard does it get handed on.
    if (!had) return;
    // Otherwise the keyboard goes to the first Tab stop of the new body, or of the welcome page
    // when the step is 0.
    if (stays && stays->isVisible()) stays->setFocus(why);
    else if (QWidget* to = firstStop(step_ > 0 ? scroll_->widget() : welcome_)) to->setFocus(why);
}

void OnboardingScreen::back() {
    // While the profile is being saved, back does nothing, so the learner stays on the step whose
    // button is busy.
    if (finishing_) return;
    // Inside the check, back first returns to its choice; only from the choice does it leave step
    // 4.
    if (step_ == 4 && check_->phase() != LevelCheck::Phase::Choose) {
        check_->back();
        return;
    }
    // Never below 0: back from step 1 returns to the welcome page.
    go(std::max(step_ - 1, 0));
}

void OnboardingScreen::resizeEvent(QResizeEvent*) {
    welcome_->setGeometry(rect());
    frame_->setGeometry(rect());
}

// Crossfades from one page to the other over one reusable 380 ms clock; the incoming page is shown
// and raised at opacity 0 first.
void OnboardingScreen::showPage(bool steps) {
    showingSteps_ = steps;
    QWidget* in = steps ? frame_ : welcome_;
    QWidget* out = steps ? welcome_ : frame_;
    in->setGeometry(rect());
    in->show();
    in->raise();
    auto* inFx = PmEffect::of(in);
    auto* outFx = PmEffect::of(out);
    inFx->setOpacity(0);
    if (!fade_) fade_ = new PmClock(this, 380);
    // Drops the handlers of an earlier fade, so only the latest one drives the opacities.
    fade_->disconnect(this);
    connect(fade_, &PmClock::ticked, this, [inFx, outFx](double v) {
        inFx->setOpacity(v);
        outFx->setOpacity(1 - v);
    });
    // Both effects end at full opacity. The outgoing page is hidden only if no later showPage()
    // has turned the direction back, which would otherwise hide the page now meant to show.
    connect(fade_, &PmClock::finished, this, [this, inFx, outFx, steps] {
        inFx->setOpacity(1);
        outFx->setOpacity(1);
        if (showingSteps_ == steps) (steps ? welcome_ : frame_)->hide();
    });
    fade_->forward();
}

QWidget* OnboardingScreen::buildWelcome() {
    // Commencer starts step 1; the link opens the sign-in sheet.
    return new WelcomePage([this] { go(1); }, [this] { openSignIn(); }, this);
}

QWidget* OnboardingScreen::buildFrame() {
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("steps"));
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, Pm::cream);
    frame->setPalette(pal);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    topBar_ = new QWidget(frame);
    auto* bar = new QHBoxLayout(topBar_);
    bar->setContentsMargins(18, 16, 22, 8);
    bar->setSpacing(14);
    auto* backButton = new GmIconButton(new PmIcon(PmIcon::Kind::back, Pm::ink, 18), {.onTap = [this] { back(); }, .colour = Pm::white, .label = QStringLiteral("Back")},
                                        topBar_);
    backButton->setObjectName(QStringLiteral("back"));
    bar->addWidget(backButton, 0, Qt::AlignVCenter);
    auto* progress = new PmBar(0, {}, topBar_);
    progress->setObjectName(QStringLiteral("stepBar"));
    bar->addWidget(progress, 1, Qt::AlignVCenter);
    auto* count = new PmText(QString(), Pm::text(13, {.color = Pm::muted, .weight = 800}), topBar_);
    count->setObjectName(QStringLiteral("stepCount"));
    count->setWrap(false);
    bar->addWidget(count, 0, Qt::AlignVCenter);
    // Example: at step 3 the bar shows 3 / 5 = 0.6 and the count reads "3 of 5".
    refreshBar_ = [this, progress, count] {
        progress->setValue(step_ / 5.0);
        count->setText(QString::number(step_) + QStringLiteral(" of ") + QString::number(5));
    };
    layout->addWidget(topBar_);

    scroll_ = new QScrollArea(frame);
    scroll_->setObjectName(QStringLiteral("stepScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Nothing in the scroll area paints a background, so the frame's cream shows behind the body.
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    pmThinScrollBars(scroll_, Pm::alpha(Pm::ink, 0.22));
    layout->addWidget(scroll_, 1);

    // Holds the Next button that updateBottom() creates and replaces; it is hidden when there is
    // none.
    bottom_ = new QWidget(frame);
    auto* bottomLayout = new QVBoxLayout(bottom_);
    bottomLayout->setContentsMargins(22, 10, 22, 22);
    layout->addWidget(bottom_);
    Toast::keepClear(bottom_);
    return frame;
}

void OnboardingScreen::render() {
    const bool steps = step_ > 0;
    // The crossfade starts only when the page changes, not on every render.
    if (steps != showingSteps_) showPage(steps);
    // The system back leaves the welcome page alone; on the steps it is the flow's own back.
    if (steps != Navigator::refusesBack(this)) {
        if (steps) Navigator::refuseBack(this, [this] { back(); });
        else Navigator::allowBack(this);
    }
    // The welcome page has no body or bottom button to update.
    if (!steps) return;
    if (refreshBar_) refreshBar_();
    QString key = contentKey();
    // Each quiz question gets its own key, so the check's view is built afresh per question, and
    // refresh() covers only answers within one.
    if (step_ == 4 && check_->phase() == LevelCheck::Phase::Quiz) key += QLatin1Char('#') + QString::number(check_->index());
    if (key != shownKey_) {
        shownKey_ = key;
        // Cleared before buildStep(), which sets its own; a step that sets none leaves it empty,
        // so later renders only rebuild on a key change.
        refreshBody_ = nullptr;
        if (QWidget* old = scroll_->takeWidget()) {
            old->hide();
            // deleteLater rather than delete: the render may come from a tap on a widget inside
            // the old body, whose handler is still running.
            old->deleteLater();
        }
        auto* holder = new QWidget;
        holder->setAutoFillBackground(false);
        auto* hl = new QVBoxLayout(holder);
        hl->setContentsMargins(22, 14, 22, 18);
        hl->addWidget(buildStep());
        hl->addStretch(1);
        scroll_->setWidget(holder);
        holder->setAutoFillBackground(false);  // setWidget turned it on
        // A new body starts at its top, whatever the scroll position of the one before.
        scroll_->verticalScrollBar()->setValue(0);
    } else if (refreshBody_) {
        // Same key: the body stays, and its closure brings its widgets up to date.
        refreshBody_();
    }
    updateBottom();
}

// Builds the body for step_; the step builders also set refreshBody_ where the body needs updating
// in place.
QWidget* OnboardingScreen::buildStep() {
    switch (step_) {
    case 1:
        return stepName();
    case 2:
        return stepTutor();
    case 3:
        return stepGoal();
    case 4: {
        // The view's start-from-zero action skips straight to step 5.
        auto* view = new LevelCheckView(check_, [this] { go(5); });
        refreshBody_ = [view] { view->refresh(); };
        return view;
    }
    case 5:
        return stepSpeed();
    default:
        return new QWidget;
    }
}

QWidget* OnboardingScreen::stepName() {
    auto* wave = new PmText(QStringLiteral("👋"), Pm::text(40, {.height = 1.2}));
    auto* name = new PmField({.hint = QStringLiteral("Your first name"),
                              .label = QStringLiteral("Your first name"),
                              .maxLength = 40,
                              .style = Pm::text(18, {.weight = 600}),
                              .height = 56,
                              .focusColour = Pm::violet});
    name->setObjectName(QStringLiteral("nameField"));
    name->setText(name_);
    // Typing only stores the name and updates the Continue button; the field itself is kept, so
    // focus and the cursor stay put.
    connect(name, &QLineEdit::textChanged, this, [this](const QString& t) {
        name_ = t;
        updateBottom();
    });
    connect(name, &QLineEdit::returnPressed, this, [this] {
        // Enter follows the same rule as Continue: a blank name does not move on.
        if (!name_.trimmed().isEmpty()) go(2);
    });
    QVector<PmSeg::Item> langs;
    for (const auto& c : choices::languages()) langs.push_back({c.value, c.label});
    auto* seg = new PmSeg(
        langs, lang_,
        [this](const QString& v) {
            lang_ = v;
            render();
        },
        kSegLook);
    seg->setObjectName(QStringLiteral("langSeg"));
    auto* card = labelledCard(QStringLiteral("Explain things to me in"),
                              {seg, onb::small(QStringLiteral("The French stays French. Tips, translations and corrections "
                                                              "come in the language you choose. You can change it any time."))});
    refreshBody_ = [this, seg] { seg->setSelected(lang_); };
    return onb::rise(
        {wave, onb::h1(QStringLiteral("Enchanté ! What is your name?")), onb::mut(QStringLiteral("Everyone in town will greet you by name.")), name, onb::gap(2), card},
        false);
}

// What the tutor step shows, kept between renders: the section under the title (the list's
// problem, the spinner or the shown tutor's card) is built anew for each key, the grid of
// dots for each list of tutors.
struct OnboardingScreen::TutorStep {
    // The box whose layout buildTutorSection() empties and refills.
    QWidget* section = nullptr;
    QVBoxLayout* sectionLayout = nullptr;
    onb::DotGrid* grid = nullptr;
    // key names what the section shows; gridKey lists the tutor ids in order, one per line.
    // karaoke and hear are set only while a tutor card is shown.
    QString key;
    QString gridKey;
    Karaoke* karaoke = nullptr;
    PmButton* hear = nullptr;
};

QWidget* OnboardingScreen::stepTutor() {
    // Only the first word of the name is used: "Ana Maria" gives "Ana, your tutor …", and no name
    // gives "Your tutor …".
    const QString first = name_.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    const QString opening = first.isEmpty() ? QStringLiteral("Your") : first + QStringLiteral(", your");
    // Shared, so every copy of the refresh closure updates the same state between renders.
    auto shown = std::make_shared<TutorStep>();
    shown->section = new QWidget;
    shown->sectionLayout = new QVBoxLayout(shown->section);
    shown->sectionLayout->setContentsMargins(0, 0, 0, 0);
    shown->grid = new onb::DotGrid;
    shown->grid->setObjectName(QStringLiteral("tutorGrid"));
    refreshBody_ = [this, shown] { renderTutorStep(*shown); };
    // Fills the section and grid once before the step is shown.
    refreshBody_();
    return onb::rise({onb::h1(QStringLiteral("Choose your tutor")), onb::mut(opening + QStringLiteral(" tutor explains, corrects gently and is always one call away.")),
                      shown->section, onb::gap(4), shown->grid},
                     false);
}

void OnboardingScreen::renderTutorStep(TutorStep& shown) {
    const std::optional<Json> who = shownTutor();
    const QString whoId = who ? tutors::idOf(*who) : QString();
    QString key;
    // The list's error comes first, then the spinner while no tutor can be shown, then one key per
    // tutor id, so choosing another tutor builds a new card.
    if (voices_->listError()) key = QStringLiteral("error:") + *voices_->listError();
    else if (!who) key = QStringLiteral("spin");
    else key = QStringLiteral("card-") + whoId;
    if (key != shown.key) {
        shown.key = key;
        buildTutorSection(shown, who);
    }
    // The karaoke line shows only when the greeting belongs to the tutor on the card; the button's
    // label and busy state follow the voice state.
    if (shown.karaoke && who) {
        const bool mine = voices_->helloTutor() == whoId;
        shown.karaoke->setVisible(mine);
        if (mine) {
            shown.karaoke->setText(voices_->helloText());
            shown.karaoke->setProgress(voices_->helloProgress());
        }
        const auto state = voices_->voiceState();
        shown.hear->setLabel(state == TutorVoices::VoiceState::Playing ? QStringLiteral("■ Stop") : QStringLiteral("▶ Hear me"));
        shown.hear->setBusy(state == TutorVoices::VoiceState::Loading);
    }
    renderTutorGrid(shown, whoId);
}

void OnboardingScreen::buildTutorSection(TutorStep& shown, const std::optional<Json>& who) {
    // Cleared first because the widgets they point at are about to be deleted.
    shown.karaoke = nullptr;
    shown.hear = nullptr;
    // Empties the layout; spacer items have no widget and are only deleted.
    while (QLayoutItem* item = shown.sectionLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (voices_->listError()) {
        auto* problem = new PmProblem(
            *voices_->listError(), [this] { pmSpawn(voices_, voices_->loadTutors()); }, shown.section);
        problem->setObjectName(QStringLiteral("tutorsProblem"));
        shown.sectionLayout->addWidget(problem);
    } else if (!who) {
        auto* spinner = new PmSpinner(Pm::purple, 28, 3, shown.section);
        spinner->setObjectName(QStringLiteral("tutorsSpinner"));
        shown.sectionLayout->addSpacing(40);
        shown.sectionLayout->addWidget(spinner, 0, Qt::AlignHCenter);
        shown.sectionLayout->addSpacing(40);
    } else {
        QWidget* card = tutorCard(shown, *who);
        shown.sectionLayout->addWidget(card);
        onb::pop(card, 0);
    }
}

QWidget* OnboardingScreen::tutorCard(TutorStep& shown, const Json& who) {
    const QString id = tutors::idOf(who);
    auto* card = new PmCard(nullptr, {.padding = {0, 0, 0, 0}}, shown.section);
    card->setObjectName(QStringLiteral("card-") + id);
    card->column()->setSpacing(12);
    // The portrait gets the card's radius so the corners it paints match the card.
    card->column()->addWidget(new Portrait(who, card->radius(), card));
    auto* body = new QWidget(card);
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(16, 2, 16, 16);
    bl->setSpacing(12);
    auto* style = new PmText(tutors::cap(tutors::styleOf(who)) + QLatin1Char('.'), Pm::text(15, {.color = Pm::ink, .weight = 600}), body);
    style->setObjectName(QStringLiteral("tutorStyle"));
    bl->addWidget(style);
    shown.karaoke = new Karaoke(QString(), 1, {.style = Pm::display(19)}, body);
    shown.karaoke->setObjectName(QStringLiteral("karaoke"));
    bl->addWidget(shown.karaoke);
    shown.hear = new PmButton(QStringLiteral("▶ Hear me"), nullptr, {.ghost = true}, body);
    shown.hear->setObjectName(QStringLiteral("hearMe"));
    // The QPointer makes a tap after voices_ is gone do nothing.
    QPointer<TutorVoices> v(voices_);
    // One button plays and stops: while playing, a tap silences; otherwise it starts the greeting
    // of this card's tutor.
    shown.hear->setAction([v, id] {
        if (!v) return;
        if (v->voiceState() == TutorVoices::VoiceState::Playing) v->quiet();
        else pmSpawn(v, v->hello(id));
    });
    bl->addWidget(shown.hear);
    card->column()->addWidget(body);
    return card;
}

// The grid: built when the list changes, marked by the shown tutor.
void OnboardingScreen::renderTutorGrid(TutorStep& shown, const QString& whoId) {
    QString gridKey;
    if (voices_->list())
        for (const Json& t : *voices_->list()) gridKey += tutors::idOf(t) + QLatin1Char('\n');
    if (gridKey != shown.gridKey) {
        shown.gridKey = gridKey;
        QList<QWidget*> dots;
        if (voices_->list())
            for (const Json& t : *voices_->list()) {
                const QString id = tutors::idOf(t);
                // A tap on the tutor already shown does nothing. Another one silences any
                // greeting, with signals blocked so only the explicit render() redraws.
                dots.push_back(new onb::TutorDot(t, id == whoId, [this, id] {
                    const auto current = shownTutor();
                    if (current && tutors::idOf(*current) == id) return;
                    const QSignalBlocker quietly(voices_);
                    voices_->quiet();
                    voices_->clearShown();
                    tutor_ = id;
                    render();
                }));
            }
        shown.grid->setItems(dots);
    }
    // Selection is marked on every render, also when the dots are kept.
    for (QWidget* w : shown.grid->items())
        if (auto* dot = qobject_cast<onb::TutorDot*>(w)) dot->setSelected(dot->tutorId() == whoId);
}

// The goal step's controls that render() sets: the exam, the target cards, the date box.
struct OnboardingScreen::GoalStep {
    // Pairs each target value with its option and big number, so renderGoalStep() can mark and
    // colour the chosen one.
    struct TargetCard {
        int value;
        onb::Option* option;
        PmText* number;
    };
    PmSeg* exam = nullptr;
    QVector<TargetCard> targets;
    PmText* dateText = nullptr;
    QWidget* clearDate = nullptr;
};

// The three builders fill shown before the closure copies it. Building the cards after the copy
// would leave its pointers null. A plain copy is enough here: it holds only pointers, which stay
// the same after building.
QWidget* OnboardingScreen::stepGoal() {
    GoalStep shown;
    QWidget* examCard = goalExamCard(shown);
    QWidget* targetCard = goalTargetCard(shown);
    QWidget* dateCard = goalDateCard(shown);
    refreshBody_ = [this, shown] { renderGoalStep(shown); };
    refreshBody_();
    return onb::rise({onb::h1(QStringLiteral("What is your goal?")), onb::mut(QStringLiteral("We build your daily plan around it.")), examCard, targetCard, dateCard},
                     false);
}

QWidget* OnboardingScreen::goalExamCard(GoalStep& shown) {
    QVector<PmSeg::Item> exams;
    for (const auto& c : choices::exams()) exams.push_back({c.value, c.label});
    auto* seg = new PmSeg(
        exams, exam_,
        [this](const QString& v) {
            exam_ = v;
            render();
        },
        kSegLook);
    seg->setObjectName(QStringLiteral("examSeg"));
    shown.exam = seg;
    return labelledCard(QStringLiteral("Your exam"), {seg, onb::small(QStringLiteral("Not sure yet? Keep TEF. You can change it later."))});
}

QWidget* OnboardingScreen::goalTargetCard(GoalStep& shown) {
    auto* targets = new QWidget;
    auto* row = new QHBoxLayout(targets);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const auto& t : choices::targets()) {
        auto* content = new QWidget;
        auto* cl = new QVBoxLayout(content);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->setSpacing(2);
        auto* nclc = new PmLabel(QStringLiteral("NCLC"), Pm::muted, content);
        nclc->setAlignment(Qt::AlignHCenter);
        cl->addWidget(nclc);
        auto* number = new PmText(QString::number(t.value), Pm::display(30), content);
        number->setAlignment(Qt::AlignHCenter);
        cl->addWidget(number);
        auto* label = new PmText(t.label, Pm::text(11.5, {.color = Pm::muted, .height = 1.25, .weight = 700}), content);
        label->setAlignment(Qt::AlignHCenter);
        // Three cards to a row leave a phone's "Most common goal" two lines.
        label->setMaxLines(2);
        cl->addWidget(label);
        // The current target starts selected; later changes are marked by renderGoalStep().
        auto* option = new onb::Option(content, t.value == target_, nullptr, 10);
        option->setObjectName(QStringLiteral("target%1").arg(t.value));
        const int value = t.value;
        // The tap stores the value and redraws, which recolours all cards in place.
        option->setOnTap([this, value] {
            target_ = value;
            render();
        });
        row->addWidget(option, 1);
        // Recorded for renderGoalStep().
        shown.targets.push_back({t.value, option, number});
    }
    return labelledCard(QStringLiteral("Your target"), {targets});
}

QWidget* OnboardingScreen::goalDateCard(GoalStep& shown) {
    // The date box: a tap opens the picker; the clear button shows while a date is chosen.
    auto* dateContent = new QWidget;
    auto* dl = new QHBoxLayout(dateContent);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(10);
    dl->addWidget(new PmText(QStringLiteral("📅"), Pm::text(18), dateContent), 0, Qt::AlignVCenter);
    auto* dateText = new PmText(QString(), Pm::text(15, {.weight = 700}), dateContent);
    dateText->setObjectName(QStringLiteral("dateText"));
    dl->addWidget(dateText, 1, Qt::AlignVCenter);
    auto* clear = new onb::TextLink(QStringLiteral("✕"), false, dateContent);
    clear->setObjectName(QStringLiteral("clearDate"));
    clear->setAccessibleName(QStringLiteral("Clear the date"));
    clear->setOnTap([this] {
        // Clearing also hides the clear button itself on the render that follows.
        date_.reset();
        render();
    });
    // Its room is kept while no date is chosen: the box keeps its height when one is.
    QSizePolicy keep = clear->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    clear->setSizePolicy(keep);
    dl->addWidget(clear, 0, Qt::AlignVCenter);
    auto* dateBox = new onb::Option(dateContent, false, nullptr, 12);
    dateBox->setObjectName(QStringLiteral("dateBox"));
    dateBox->setOnTap([this] { pickDate(); });
    shown.dateText = dateText;
    shown.clearDate = clear;

    auto* job = new PmField({.hint = QStringLiteral("Nurse, driver, engineer…"), .label = QStringLiteral("Your job"), .maxLength = 80, .focusColour = Pm::violet});
    job->setObjectName(QStringLiteral("jobField"));
    job->setText(job_);
    // Stored only: nothing on the page shows the job, so no render is needed.
    connect(job, &QLineEdit::textChanged, this, [this](const QString& t) { job_ = t; });
    auto* jobLabel = new PmLabel(QStringLiteral("Your job · optional"), Pm::coral);
    auto* jobNote = onb::small(QStringLiteral("People in town will ask about your work, so you practise the words you really need."));
    return labelledCard(QStringLiteral("Exam date · optional"), {dateBox, onb::gap(4), jobLabel, job, jobNote});
}

void OnboardingScreen::renderGoalStep(const GoalStep& shown) {
    shown.exam->setSelected(exam_);
    for (const GoalStep::TargetCard& c : shown.targets) {
        c.option->setSelected(c.value == target_);
        // The chosen target's number is drawn in purple, the others in ink.
        c.number->setColor(c.value == target_ ? Pm::purple : Pm::ink);
    }
    if (date_) {
        shown.dateText->setText(shownDate(*date_));
        shown.dateText->setColor(Pm::ink);
    } else {
        shown.dateText->setText(QStringLiteral("Choose a date"));
        shown.dateText->setColor(Pm::muted);
    }
    // Hidden, it still keeps its room (its size policy retains it), so the box does not change
    // height.
    shown.clearDate->setVisible(date_.has_value());
}

QWidget* OnboardingScreen::stepSpeed() {
    const std::optional<Json> who = shownTutor();
    const QString whoName = who ? tutors::nameOf(*who) : QString();
    // Uses the shown tutor's name, or "your tutor" while no tutor can be shown.
    auto* intro = onb::mut(QStringLiteral("Tap a speed to hear ") + (whoName.isEmpty() ? QStringLiteral("your tutor") : whoName) +
                           QStringLiteral(" say hello. You can change it any time."));
    QList<QWidget*> column{onb::h1(QStringLiteral("How fast should we speak?")), intro};
    struct Row {
        double value;
        onb::Option* option;
        PmTile* tile;
        SpeedBadge* badge;
    };
    QVector<Row> rows;
    for (const auto& s : choices::speeds()) {
        auto* content = new QWidget;
        auto* rl = new QHBoxLayout(content);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(14);
        auto* tile = new PmTile(s.emoji, Pm::lilac, {.radius = 14}, content);
        rl->addWidget(tile);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(new PmText(s.label, Pm::text(16, {.weight = 800}), content));
        texts->addWidget(new PmText(s.hint, Pm::text(12.5, {.color = Pm::muted}), content));
        rl->addLayout(texts, 1);
        auto* badge = new SpeedBadge(content);
        rl->addWidget(badge);
        // Starts selected when its value equals the saved speed; the refresh closure marks it
        // later.
        auto* option = new onb::Option(content, s.value == speed_, nullptr, 10);
        option->setObjectName(QStringLiteral("speed-") + QString::number(s.value));
        const double value = s.value;
        option->setOnTap([this, value] { chooseSpeed(value); });
        rows.push_back({s.value, option, tile, badge});
        column.push_back(option);
    }

    auto* panel = new QWidget;
    auto* pl = new QHBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(12);
    // The avatar is left out while no tutor can be shown.
    if (who) pl->addWidget(new PmAvatar(str(tutors::imageOf(*who)), false, {.size = 46}, panel), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(new PmLabel(whoName.isEmpty() ? QStringLiteral("Your tutor") : whoName, Pm::coral, panel));
    auto* hint = new PmText(QStringLiteral("Tap a speed above and listen."), Pm::text(14, {.color = Pm::muted}), panel);
    hint->setObjectName(QStringLiteral("speedHint"));
    texts->addWidget(hint);
    auto* karaoke = new Karaoke(QString(), 1, {.style = Pm::display(18)}, panel);
    karaoke->setObjectName(QStringLiteral("karaoke"));
    texts->addWidget(karaoke);
    pl->addLayout(texts, 1);
    column.push_back(new PmCard(panel, {.colour = Pm::lilac}));

    refreshBody_ = [this, rows, hint, karaoke] {
        for (const Row& r : rows) {
            const bool selected = r.value == speed_;  // speed_ only holds table values
            r.option->setSelected(selected);
            r.tile->setFill(selected ? Pm::white : Pm::lilac);
            // Only the selected row shows its badge, and it alone follows the voice state.
            r.badge->setVisible(selected);
            if (selected) r.badge->setState(voices_->voiceState());
        }
        // Once any greeting has started, the hint gives way to the karaoke line of what is being
        // said.
        const bool greeted = voices_->helloTutor().has_value();
        hint->setVisible(!greeted);
        karaoke->setVisible(greeted);
        if (greeted) {
            karaoke->setText(voices_->helloText());
            karaoke->setProgress(voices_->helloProgress());
        }
    };
    refreshBody_();
    return onb::rise(column, false);
}

void OnboardingScreen::updateBottom() {
    QString key;
    // Step 5 gets the warm button; step 4 gets none until the check shows its result; every other
    // step gets a plain one.
    if (step_ == 5) key = QStringLiteral("warm");
    else if (step_ == 4 && check_->phase() != LevelCheck::Phase::Result) key = QStringLiteral("none");
    else key = QStringLiteral("plain");
    // The button is built again only when its kind changes, or when none exists; otherwise label
    // and action are just updated.
    if (key != buttonKey_ || !button_) {
        buttonKey_ = key;
        if (button_) {
            // Hidden at once, and deleted later, because the tap that led here may still be
            // running in it.
            button_->hide();
            button_->deleteLater();
            button_ = nullptr;
        }
        if (key != QLatin1String("none")) {
            button_ = new PmButton(QString(), nullptr, {.warm = key == QLatin1String("warm")}, bottom_);
            button_->setObjectName(QStringLiteral("next"));
            bottom_->layout()->addWidget(button_);
            button_->show();
        }
        // With no button the bottom strip is hidden, so the step's body gets the room.
        bottom_->setVisible(button_ != nullptr);
    }
    if (!button_) return;
    switch (step_) {
    case 1:
        button_->setLabel(QStringLiteral("Continue"));
        // A blank name leaves Continue without an action.
        if (name_.trimmed().isEmpty()) button_->setAction(nullptr);
        else button_->setAction([this] { go(2); });
        break;
    case 2: {
        const auto who = shownTutor();
        button_->setLabel(who ? QStringLiteral("Learn with ") + tutors::nameOf(*who) : QStringLiteral("Continue"));
        // While no tutor can be shown (loading or error), the button has no action.
        if (!who) button_->setAction(nullptr);
        else
            button_->setAction([this] {
                // Going on without a tap keeps the tutor that was shown, never an id the learner did not see.
                if (const auto shown = shownTutor()) tutor_ = tutors::idOf(*shown);
                go(3);
            });
        break;
    }
    case 3:
        button_->setLabel(QStringLiteral("Continue"));
        button_->setAction([this] { go(4); });
        break;
    case 4:
        button_->setLabel(QStringLiteral("Continue"));
        button_->setAction([this] { go(5); });
        break;
    case 5:
        button_->setLabel(QStringLiteral("Enter Parlemontier →"));
        // Busy while finish() waits for the save.
        button_->setBusy(finishing_);
        button_->setAction([this] { finish(); });
        break;
    default:
        break;
    }
}

// The choice is stored and drawn first. The app-wide voice then takes the speed, and the greeting
// plays at it for the chosen tutor id.
void OnboardingScreen::chooseSpeed(double speed) {
    speed_ = speed;
    render();
    Voice::I().setSpeed(speed);
    pmSpawn(voices_, voices_->hello(tutor_, speed));
}

namespace {

// The answers saved on the learner's record; a reply without the record's shape is the
// server's failure too.
QCoro::Task<void> saveProfile(Json fields) {
    // Any other error passes through unchanged to finish()'s error handler.
    try {
        co_await App::I().update(std::move(fields));
    } catch (const ReplyShapeError&) {
        // A reply of the wrong shape is reported with the server error text, through the same path
        // as other API errors.
        throw ApiError(0, kServerErrorText);
    }
}

}  // namespace

void OnboardingScreen::finish() {
    // A second tap while saving is ignored.
    if (finishing_) return;
    finishing_ = true;
    {
        // Blocked only around quiet(), so its changed signal does not redraw before finishing_ is
        // shown by render() below.
        const QSignalBlocker quietly(voices_);
        voices_->quiet();
    }
    // Shows the busy button before the save starts.
    render();
    pmStart(
        this, saveProfile(profile()),
        [this] {
            if (App::I().onboarded()) return;  // the gate replaces this screen
            // A saved record that is still not onboarded must not leave the button spinning for good.
            finishing_ = false;
            render();
        },
        [this](const QString& message) {
            // On failure the button comes back and the message is shown; the answers stay as they
            // are, so the learner can try again.
            finishing_ = false;
            render();
            toast(message, true);
        });
}

void OnboardingScreen::openSignIn() {
    Navigator* nav = Navigator::of(this);
    // Without a navigator to open the sheet in, nothing happens.
    if (!nav) return;
    // The sheet has already made the account App's user when it closes with it.
    pmStart<Json>(this, nav->sheet(new SignInSheet), [this](const Json& user) {
        // Anything but an object, such as a sheet closed without signing in, changes nothing.
        if (!user.is_object()) return;
        if (field(user, "onboarded") == Json(true)) return;  // the gate shows the main frame
        // The answers already given stay as they are: finishing saves them over the account's.
        toast(kWelcomeBack);
    });
}

void OnboardingScreen::pickDate() {
    // The sheet takes the keyboard and gives it back to the date when it closes.
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    // The picker's range is worked out from today and the date already chosen, if any.
    pmStart<Json>(this, nav->sheet(new DatePicker(examDateRange(QDate::currentDate(), date_))), [this](const Json& picked) {
        if (!picked.is_string()) return;  // cancelled
        const QDate day = QDate::fromString(qs(picked.get<std::string>()), Qt::ISODate);
        // A string that does not parse as an ISO date leaves the date as it was.
        if (!day.isValid()) return;
        date_ = day;
        render();
    });
}
