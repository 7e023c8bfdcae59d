/*
 * Runs the taxi game: a route is picked from the loaded data, and for each step the learner says a
 * French direction into the microphone to move the taxi. The constructor chooses the route and
 * calls build(), which lays a camera-driven street photo behind a column of widgets. A tap goes
 * micTap → heard; a right direction goes to arrive, which starts the camera, bump and drive
 * clocks, and the drive clock's finish calls driven to advance the step or show the result. Every
 * visible widget is re-derived from the member state by refresh(). The Ui struct is destroyed when
 * the result appears, so callbacks first check ui_.
 */
#include "app/screens/games/taxi/taxi.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/result.h"
#include "app/ui/speech/meaning.h"
#include "app/speech/voice.h"
#include "app/ui/kit/kept.h"
#include "app/ui/kit/blur.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/glass.h"
#include "app/ui/kit/image.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/motion.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

using namespace kit;

namespace taxi {

QString plain(const QString& text) {
    // Built once, on the first call; only these lowercase accented letters fold, and any other
    // character passes through unchanged to the next step.
    static const QHash<QChar, QChar> folds = [] {
        QHash<QChar, QChar> f;
        const auto add = [&f](const QString& from, QChar to) {
            for (QChar c : from) f.insert(c, to);
        };
        add(QStringLiteral("àâäáã"), QLatin1Char('a'));
        add(QStringLiteral("ç"), QLatin1Char('c'));
        add(QStringLiteral("éèêë"), QLatin1Char('e'));
        add(QStringLiteral("îïí"), QLatin1Char('i'));
        add(QStringLiteral("ôöó"), QLatin1Char('o'));
        add(QStringLiteral("ùûüú"), QLatin1Char('u'));
        add(QStringLiteral("ÿ"), QLatin1Char('y'));
        add(QStringLiteral("ñ"), QLatin1Char('n'));
        return f;
    }();
    static const QRegularExpression notPlain(QStringLiteral("[^a-z0-9]+"));
    // Composed first: "e" followed by a combining circumflex becomes one "ê" that folds.
    QString s = text.normalized(QString::NormalizationForm_C).toLower();
    for (QChar& c : s) c = folds.value(c, c);
    // Each run of characters outside a-z and 0-9 collapses to a single space, so punctuation and
    // repeated spaces both act as word breaks.
    s.replace(notPlain, QStringLiteral(" "));
    return s.trimmed();
}

// Returns the first direction, in the fixed order straight, left, right, stop, that has a keyword
// found in the heard text. If the text holds keywords of two directions, the earlier one in that
// order wins. Returns nullopt when nothing matches or when no keywords are listed.
std::optional<QString> directionOf(const QString& heard, const Json& keywords) {
    // The heard text is padded with a space on each side, so a keyword can match as a whole word
    // at the very start or end.
    const QString h = QLatin1Char(' ') + plain(heard) + QLatin1Char(' ');
    for (const char* direction : {"straight", "left", "right", "stop"}) {
        for (const QString& keyword : asStrings(field(keywords, direction))) {
            // The keyword is folded the same way as the heard text, so accents, case and
            // punctuation on either side do not matter; a keyword of several words still matches
            // as a padded phrase.
            const QString k = plain(keyword);
            // Whole words only: "droit" (straight) is not found in "à droite" (right).
            if (!k.isEmpty() && h.contains(QLatin1Char(' ') + k + QLatin1Char(' '))) return QString::fromLatin1(direction);
        }
    }
    return std::nullopt;
}

// Starts at 100, takes 15 per wrong turn and 10 per help, and never goes below 20. For example, 2
// wrong turns and 1 help give 100 − 30 − 10 = 60; 6 wrong turns give 10, which is raised to 20.
double scoreOf(int wrongTurns, int helps) { return std::max(20.0, 100.0 - 15.0 * wrongTurns - 10.0 * helps); }

// Gives the arrow, the English instruction, the past tense used in the oops line, and the camera's
// target scale and sideways shift for a step's wanted direction.
Direction directionFor(const QString& want) {
    if (want == QLatin1String("left")) return {QStringLiteral("⬅️"), QStringLiteral("turn left"), QStringLiteral("turned left"), 1.2, 0.05};
    if (want == QLatin1String("right")) return {QStringLiteral("➡️"), QStringLiteral("turn right"), QStringLiteral("turned right"), 1.2, -0.05};
    if (want == QLatin1String("straight")) return {QStringLiteral("⬆️"), QStringLiteral("go straight on"), QStringLiteral("went straight on"), 1.34, 0.0};
    if (want == QLatin1String("stop")) return {QStringLiteral("🛑"), QStringLiteral("stop here"), QStringLiteral("stopped"), 1.08, 0.0};
    // An unknown direction shows the taxi emoji and the raw word, has an empty past tense, and
    // takes the same camera scale as stop.
    return {QStringLiteral("🚕"), want, QString(), 1.08, 0.0};
}

}  // namespace taxi

namespace {

const QString kTitle = QStringLiteral("Taxi driver");
// Background of the points chip.
const QColor kGold = QColor::fromRgba(0xFFFFC247);

// The dark shade over a street of the given height, leaving the band from 28 % to 44 % clear.
QLinearGradient shadeOf(qreal height) {
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(21, 15, 46, 200));
    g.setColorAt(0.28, QColor(21, 15, 46, 0));
    g.setColorAt(0.44, QColor(21, 15, 46, 0));
    g.setColorAt(0.70, QColor(21, 15, 46, 215));
    g.setColorAt(1, QColor(21, 15, 46, 245));
    return g;
}

// The shade drawn once for a size: copied over the street into its kept frame, and laid over
// the frosted panels' backdrop.
const QImage& shadeFor(QImage& kept, const QSize& size, qreal dpr) {
    // The street's over-painter and paintFrost both pass the same ui_->shade as the kept image, so
    // one drawn shade serves both.
    return pmKept(kept, size, dpr, [&size](QPainter& p) { p.fillRect(QRect(QPoint(0, 0), size), shadeOf(size.height())); });
}

// The frosted panels' blur, as the street shows it: sigma 14 on screen, the street being
// drawn from a half-size copy at about 1.12 × 1.2 of its box.
constexpr qreal kFrostScale = 0.5;
// The frost is blurred at half size and later drawn under a scale of at least 1.12 × camScale, so
// 14 × 0.5 ÷ (1.12 × 1.2) ≈ 5.2 half-size pixels comes out near 14 on screen when the camera is at
// scale 1.2.
constexpr qreal kFrostSigma = 14.0 * kFrostScale / (1.12 * 1.2);

// Builds a named text widget in the given style and alignment.
PmText* line(const QString& text, const Pm::TextStyle& style, const QString& name, Qt::Alignment align = Qt::AlignLeft) {
    auto* t = new PmText(text, style);
    t->setObjectName(name);
    t->setAlignment(align);
    return t;
}

// A panel of the talk area.
QWidget* panel(const QColor& colour, QWidget* content, const QString& name) {
    // Paints a rounded rectangle with radius 18 in one colour and no outline; the 14/12 margins
    // keep the content inside its curves.
    class Box : public QWidget {
    public:
        explicit Box(QColor c) : colour_(c) {}

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(colour_);
            p.drawRoundedRect(QRectF(rect()), 18, 18);
        }

    private:
        QColor colour_;
    };
    auto* box = new Box(colour);
    box->setObjectName(name);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(14, 12, 14, 12);
    col->addWidget(content);
    return box;
}

// Wraps a body in a dark screen under a top bar titled kTitle; the not-ready and result pages both
// use it, and the body takes all the stretch.
QWidget* darkPage(QWidget* body) {
    auto* screen = new GmScreen(nullptr, {.dark = true});
    screen->column()->addWidget(new GmTopBar(kTitle, {.dark = true}));
    screen->column()->addWidget(body, 1);
    return screen;
}

}  // namespace

// Holds the ride's widgets and caches. It exists only from build() until showResult(), which
// resets it, so every later callback must check ui_ first.
struct TaxiRide::Ui {
    QWidget* stage = nullptr;
    QWidget* street = nullptr;
    PmImage* picture = nullptr;
    QImage shade;
    GmChip* points = nullptr;
    Fx* pointsFx = nullptr;
    GmChip* words = nullptr;
    PmText* turnsLeft = nullptr;
    SegDots* dots = nullptr;
    QVBoxLayout* talk = nullptr;
    // The talk area of the current step, built when the step begins and set in place after.
    QPointer<QWidget> talkContent;
    Fx* oops = nullptr;
    PmText* oopsText = nullptr;
    Fx* lost = nullptr;
    PmText* heHeard = nullptr;
    PmText* youSaid = nullptr;
    PmText* moving = nullptr;
    // Hidden while the taxi moves and shown again when it stops.
    std::vector<QWidget*> tell;  // "Tell the driver", the arrow and the direction
    Glass* card = nullptr;
    QWidget* wordsPanel = nullptr;  // made the first time the words are shown
    QWidget* hearSpinner = nullptr;
    QWidget* hearIcon = nullptr;
    QWidget* live = nullptr;
    PmText* status = nullptr;
    WaveBars* bars = nullptr;
    MicButton* mic = nullptr;
    GmButton* skip = nullptr;
    // The step_ that the current talk content was built for; −1 makes sure the first refreshTalk
    // builds it.
    int cardStep = -1;
    // Vertical offset in pixels from the bump clock, between 0 and −3.
    qreal bumpY = 0;
    QPointer<QWidget> result;
    QImage frost;  // the street blurred once for the stage's size
    // The stage size and the photo cache key the frost was made from; a change in either rebuilds
    // it.
    QSize frostFor;
    qint64 frostOf = 0;
};

// The route index comes from options_.pick when it is set, or from a random draw, and is clamped:
// pick returning 5 with 3 routes gives route 2. Without routes or steps, a not-ready page is shown
// and build() is skipped, so ui_ stays null and refresh() does nothing.
TaxiRide::TaxiRide(const Json& data, Options options, QWidget* parent) : QWidget(parent), data_(data), options_(std::move(options)) {
    setObjectName(QStringLiteral("taxi.ride"));
    QPointer<TaxiRide> self(this);
    // The error callback holds a QPointer, so an error that arrives after the ride is gone is
    // dropped.
    sp_ = new SpeechCheck(
        [self](const QString& m) {
            if (self) self->toastError(m);
        },
        this);
    // Every change of speech state, such as recording, thinking or level, re-derives the widgets.
    connect(sp_, &SpeechCheck::changed, this, [this] { refresh(); });
    const std::vector<Json> routes = asMaps(field(data_, "routes"));
    if (!routes.empty()) {
        const int n = int(routes.size());
        int i = options_.pick ? options_.pick(n) : int(QRandomGenerator::global()->bounded(n));
        route_ = routes[size_t(qBound(0, i, n - 1))];
        steps_ = asMaps(field(route_, "steps"));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (steps_.empty()) {
        auto* page = darkPage(new GmNote(QStringLiteral("The taxi is not ready yet. Please come back soon."), {.dark = true}));
        page->setObjectName(QStringLiteral("taxi.notReady"));
        layout->addWidget(page);
        return;
    }
    build();
    refresh();
}

// Disposes the speech checker explicitly as the ride goes away.
TaxiRide::~TaxiRide() { sp_->dispose(); }

// Both return an empty string once at_ is past the last step.
QString TaxiRide::want() const { return at_ < stepCount() ? str(field(steps_[size_t(at_)], "want")) : QString(); }
QString TaxiRide::sayText() const { return at_ < stepCount() ? str(field(steps_[size_t(at_)], "say")) : QString(); }

// The checks run in priority order: a blocked microphone wins even while moving, and moving wins
// over the recording and thinking states.
QString TaxiRide::statusLine() const {
    if (sp_->micBlocked()) return QStringLiteral("We cannot reach your microphone. Allow it for Parlemontier, or skip this turn.");
    if (moving_) return QStringLiteral("On our way…");
    if (sp_->state() == MicState::recording) return QStringLiteral("Listening… tap when you finish");
    if (sp_->state() == MicState::thinking) return QStringLiteral("The driver is listening…");
    return QStringLiteral("Tap and tell the driver, in French");
}

// The street goes in first as a loose child of the stage, so the column's panels lie above it.
// buildMotion comes last because its clocks hang on ui_->street.
void TaxiRide::build() {
    ui_ = std::make_unique<Ui>();
    auto* screen = new GmScreen(nullptr, {.dark = true});
    screen->setObjectName(QStringLiteral("taxi.page"));
    layout()->addWidget(screen);
    ui_->stage = new QWidget;
    ui_->stage->setObjectName(QStringLiteral("taxi.stage"));
    screen->column()->addWidget(ui_->stage, 1);
    buildStreet(ui_->stage);

    auto* col = new QVBoxLayout(ui_->stage);
    col->setContentsMargins(16, 12, 16, 18);
    col->setSpacing(10);
    buildTop(col);
    buildDestination(col);
    buildTalkArea(col);
    buildControls(col);
    buildMotion();
}

// Behind everything: the street, moved by the camera and the bump, under its shade (which
// stays put, and is kept with the street's frame while the camera rests).
void TaxiRide::buildStreet(QWidget* stage) {
    // Not placed in the stage's layout: eventFilter sets its geometry whenever the stage resizes.
    ui_->street = new QWidget(stage);
    ui_->street->setObjectName(QStringLiteral("taxi.street"));
    QPointer<TaxiRide> self(this);
    // The shade is painted over the photo at the photo's own size and pixel ratio; the guard keeps
    // it from touching ui_ after the result has reset it.
    PmImageOptions streetLook{.emoji = QStringLiteral("🚕"), .over = [self](QPainter& p, const QRectF& box) {
                                  if (self && self->ui_) p.drawImage(0, 0, shadeFor(self->ui_->shade, box.size().toSize(), p.device()->devicePixelRatioF()));
                              }};
    ui_->picture = new PmImage(QStringLiteral("/img/taxi.jpg"), std::move(streetLook), ui_->street);
    ui_->picture->setObjectName(QStringLiteral("taxi.picture"));
    // Routes the stage's resize events to eventFilter.
    stage->installEventFilter(this);
}

// 1. Leave, points, words.
void TaxiRide::buildTop(QVBoxLayout* col) {
    QPointer<TaxiRide> self(this);
    auto* top = new QHBoxLayout;
    auto* leave = new GmIconButton(QStringLiteral("✕"), {.onTap =
                                                             [self] {
                                                                 if (self) pmLeave(self);
                                                             },
                                                         .dark = true,
                                                         .label = QStringLiteral("Leave")});
    leave->setObjectName(QStringLiteral("taxi.leave"));
    top->addWidget(leave);
    top->addStretch(1);
    ui_->points = new GmChip(QStringLiteral("★ 0"), {.background = kGold, .ink = Pm::ink});
    ui_->points->setObjectName(QStringLiteral("taxi.points"));
    // refresh() feeds this flash the current points as its trigger.
    ui_->pointsFx = new Fx(FxKind::flash, QVariant(), ui_->points);
    top->addWidget(ui_->pointsFx);
    ui_->words = new GmChip(QStringLiteral("💡 Words"), {.background = Pm::alpha(Pm::white, 0.18), .ink = Pm::white, .onTap = [self] {
                                                            if (self) self->showWords();
                                                        }});
    ui_->words->setObjectName(QStringLiteral("taxi.words"));
    top->addWidget(ui_->words);
    col->addLayout(top);
}

// 2. The destination.
void TaxiRide::buildDestination(QVBoxLayout* col) {
    QPointer<TaxiRide> self(this);
    auto* dest = new Glass(nullptr, {.padding = {14, 12, 14, 12}, .backdrop = frostFor()});
    dest->setObjectName(QStringLiteral("taxi.destination"));
    dest->column()->setSpacing(4);
    dest->column()->addWidget(new PmLabel(QStringLiteral("Destination"), Pm::amber));
    const QString emoji = str(field(route_, "emoji"));
    dest->column()->addWidget(
        line((emoji.isEmpty() ? QString() : emoji + QLatin1Char(' ')) + str(field(route_, "dest")), Pm::display(22, {.color = Pm::white}), QStringLiteral("taxi.dest")));
    ui_->turnsLeft = line({}, Pm::text(13, {.color = Pm::alpha(Pm::white, 0.8), .weight = 700}), QStringLiteral("taxi.turnsLeft"));
    dest->column()->addWidget(ui_->turnsLeft);
    // Colours step i green once it is done, and the current step green while the taxi drives it.
    // For example, with at_ = 1 and moving, dots 0 and 1 are green.
    ui_->dots = new SegDots(
        stepCount(),
        [self](int i) {
            if (!self) return QColor::fromRgba(0x47FFFFFF);
            return i < self->at_ || (i == self->at_ && self->moving_) ? Pm::green : QColor::fromRgba(0x47FFFFFF);
        },
        5);
    ui_->dots->setObjectName(QStringLiteral("taxi.dots"));
    dest->column()->addWidget(ui_->dots);
    col->addWidget(dest);
}

// 3. The talk area, bottom-aligned; when it holds more than there is room for, it
// scrolls and keeps its newest lines (at the bottom) in view.
void TaxiRide::buildTalkArea(QVBoxLayout* col) {
    auto* talkScroll = new QScrollArea;
    talkScroll->setObjectName(QStringLiteral("taxi.talkScroll"));
    talkScroll->setFrameShape(QFrame::NoFrame);
    talkScroll->setWidgetResizable(true);
    talkScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pmThinScrollBars(talkScroll, Pm::alpha(Pm::white, 0.35));
    auto* talkBox = new QWidget;
    ui_->talk = new QVBoxLayout(talkBox);
    ui_->talk->setContentsMargins(0, 0, 0, 0);
    ui_->talk->setSpacing(8);
    // This stretch sits above the content and pushes it to the bottom of the scroll box.
    ui_->talk->addStretch(1);
    talkScroll->setWidget(talkBox);
    talkBox->setAutoFillBackground(false);
    talkScroll->setAutoFillBackground(false);
    talkScroll->viewport()->setAutoFillBackground(false);
    // Each time the content grows, the bar jumps to its new maximum, so the newest line at the
    // bottom stays visible.
    connect(talkScroll->verticalScrollBar(), &QScrollBar::rangeChanged, talkScroll, [talkScroll](int, int max) { talkScroll->verticalScrollBar()->setValue(max); });
    col->addWidget(talkScroll, 1);
}

// 4. What is heard while recording, 5. the status line, 6. the level, 7. the microphone, 8. the skip.
void TaxiRide::buildControls(QVBoxLayout* col) {
    QPointer<TaxiRide> self(this);
    // Returns no widget for empty text, so nothing shows until words are heard.
    ui_->live = new LiveText([](QWidget*, const QString& t) -> QWidget* {
        if (t.isEmpty()) return nullptr;
        return line(QStringLiteral("We hear: « ") + t + QStringLiteral(" »"), Pm::text(14, {.color = Pm::white, .weight = 600}), QStringLiteral("taxi.live"),
                    Qt::AlignHCenter);
    });
    col->addWidget(ui_->live);
    ui_->status = line({}, Pm::text(13.5, {.color = Pm::alpha(Pm::white, 0.85), .weight = 700}), QStringLiteral("taxi.status"), Qt::AlignHCenter);
    col->addWidget(ui_->status);
    ui_->bars = new WaveBars(0, {.colour = Pm::white, .count = 22});
    ui_->bars->setObjectName(QStringLiteral("taxi.bars"));
    col->addWidget(ui_->bars, 0, Qt::AlignHCenter);
    ui_->mic = new MicButton(MicState::ready,
                             [self] {
                                 if (self) self->micTap();
                             },
                             {.size = 72});
    ui_->mic->setObjectName(QStringLiteral("taxi.mic"));
    col->addWidget(ui_->mic, 0, Qt::AlignHCenter);
    ui_->skip = new GmButton(QStringLiteral("Skip speaking"),
                             [self] {
                                 if (self) self->skip();
                             },
                             {.dark = true});
    ui_->skip->setObjectName(QStringLiteral("taxi.skip"));
    col->addWidget(ui_->skip);
}

// The motion, all on the kit's clock: camera tween, bump while moving, the drive itself.
void TaxiRide::buildMotion() {
    // The camera clock gives progress v; the curve eases it, and the scale and shift are blended
    // from the moveCamera start values toward the targets.
    camera_ = new PmClock(ui_->street, kCameraMs);
    connect(camera_, &PmClock::ticked, this, [this](double v) {
        if (!ui_) return;
        static const QEasingCurve curve = [] {
            QEasingCurve c(QEasingCurve::BezierSpline);
            // Control points (0.3, 0.8) and (0.3, 1.0) make the move fast at first and then settle
            // gently.
            c.addCubicBezierSegment(QPointF(0.3, 0.8), QPointF(0.3, 1.0), QPointF(1, 1));
            return c;
        }();
        const qreal e = curve.valueForProgress(v);
        camScale_ = camFromScale_ + (camToScale_ - camFromScale_) * e;
        camShift_ = camFromShift_ + (camToShift_ - camFromShift_) * e;
        placeStreet();
    });
    bump_ = new PmClock(ui_->street, kBumpMs);
    connect(bump_, &PmClock::ticked, this, [this](double t) {
        if (!ui_) return;
        // The street rises up to 3 px at mid-cycle and is back at 0 at t = 0 and t = 1, so
        // repeating the clock gives a steady bounce.
        ui_->bumpY = -3 * std::sin(std::numbers::pi * t);
        placeStreet();
    });
    // Parented to the ride rather than the street; its finish is what ends each drive.
    drive_ = new PmClock(this, kDriveMs);
    connect(drive_, &PmClock::finished, this, [this] { driven(); });
}

bool TaxiRide::eventFilter(QObject* watched, QEvent* e) {
    // The street fills the stage and the picture fills the street, and then the camera pose is
    // applied again for the new size.
    if (ui_ && watched == ui_->stage && e->type() == QEvent::Resize) {
        ui_->street->setGeometry(ui_->stage->rect());
        ui_->picture->setGeometry(ui_->street->rect());
        placeStreet();
    }
    // The event is passed on, not consumed.
    return QWidget::eventFilter(watched, e);
}

// Example: on a 400 × 800 stage with camScale 1.2 and shift 0.05, s = 1.344, and the centre maps
// to x = 200 + 0.05 × 400 × 1.344 = 226.88, so the zoomed street moves 26.88 px to the right.
QTransform TaxiRide::streetPose() const {
    // Scaled about the centre, moved sideways by the shift of its scaled width and by the bump.
    const QSizeF box = ui_->stage->size();
    const qreal s = 1.12 * camScale_;
    const QPointF c(box.width() / 2, box.height() / 2);
    QTransform t;
    t.translate(c.x() + camShift_ * box.width() * s, c.y() + ui_->bumpY);
    t.scale(s, s);
    t.translate(-c.x(), -c.y());
    return t;
}

void TaxiRide::placeStreet() {
    if (!ui_) return;
    // The picture keeps its box and zooms inside it: a frame moves a cached copy, it does not
    // resample the photo or lay anything out.
    const QTransform t = streetPose();
    const QSizeF box = ui_->stage->size();
    const QPointF c(box.width() / 2, box.height() / 2);
    // The zoom is given as the scale m11 plus how far the centre moves; in the example above that
    // offset is (26.88, bumpY).
    ui_->picture->setZoom(t.m11(), t.map(c) - c);
}

// Returns false so the panel does its own blur when there is no photo yet or the stage has no
// size.
bool TaxiRide::paintFrost(QPainter& p, const QWidget* panel) {
    // Behind a frosted panel lies the street under its shade. The street is blurred once per
    // stage size and then drawn under the camera like the picture itself, so a moving
    // camera costs no blur. Until the photo is there, the panel blurs for itself.
    if (!ui_ || !ui_->picture->hasPicture()) return false;
    const QImage& photo = ui_->picture->picture();
    const QSize box = ui_->stage->size();
    if (box.isEmpty()) return false;
    if (ui_->frost.isNull() || ui_->frostFor != box || ui_->frostOf != photo.cacheKey()) {
        // Half the stage's size, and at least 1 × 1. The night fill sits behind the photo before
        // it is drawn.
        QImage f((QSizeF(box) * kFrostScale).toSize().expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
        f.fill(Pm::night);
        QPainter fp(&f);
        fp.setRenderHint(QPainter::SmoothPixmapTransform);
        fp.scale(kFrostScale, kFrostScale);
        // Cover, centred, as the picture places itself.
        const qreal k = std::max(box.width() / qreal(photo.width()), box.height() / qreal(photo.height()));
        const QSizeF size = QSizeF(photo.size()) * k;
        fp.drawImage(QRectF(QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2), size), photo);
        fp.end();
        pmBlur(f, kFrostSigma);
        ui_->frost = std::move(f);
        ui_->frostFor = box;
        ui_->frostOf = photo.cacheKey();
    }
    // The panel's origin in stage coordinates; shifting by it lets everything below be drawn in
    // stage coordinates and still line up behind the panel.
    const QPoint at = panel->mapTo(ui_->stage, QPoint(0, 0));
    p.translate(-at);
    p.save();
    const qreal opacity = ui_->picture->opacity();
    if (opacity < 1) p.fillRect(QRect(QPoint(0, 0), box), Pm::night);  // the page, while the photo fades in
    p.setOpacity(opacity);
    // The same pose as the picture, so the frost moves with the camera; drawing the half-size
    // image into the full stage rectangle undoes the 0.5 scale.
    p.setTransform(streetPose(), true);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(box)), ui_->frost);
    p.restore();
    // Drawn after restore, so the shade ignores the camera pose and the fade, and stays put as it
    // does over the street.
    p.drawImage(0, 0, shadeFor(ui_->shade, box, ui_->picture->devicePixelRatioF()));
    return true;
}

// Once the ride is gone, the lambda returns false and the panel blurs for itself.
std::function<bool(QPainter&, const Glass&)> TaxiRide::frostFor() {
    QPointer<TaxiRide> self(this);
    return [self](QPainter& p, const Glass& panel) { return self && self->paintFrost(p, &panel); };
}

// Starts from the current values, even in the middle of a tween, so a new move never jumps; the
// camera clock's ticks carry it to the target.
void TaxiRide::moveCamera(qreal scale, qreal shift) {
    camFromScale_ = camScale_;
    camFromShift_ = camShift_;
    camToScale_ = scale;
    camToShift_ = shift;
    camera_->forward();
}

// Does nothing on the not-ready page, where ui_ is null, and nothing once the ride is over.
void TaxiRide::refresh() {
    if (!ui_ || over_) return;
    const int n = stepCount() - at_;
    // Example: 3 steps remaining show "3 turns left", and 1 shows "1 turn left".
    ui_->turnsLeft->setText(QStringLiteral("%1 %2 left").arg(n).arg(n == 1 ? QStringLiteral("turn") : QStringLiteral("turns")));
    ui_->dots->refresh();
    ui_->points->setText(QStringLiteral("★ %1").arg(points_));
    ui_->pointsFx->setTrigger(points_);
    // The words chip is offered once per step and not while driving.
    ui_->words->setChipEnabled(!wordsShown_ && !moving_);
    const bool recording = sp_->state() == MicState::recording;
    ui_->live->setVisible(recording);
    ui_->status->setText(statusLine());
    ui_->bars->setVisible(recording);
    if (recording) ui_->bars->setLevel(sp_->level());
    // While moving, the mic shows waiting whatever the speech checker's state.
    ui_->mic->setState(moving_ ? MicState::waiting : sp_->state());
    // Skipping is offered only when the microphone cannot be reached.
    ui_->skip->setVisible(sp_->micBlocked() && !moving_);
    refreshTalk();
}

void TaxiRide::refreshTalk() {
    // step_ only changes in driven, so the talk area is rebuilt once per step, and on first use.
    if (!ui_->talkContent || ui_->cardStep != step_) buildTalk();
    auto& u = *ui_;
    // A wrong direction and a not-understood attempt are exclusive: heard sets one and clears the
    // other.
    const bool oops = wrongWay_ && !moving_;
    u.oops->setVisible(oops);
    if (oops) {
        u.oopsText->setText(QStringLiteral("↩︎ Oops, the taxi ") + taxi::directionFor(*wrongWay_).wrongWay + QStringLiteral(". Let’s go back and try again."));
        u.oops->setTrigger(tries_);  // each wrong try shakes the panel once
    }
    const bool lost = lost_ && !moving_;
    u.lost->setVisible(lost);
    if (lost) {
        u.heHeard->setText(QStringLiteral("He heard: ") + (heard_.isEmpty() ? QStringLiteral("nothing clear") : QStringLiteral("« ") + heard_ + QStringLiteral(" »")));
        u.lost->setTrigger(tries_);
    }
    // The lost panel shows its own heard text, so "You said" appears only for a wrong direction.
    const bool said = wrongWay_ && !moving_ && !heard_.isEmpty();
    u.youSaid->setVisible(said);
    if (said) u.youSaid->setText(QStringLiteral("You said: « ") + heard_ + QStringLiteral(" »"));
    u.moving->setVisible(moving_);
    if (moving_) u.moving->setText(want() == QLatin1String("stop") ? QStringLiteral("🛑 On s’arrête ici !") : QStringLiteral("🚕 C’est parti !"));
    for (QWidget* w : u.tell) w->setVisible(!moving_);
    // The words panel is made lazily and belongs to the current card, so each step makes its own.
    if (wordsShown_ && !moving_ && !u.wordsPanel) buildWords();
    if (u.wordsPanel) {
        u.wordsPanel->setVisible(wordsShown_ && !moving_);
        u.hearSpinner->setVisible(hearing_);
        u.hearIcon->setVisible(!hearing_);
    }
}

// The old content is taken out of the layout and hidden at once, then deleted later rather than
// immediately.
void TaxiRide::buildTalk() {
    auto& u = *ui_;
    if (u.talkContent) {
        // A new step: its instruction card enters afresh.
        u.talk->removeWidget(u.talkContent);
        u.talkContent->hide();
        u.talkContent->deleteLater();
    }
    // These pointed into the old content and would dangle; cleared, they let refreshTalk and
    // buildWords start fresh for this step.
    u.wordsPanel = u.hearSpinner = u.hearIcon = nullptr;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("taxi.talk"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    u.oopsText = line({}, Pm::text(14, {.color = Pm::white, .weight = 700}), QStringLiteral("taxi.oops"));
    // Both shake panels are seeded with the current tries_, and refreshTalk later feeds tries_ as
    // their trigger.
    u.oops = new Fx(FxKind::shake, tries_, panel(QColor::fromRgba(0xD1EF4444), u.oopsText, QStringLiteral("taxi.oopsPanel")));
    col->addWidget(u.oops);
    auto* box = new QWidget;
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(line(QStringLiteral("The driver did not understand."), Pm::text(14, {.color = Pm::white, .weight = 800}), QStringLiteral("taxi.lost")));
    u.heHeard = line({}, Pm::text(13, {.color = Pm::alpha(Pm::white, 0.85)}), QStringLiteral("taxi.heHeard"));
    bl->addWidget(u.heHeard);
    u.lost = new Fx(FxKind::shake, tries_, panel(Pm::alpha(Pm::white, 0.16), box, QStringLiteral("taxi.lostPanel")));
    col->addWidget(u.lost);
    u.youSaid = line({}, Pm::text(13, {.color = Pm::alpha(Pm::white, 0.85)}), QStringLiteral("taxi.youSaid"));
    col->addWidget(u.youSaid);

    // The instruction card.
    auto* card = new Glass(nullptr, {.padding = {16, 14, 16, 14}, .backdrop = frostFor()});
    card->setObjectName(QStringLiteral("taxi.instruction"));
    card->column()->setSpacing(8);
    u.moving = line({}, Pm::display(22, {.color = Pm::white}), QStringLiteral("taxi.moving"));
    card->column()->addWidget(u.moving);
    const taxi::Direction dir = taxi::directionFor(want());
    // "Tell the driver" and the direction, straight in the card: a layout whose widgets are
    // all hidden takes no room while the taxi moves.
    auto* tellLabel = new PmLabel(QStringLiteral("Tell the driver"), Pm::amber);
    card->column()->addWidget(tellLabel);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* arrow = line(dir.arrow, Pm::text(34, {.height = 1.2}), QStringLiteral("taxi.arrow"));
    arrow->setWrap(false);
    // The arrow pulses back and forth between scale 1 and 1.18 for as long as it lives.
    auto* throb = new PmClock(arrow, kThrobMs);
    connect(throb, &PmClock::ticked, arrow, [arrow](double v) { PmEffect::of(arrow)->setScale(1 + 0.18 * ease::inOut(v)); });
    throb->bounce();
    row->addWidget(arrow, 0, Qt::AlignVCenter);
    auto* english = line(dir.line, Pm::display(24, {.color = Pm::white}), QStringLiteral("taxi.english"));
    row->addWidget(english, 1, Qt::AlignVCenter);
    card->column()->addLayout(row);
    u.tell = {tellLabel, arrow, english};
    u.card = card;
    // Records which step this card belongs to, so refreshTalk keeps it until step_ changes.
    u.cardStep = step_;
    col->addWidget(new Pop(card, 0, content));
    u.talkContent = content;
    u.talk->addWidget(content);
    content->show();
}

// Shows the French sentence, its meaning from the step's "en" field, and a hear button. It is
// added to u.card, so it needs the card made by the same step's buildTalk.
void TaxiRide::buildWords() {
    auto& u = *ui_;
    auto* fr = new QWidget;
    auto* fl = new QHBoxLayout(fr);
    fl->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->addWidget(line(sayText(), Pm::display(18), QStringLiteral("taxi.french")));
    auto* meaning = new Meaning({.text = sayText(), .meaning = str(field(steps_[size_t(at_)], "en")), .fontSize = 12.5});
    meaning->setObjectName(QStringLiteral("taxi.meaning"));
    texts->addWidget(meaning);
    fl->addLayout(texts, 1);
    // The button stays while its voice is fetched: only its icon turns into a spinner.
    auto* icon = new QWidget;
    auto* il = new QHBoxLayout(icon);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(0);
    u.hearIcon = line(QStringLiteral("🔊"), Pm::text(16), {});
    u.hearSpinner = new PmSpinner(Pm::purple, 16, 2);
    for (QWidget* w : {u.hearIcon, u.hearSpinner}) {
        // Taps pass through the icon and spinner to the button beneath.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        il->addWidget(w);
    }
    QPointer<TaxiRide> self(this);
    auto* hearButton = new GmIconButton(icon, {.onTap =
                                                   [self] {
                                                       if (self) self->hear();
                                                   },
                                               .label = QStringLiteral("Hear it")});
    hearButton->setObjectName(QStringLiteral("taxi.hear"));
    fl->addWidget(hearButton, 0, Qt::AlignVCenter);
    u.wordsPanel = panel(Pm::alpha(Pm::white, 0.92), fr, QStringLiteral("taxi.wordsPanel"));
    // Under the line of the direction, in the card.
    u.card->column()->addWidget(u.wordsPanel);
}

// Ignored while moving, when over, or when not ready. options_.check replaces the real speech
// check when it is set; the result goes to heard, and a failure goes to a toast.
void TaxiRide::micTap() {
    if (moving_ || over_ || !ready()) return;
    const QString target = sayText();
    pmStart<std::optional<Check>>(
        this, options_.check ? options_.check(target) : sp_->tap(target), [this](std::optional<Check> check) { heard(check); },
        [this](const QString& message) { toastError(message); });
}

void TaxiRide::heard(const std::optional<Check>& check) {
    // A result arriving after the taxi has started moving, or after the end, is dropped.
    if (!check || moving_ || over_) return;
    const std::optional<QString> direction = taxi::directionOf(check->heard, asMap(field(data_, "keywords")));
    // A right direction earns 150 points and starts the drive at once.
    if (direction && *direction == want()) {
        heard_ = check->heard;
        pmToast(this, QStringLiteral("Parfait ! +150"));
        arrive(150);
        return;
    }
    heard_ = check->heard;
    // Any miss counts as a try, and that try count drives the panel shakes.
    ++tries_;
    if (!direction) {
        wrongWay_.reset();
        lost_ = true;
        wordsShown_ = true;  // shown at no cost
    } else {
        ++wrongTurns_;
        points_ = std::max(0, points_ - 50);
        wrongWay_ = direction;
        lost_ = false;
    }
    refresh();
}

// Asking for the words costs one help and 30 points, floored at 0; it is refused if they are
// already shown.
void TaxiRide::showWords() {
    if (wordsShown_ || moving_ || over_ || !ready()) return;
    wordsShown_ = true;
    ++helps_;
    points_ = std::max(0, points_ - 30);
    refresh();
}

void TaxiRide::skip() {
    // One skip per step: the taxi is moving once the first has been taken.
    if (moving_ || over_ || !ready()) return;
    // A skip counts as a help and moves on without points.
    ++helps_;
    arrive(0);
}

// Clears the step's wrong, lost, heard and words state so the next step starts clean, points the
// camera at the direction's pose, starts the bounce and the drive, and redraws.
void TaxiRide::arrive(int gain) {
    points_ += gain;
    moving_ = true;
    const taxi::Direction dir = taxi::directionFor(want());
    wrongWay_.reset();
    lost_ = false;
    heard_.clear();
    wordsShown_ = false;
    moveCamera(dir.scale, dir.shift);
    bump_->repeat();
    drive_->forward();
    refresh();
}

void TaxiRide::driven() {
    if (!moving_ || over_) return;
    moving_ = false;
    // Stops the bounce at 0 so the street comes to rest level.
    bump_->stopAt(0);
    // With 3 steps, reaching the end of step index 2 finishes the ride instead of advancing.
    if (at_ + 1 < stepCount()) {
        ++at_;
        ++step_;
        refresh();
    } else {
        over_ = true;
        showResult();
    }
}

// The shown score comes from scoreOf, using wrong turns and helps, not from the points total; the
// points appear only as a row.
void TaxiRide::showResult() {
    QList<QWidget*> rows;
    auto* pts = new ResultRow(QStringLiteral("★  Points"), {.value = QString::number(points_), .dark = true});
    pts->setObjectName(QStringLiteral("taxi.rowPoints"));
    auto* wrong = new ResultRow(QStringLiteral("↩︎  Wrong turns"), {.value = QString::number(wrongTurns_), .dark = true});
    wrong->setObjectName(QStringLiteral("taxi.rowWrong"));
    rows << pts << wrong;
    const QString emoji = str(field(route_, "emoji"));
    auto* result = new GameResult({.game = QStringLiteral("taxi"),
                                   .score = taxi::scoreOf(wrongTurns_, helps_),
                                   .emoji = emoji.isEmpty() ? QStringLiteral("🚕") : emoji,
                                   .title = QStringLiteral("Vous êtes arrivé !"),
                                   .subtitle = QStringLiteral("You guided the taxi to ") + str(field(route_, "dest")) + QStringLiteral(", all in French."),
                                   .dark = true,
                                   .send = true,
                                   .onAgain = options_.onAgain,
                                   .rows = rows});
    result->setObjectName(QStringLiteral("taxi.result"));
    auto* page = darkPage(result);
    page->setObjectName(QStringLiteral("taxi.over"));
    // The ride's page and its clocks go: nothing ticks on the result.
    if (QWidget* ride = findChild<QWidget*>(QStringLiteral("taxi.page"), Qt::FindDirectChildrenOnly)) {
        ride->hide();
        ride->deleteLater();
    }
    // After this, every callback that checks ui_ does nothing, and refresh() is blocked by over_.
    ui_.reset();
    // The clock pointers are nulled so nothing uses them after the ride's widgets are gone.
    drive_ = camera_ = bump_ = nullptr;
    layout()->addWidget(page);
    page->show();
}

// A sentence already fetched plays from its cached audio path. Otherwise the server is asked for
// audio while the spinner shows; a non-empty path is cached, and on failure the sentence is spoken
// without a path after an error toast.
void TaxiRide::hear() {
    if (hearing_ || !ready() || over_) return;
    const QString text = sayText();
    const auto cached = audioCache_.constFind(text);
    if (cached != audioCache_.constEnd()) {
        pmDetach(Voice::I().speak(text, {.audioPath = *cached}));
        return;
    }
    hearing_ = true;
    refresh();
    Json body = Json::object();
    body["text"] = ss(text);
    // The voice requested from the server is fixed.
    body["voice"] = "tristan";
    // Without the server's voice the sentence is still heard, in the speech voice.
    pmStart<Json>(
        this, Api::I().post(QStringLiteral("/api/say"), std::move(body)),
        [this, text](Json reply) {
            hearing_ = false;
            refresh();
            const QString path = str(field(reply, "audio"));
            if (!path.isEmpty()) audioCache_.insert(text, path);
            pmDetach(Voice::I().speak(text, {.audioPath = path}));
        },
        [this, text](const QString& message) {
            hearing_ = false;
            refresh();
            toastError(message.isEmpty() ? kServerErrorText : message);
            pmDetach(Voice::I().speak(text));
        });
}

// Errors are toasted only while the ride is visible.
void TaxiRide::toastError(const QString& message) {
    if (isVisible()) pmToast(this, message, true);
}

// The frame loads the game data and builds a TaxiRide from it; "again" reloads through the frame.
TaxiGame::TaxiGame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("taxiGame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new GameFrame(
        QStringLiteral("/api/games/taxi"), {.title = kTitle, .dark = true, .bare = true},
        [](QWidget* frame, const Json& data, std::function<void()> reload) -> QWidget* {
            Q_UNUSED(frame);
            return new TaxiRide(data, {.onAgain = std::move(reload)});
        },
        this);
    layout->addWidget(frame_);
}
