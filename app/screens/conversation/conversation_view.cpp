/*
 * Builds and refreshes the conversation screen's view: a stage of layers, with a slowly zooming
 * backdrop picture under a column of bubbles, panels and controls, plus an error page that
 * replaces the stage when starting fails. The build methods run once from the constructor and keep
 * each widget in a member. render() then reads everything from the ConversationScreen s_ and sets
 * visibility, texts and states, so it can run again after any change. Frosted panels and the
 * microphone paint from the picture itself, through callbacks that hold a QPointer to the view.
 * Taps on the controls call back into s_ rather than changing the view directly.
 */
#include "app/screens/conversation/conversation_view.h"

#include "app/screens/conversation/conversation.h"
#include "app/session/goal_text.h"
#include "app/speech/live.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/field.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/glass.h"
#include "app/ui/kit/image.h"
#include "app/ui/kit/kept.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/phone_frame.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/motion.h"
#include "app/ui/runs_text.h"
#include "app/ui/speech/meaning.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace kit;

namespace {

// Drops the second press of a double click on the widget it watches.
class DoubleClickIsOneTap : public QObject {
public:
    using QObject::QObject;

protected:
    // Only the double-click event is swallowed; returning true stops it before the widget sees it.
    // The first press and release of the pair still arrive, so one tap is still delivered.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonDblClick) {
            e->accept();
            return true;
        }
        // Every other event goes on to the watched widget unchanged.
        return QObject::eventFilter(watched, e);
    }
};

const QColor kTutorPage = QColor::fromRgba(0xFFF8CDB5);
const QColor kScenePage = QColor::fromRgba(0xFF2A1A14);
const QColor kBubble = QColor::fromRgba(0xFF6C3BFF);
const QColor kSound = QColor::fromRgba(0xFFA85A00);

// Children that fill the whole widget, one over the other, in the order added.
class Layers : public QWidget {
public:
    // Has no layout: the children are sized by hand in resizeEvent, so each one covers the whole
    // stage.
    explicit Layers(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void resizeEvent(QResizeEvent*) override {
        // Covers every child widget, including a picture made later by makePicture. That is why
        // makePicture also sets the picture's geometry itself when it creates it.
        for (QObject* o : children())
            if (auto* w = qobject_cast<QWidget*>(o)) w->setGeometry(rect());
    }
};

// Night at the top and the bottom, clear in between, so texts and controls stay readable;
// drawn once per size and painted with the picture into its kept frame: a gradient filled
// at each of the zoom's frames costs as much as the picture.
void paintShade(QPainter& p, const QRectF& box, QImage& kept, qreal dpr) {
    // The size is rounded to whole pixels, and it is also the size of the cached shade, so the
    // gradient is drawn again only when the box's size or the device pixel ratio changes.
    const QSize size = box.size().toSize();
    p.drawImage(box.topLeft(), pmKept(kept, size, dpr, [&size](QPainter& kp) {
                    QLinearGradient g(0, 0, 0, size.height());
                    // Stops: 65% night at the top, clear from 22% to 42% of the height, then a
                    // ramp to 94% at 78% that holds to the bottom. At a height of 800 this is
                    // clear from 176 to 336 px and fully shaded below 624 px.
                    g.setColorAt(0, Pm::alpha(Pm::night, 0.65));
                    g.setColorAt(0.22, Pm::alpha(Pm::night, 0));
                    g.setColorAt(0.42, Pm::alpha(Pm::night, 0));
                    g.setColorAt(0.78, Pm::alpha(Pm::night, 0.94));
                    g.setColorAt(1, Pm::alpha(Pm::night, 0.94));
                    kp.fillRect(QRect(QPoint(0, 0), size), g);
                }));
}

}  // namespace

// One bar per goal, side by side; a reached goal fills green from the left over 600 ms.
class GoalBars : public QWidget {
public:
    // The 600 ms clock drives every bar at once; its ticks blend each bar from from_ toward to_.
    explicit GoalBars(QWidget* parent) : QWidget(parent), clock_(new PmClock(this, 600)) {
        setObjectName(QStringLiteral("talk.goalBars"));
        setFixedHeight(5);
        connect(clock_, &PmClock::ticked, this, [this](double v) {
            // Eased progress e goes from 0 to 1. A bar going from 0 to 1 is about 0.88 full at the
            // halfway tick, because outCubic front-loads the motion.
            const double e = ease::outCubic(v);
            for (int i = 0; i < shown_.size(); ++i) shown_[i] = from_[i] + (to_[i] - from_[i]) * e;
            update();
        });
    }
    // done may be shorter than goals: bars without an entry stay empty (target 0), and extra
    // entries are ignored.
    void set(int goals, const QVector<bool>& done) {
        QVector<double> to(goals, 0.0);
        for (int i = 0; i < goals && i < done.size(); ++i) to[i] = done[i] ? 1.0 : 0.0;
        // With no goals the row is hidden, so it takes no space in the column.
        setVisible(goals > 0);
        // Unchanged targets return before the clock restarts, so repeated renders don't replay the
        // fill.
        if (to == to_) return;
        // A change in the number of goals resets every bar to empty. Otherwise the new animation
        // starts from where the bars are now, even in the middle of an earlier one.
        if (shown_.size() != goals) shown_ = QVector<double>(goals, 0.0);
        from_ = shown_;
        to_ = to;
        clock_->forward();
    }
    QVector<double> targets() const { return to_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const int n = int(shown_.size());
        if (n == 0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Each bar's width shares what is left after the gaps. With width 300 and 3 goals, w =
        // (300 - 10) / 3 ≈ 96.7, and the bars start at x = 0, 101.7 and 203.3. The radius of half
        // the height gives pill ends.
        const qreal gap = 5, w = (width() - gap * (n - 1)) / n, r = height() / 2.0;
        for (int i = 0; i < n; ++i) {
            const QRectF box(i * (w + gap), 0, w, height());
            p.setBrush(Pm::alpha(Pm::white, 0.28));
            p.drawRoundedRect(box, r, r);
            // Below this the green fill would be a sliver narrower than its own rounded ends, so
            // it is skipped.
            if (shown_[i] > 0.001) {
                p.setBrush(Pm::green);
                // The green fill is drawn over the translucent white track, with the same corner
                // radius.
                p.drawRoundedRect(QRectF(box.left(), 0, w * shown_[i], height()), r, r);
            }
        }
    }

private:
    PmClock* clock_;
    // from_ and to_ hold the start and end of the current animation; shown_ is what paintEvent
    // draws. After set() all three have one entry per goal.
    QVector<double> from_, to_, shown_;
};

// A speech bubble: a filled rounded box with one corner less rounded.
class Bubble : public QWidget {
public:
    // The inner layout is built on this widget, so callers add the bubble's content through
    // column(). The margins keep the text off the curved edges.
    Bubble(QColor colour, PmCorners corners, QWidget* parent = nullptr) : QWidget(parent), colour_(colour), corners_(corners), column_(new QVBoxLayout(this)) {
        column_->setContentsMargins(14, 10, 14, 10);
        column_->setSpacing(2);
        setMinimumWidth(120);
    }
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        QPainterPath path;
        // The outline is traced clockwise from the end of the top-left corner. Each arcTo also
        // draws a straight edge from the current point to where its arc starts, so four arcs give
        // the four sides. The corner radii come from corners_, so a bubble made with one small
        // radius gets one sharper corner.
        path.moveTo(r.left() + corners_.topLeft, r.top());
        path.arcTo(QRectF(r.right() - 2 * corners_.topRight, r.top(), 2 * corners_.topRight, 2 * corners_.topRight), 90, -90);
        path.arcTo(QRectF(r.right() - 2 * corners_.bottomRight, r.bottom() - 2 * corners_.bottomRight, 2 * corners_.bottomRight, 2 * corners_.bottomRight), 0, -90);
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * corners_.bottomLeft, 2 * corners_.bottomLeft, 2 * corners_.bottomLeft), 270, -90);
        path.arcTo(QRectF(r.left(), r.top(), 2 * corners_.topLeft, 2 * corners_.topLeft), 180, -90);
        path.closeSubpath();
        p.fillPath(path, colour_);
    }

private:
    QColor colour_;
    PmCorners corners_;
    QVBoxLayout* column_;
};

namespace {

// The send button of the typed answer: an orange disc with a white arrow up, drawn in its middle.
class SendButton : public Pressable {
public:
    // Has a fixed 44 px size to match the typing field's height, which is also 44.
    explicit SendButton(std::function<void()> onTap) {
        setOnTap(std::move(onTap));
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFFFF9A3D));
        p.drawEllipse(QRectF(rect()));
        const QPointF c = QRectF(rect()).center();
        p.setPen(QPen(Pm::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The arrow's shaft runs 16 px through the middle; the head is an open polyline meeting at
        // the shaft's top, 8 px above the centre.
        p.drawLine(c + QPointF(0, 8), c + QPointF(0, -8));
        const QPointF head[] = {c + QPointF(-6.5, -1.5), c + QPointF(0, -8), c + QPointF(6.5, -1.5)};
        p.drawPolyline(head, 3);
    }
};

// A small round cross that closes a panel.
Pressable* closeCross(const QString& name, std::function<void()> onTap) {
    // Sets an accessible name, because the glyph alone would be read out as a symbol rather than
    // "Close".
    auto* cross = new Pressable(pmText(QStringLiteral("✕"), Pm::text(13, {.color = Pm::muted, .weight = 800})), std::move(onTap));
    cross->setObjectName(name);
    cross->setAccessibleName(QStringLiteral("Close"));
    cross->setFixedSize(28, 28);
    return cross;
}

GmChip* controlChip(const QString& label, const QString& name, std::function<void()> onTap, QColor background, QColor ink) {
    // All four bottom chips share this look and differ only in their colours and their action.
    auto* chip = new GmChip(label, {.background = background, .ink = ink, .bordered = true, .onTap = std::move(onTap), .padding = {12, 8, 12, 8}, .fontSize = 12.5});
    chip->setObjectName(name);
    // The picture's zoom repaints the controls over it at each of its frames.
    PmEffect::keep(chip);
    return chip;
}

QString soundOf(const Json& m) {
    // An empty result means the idea or guide has no sound field; callers then hide the row or
    // leave it empty.
    const QString sound = str(field(m, "sound"));
    return sound.isEmpty() ? QString() : QStringLiteral("Sounds like: ") + sound;
}

}  // namespace

ConversationView::ConversationView(ConversationScreen* screen) : QWidget(screen), s_(screen) {
    setObjectName(QStringLiteral("talk.view"));
    // page stacks the stage and the error page in one column; renderFailure keeps exactly one of
    // the two visible.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // mic_ is assigned inside buildStage, through buildColumn and buildControls, so the tab order
    // below can use it.
    stage_ = buildStage();
    layout->addWidget(stage_);
    // The microphone, the page's main control, is the next stop after Close, where the
    // keyboard arrives: the chips and the rest follow it.
    if (auto* close = stage_->findChild<QWidget*>(QStringLiteral("talk.close"))) QWidget::setTabOrder(close, mic_);

    errorPage_ = new QWidget;
    errorPage_->setObjectName(QStringLiteral("talk.errorPage"));
    auto* el = new QVBoxLayout(errorPage_);
    el->setContentsMargins(14, 14, 14, 20);
    auto* top = new QHBoxLayout;
    // The error page has its own close chip, because the stage and its close chip are hidden while
    // this page shows.
    auto* close = new PmChip(QStringLiteral("✕"), {.onTap = [this] { s_->leave(); }});
    close->setObjectName(QStringLiteral("talk.errorClose"));
    close->setAccessibleName(QStringLiteral("Close"));
    top->addWidget(close);
    top->addStretch(1);
    el->addLayout(top);
    el->addStretch(1);
    // A placeholder with no message. renderFailure deletes and rebuilds it with the real error
    // each time a failure is rendered.
    problem_ = new PmProblem(QString(), [this] { s_->retryStart(); });
    problem_->setObjectName(QStringLiteral("talk.problem"));
    el->addWidget(problem_);
    el->addStretch(2);
    layout->addWidget(errorPage_);
    // Hidden until the first render reports a start error.
    errorPage_->hide();

    // The frame wraps the whole page; placeToast later uses frame_->page() to find the page's
    // area.
    frame_ = new PhoneFrame(page, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);
}

QWidget* ConversationView::buildStage() {
    auto* stage = new Layers;
    stage->setObjectName(QStringLiteral("talk.stage"));
    // Starts with no image and the default emoji. renderHead compares against this same pair, so a
    // scene without image or emoji never rebuilds the picture.
    makePicture(stage, QString(), QStringLiteral("🍁"));
    buildColumn(stage);
    return stage;
}

void ConversationView::makePicture(QWidget* stage, const QString& path, const QString& emoji) {
    // Tutor scenes anchor the picture to the top centre while other scenes centre it, so a cover
    // fit crops differently for the two kinds.
    const bool tutor = s_->kind == QLatin1String("tutor");
    // Deleting the old picture also deletes the zoom clock parented to it, so only one zoom runs
    // at a time. The callbacks check picture_ before they use it.
    delete picture_;
    picture_ = new PmImage(path,
                           {.emoji = emoji,
                            .fit = PmFit::cover,
                            .alignment = tutor ? (Qt::AlignTop | Qt::AlignHCenter) : Qt::AlignCenter,
                            .over = [this](QPainter& p, const QRectF& box) { paintShade(p, box, shade_, devicePixelRatioF()); }},
                           stage);
    picture_->setObjectName(QStringLiteral("talk.picture"));
    picture_->setProperty("emoji", emoji);
    picture_->setGeometry(stage->rect());
    // Sent to the bottom of the stage so the column of panels stays above it.
    picture_->lower();
    picture_->show();
    // The picture zooms itself from a copy scaled once, a few frames a second: an effect
    // would render it, and repaint the whole page over it, at every frame. A frame comes
    // once its corners (what moves most) have gone a step, at the pace of every backdrop's
    // slow zoom.
    PmImage* picture = picture_;
    // Starts at 1.03 so the cover fit has a margin to move in. The clock then sweeps the zoom
    // across 1.03 to 1.12 over 24 s.
    picture->setZoom(1.03, {});
    auto* zoom = new PmClock(picture, 24000);
    zoom->setFrameInterval(kSlowZoomFrameMs);
    // The step measures how far a corner has moved, in pixels: the zoom change times half the
    // diagonal. For a 400 × 800 picture the half diagonal is about 447, so a full sweep moves the
    // corners by about 40 px.
    zoom->setStep([picture](double z) { return 0.09 * z * 0.5 * std::hypot(picture->width(), picture->height()); }, kSlowZoomStep);
    connect(zoom, &PmClock::ticked, picture, [picture](double z) { picture->setZoom(1.03 + 0.09 * z, {}); });
    zoom->bounce();
}

GlassOptions ConversationView::frosted(GlassOptions options) {
    // The panels frost the picture's own blurred copy under its zoom, not the page rendered
    // and blurred again at each of the zoom's frames.
    QPointer<ConversationView> self(this);
    // A picture's blurred copy is only reachable while both the view and picture_ exist. The
    // backdrop returns false otherwise, for example when it is called after the view is gone or
    // between pictures.
    options.kept = true;
    options.backdrop = [self](QPainter& p, const Glass& panel) {
        // The 14 sets the blur; the area to frost is computed on demand from the panel's solid
        // area.
        return self && self->picture_ && self->picture_->paintFrost(p, panel, 14, [&panel] { return panel.solidArea(); });
    };
    return options;
}

QWidget* ConversationView::buildColumn(QWidget* parent) {
    // Parented to the stage so the Layers resize stretches it over the picture.
    auto* column = new QWidget(parent);
    column->setObjectName(QStringLiteral("talk.column"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(14, 12, 14, 16);
    col->setSpacing(8);
    col->addLayout(buildTopRow());
    bars_ = new GoalBars(column);
    col->addWidget(bars_);
    // The stretch pushes every panel below it to the bottom, over the picture's shaded lower part.
    // Only the top row and the goal bars stay at the top.
    col->addStretch(1);
    col->addWidget(buildPartner());
    col->addWidget(buildHint());
    // Right-aligned, like the recording bubble, so the learner's words sit on the opposite side
    // from the partner's card.
    col->addWidget(buildLearner(), 0, Qt::AlignRight);
    col->addWidget(buildIdeas());
    col->addWidget(buildGuide());
    col->addWidget(buildRecording());
    col->addWidget(buildNextGoal());
    col->addWidget(buildStatus());
    col->addWidget(buildTyping());
    col->addLayout(buildControls());
    return column;
}

// Close, place and title, captions.
QLayout* ConversationView::buildTopRow() {
    auto* top = new QHBoxLayout;
    // onDark picks the chip look for the shaded top of the picture.
    auto* close = new PmChip(QStringLiteral("✕"), {.onDark = true, .onTap = [this] { s_->leave(); }});
    close->setObjectName(QStringLiteral("talk.close"));
    close->setAccessibleName(QStringLiteral("Close"));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    // Both titles are limited to one line, so a long place or title cannot push the goal bars
    // down.
    place_ = pmText(QString(), Pm::label(Pm::alpha(Pm::white, 0.7)), QStringLiteral("talk.place"));
    place_->setAlignment(Qt::AlignHCenter);
    place_->setMaxLines(1);
    title_ = pmText(QString(), Pm::display(18, {.color = Pm::white}), QStringLiteral("talk.title"));
    title_->setAlignment(Qt::AlignHCenter);
    title_->setMaxLines(1);
    titles->addWidget(place_);
    titles->addWidget(title_);
    captionsChip_ = new PmChip(QStringLiteral("CC"), {.onDark = true, .onTap = [this] { s_->toggleCaptions(); }});
    captionsChip_->setObjectName(QStringLiteral("talk.captions"));
    captionsChip_->setAccessibleName(QStringLiteral("Captions"));
    top->addWidget(close, 0, Qt::AlignTop);
    top->addLayout(titles, 1);
    top->addWidget(captionsChip_, 0, Qt::AlignTop);
    // Like the bottom chips, these sit over the zooming picture and are kept so its frames do not
    // repaint them.
    PmEffect::keep(close);
    PmEffect::keep(captionsChip_);
    PmEffect::keep(place_);
    PmEffect::keep(title_);
    return top;
}

// The partner's bubble: who speaks and in what mood, the line, its meaning.
QWidget* ConversationView::buildPartner() {
    // The radii differ by one corner, giving the card a speech-bubble point.
    partner_ = new Glass(nullptr, frosted({.padding = {14, 12, 14, 12}, .light = true, .radius = PmCorners(20, 20, 20, 6)}));
    partner_->setObjectName(QStringLiteral("talk.partner"));
    auto* who = new QHBoxLayout;
    who->setSpacing(8);
    character_ = new PmLabel(QString(), Pm::coral);
    character_->setObjectName(QStringLiteral("talk.character"));
    moodLine_ = pmText(QString(), Pm::text(12, {.color = Pm::muted}), QStringLiteral("talk.mood"));
    moodLine_->setWrap(false);
    who->addWidget(character_);
    who->addWidget(moodLine_);
    who->addStretch(1);
    partner_->column()->addLayout(who);
    // The karaoke line dims the words not yet reached; renderKaraoke and renderPartner move its
    // progress.
    line_ = new Karaoke(QString(), 1, {.style = Pm::display(17, {.height = 1.35, .weight = 700}), .dim = QColor::fromRgba(0x55000000)});
    line_->setObjectName(QStringLiteral("talk.line"));
    gloss_ = new Meaning({});
    gloss_->setObjectName(QStringLiteral("talk.gloss"));
    // Shown instead of the line and its meaning when captions are off, as set by renderPartner.
    listen_ = pmText(QStringLiteral("🔊 Listen carefully…"), Pm::text(14, {.color = Pm::muted, .weight = 600}), QStringLiteral("talk.listen"));
    partner_->column()->addWidget(line_);
    partner_->column()->addWidget(gloss_);
    partner_->column()->addWidget(listen_);
    return partner_;
}

QWidget* ConversationView::buildHint() {
    hintPanel_ = new Glass(nullptr, frosted({.padding = {12, 10, 8, 10}, .light = true}));
    hintPanel_->setObjectName(QStringLiteral("talk.hintPanel"));
    auto* hrow = new QHBoxLayout;
    hrow->setSpacing(8);
    hrow->addWidget(pmText(QStringLiteral("💡"), Pm::text(18)), 0, Qt::AlignTop);
    auto* hcol = new QVBoxLayout;
    hcol->setSpacing(2);
    hintText_ = pmText(QString(), Pm::text(14, {.weight = 600}), QStringLiteral("talk.hintText"));
    hintStart_ = pmText(QString(), Pm::display(15, {.color = Pm::violet, .weight = 700}), QStringLiteral("talk.hintStart"));
    hintGloss_ = new Meaning({});
    hintGloss_->setObjectName(QStringLiteral("talk.hintGloss"));
    hcol->addWidget(hintText_);
    hcol->addWidget(hintStart_);
    hcol->addWidget(hintGloss_);
    hrow->addLayout(hcol, 1);
    // Closing goes through s_; the panel hides on the next render, when s_->hint() is empty.
    hrow->addWidget(closeCross(QStringLiteral("talk.hintClose"), [this] { s_->closeHint(); }), 0, Qt::AlignTop);
    hintPanel_->column()->addLayout(hrow);
    return hintPanel_;
}

// What the learner said.
QWidget* ConversationView::buildLearner() {
    // Uses the same colour and corners as the recording bubble, so the heard sentence replaces the
    // live one in the same place.
    learner_ = new Bubble(kBubble, PmCorners(20, 20, 6, 20));
    learner_->setObjectName(QStringLiteral("talk.learner"));
    learnerText_ = pmText(QString(), Pm::text(15, {.color = Pm::white, .weight = 700}), QStringLiteral("talk.heard"));
    learnerGloss_ = new Meaning({.onDark = true});
    learnerGloss_->setObjectName(QStringLiteral("talk.heardGloss"));
    learner_->column()->addWidget(learnerText_);
    learner_->column()->addWidget(learnerGloss_);
    return learner_;
}

// The ideas' panel; its list is made by renderIdeas().
QWidget* ConversationView::buildIdeas() {
    ideasPanel_ = new Glass(nullptr, frosted({.padding = {14, 10, 8, 10}, .light = true}));
    ideasPanel_->setObjectName(QStringLiteral("talk.ideasPanel"));
    auto* irow = new QHBoxLayout;
    irow->addWidget(new PmLabel(QStringLiteral("You could say"), Pm::coral));
    irow->addStretch(1);
    irow->addWidget(closeCross(QStringLiteral("talk.ideasClose"), [this] { s_->closeIdeas(); }));
    ideasPanel_->column()->addLayout(irow);
    // The list body is swapped in by renderIdeas; renderHelp caps the scroll area's height to a
    // share of the window.
    ideasScroll_ = new QScrollArea;
    ideasScroll_->setWidgetResizable(true);
    ideasScroll_->setFrameShape(QFrame::NoFrame);
    // Transparent, so the frosted glass shows through behind the ideas.
    ideasScroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    pmThinScrollBars(ideasScroll_, Pm::alpha(Pm::ink, 0.22));
    ideasPanel_->column()->addWidget(ideasScroll_);
    return ideasPanel_;
}

// "Say this": the chosen idea, its words lit as they are heard.
QWidget* ConversationView::buildGuide() {
    guidePanel_ = new Glass(nullptr, frosted({.padding = {14, 10, 8, 12}, .light = true}));
    guidePanel_->setObjectName(QStringLiteral("talk.guidePanel"));
    auto* grow = new QHBoxLayout;
    grow->addWidget(new PmLabel(QStringLiteral("Say this"), Pm::coral));
    grow->addStretch(1);
    grow->addWidget(closeCross(QStringLiteral("talk.guideClose"), [this] { s_->closeGuide(); }));
    guidePanel_->column()->addLayout(grow);
    // LiveWords compares its target with what it is told was heard; renderGuideHeard feeds it the
    // live transcript.
    guideWords_ = new LiveWords(QString(), QString(), 19, Qt::AlignLeft);
    guideWords_->setObjectName(QStringLiteral("talk.guideWords"));
    guideMeaning_ = pmText(QString(), Pm::text(13, {.color = Pm::muted}), QStringLiteral("talk.guideMeaning"));
    guideSound_ = pmText(QString(), Pm::text(12.5, {.color = kSound, .weight = 700}), QStringLiteral("talk.guideSound"));
    guidePanel_->column()->addWidget(guideWords_);
    guidePanel_->column()->addWidget(guideMeaning_);
    guidePanel_->column()->addWidget(guideSound_);
    return guidePanel_;
}

// While recording: the live transcript and the voice's level.
QWidget* ConversationView::buildRecording() {
    recHolder_ = new QWidget;
    auto* rl = new QVBoxLayout(recHolder_);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(6);
    recording_ = new Bubble(kBubble, PmCorners(20, 20, 6, 20));
    recording_->setObjectName(QStringLiteral("talk.recording"));
    liveText_ = pmText(QString(), Pm::text(15, {.color = Pm::white, .weight = 700}), QStringLiteral("talk.live"));
    recording_->column()->addWidget(liveText_);
    rl->addWidget(recording_, 0, Qt::AlignRight);
    wave_ = new WaveBars(0, {.colour = Pm::coral, .count = 22});
    wave_->setObjectName(QStringLiteral("talk.wave"));
    rl->addWidget(wave_, 0, Qt::AlignHCenter);
    // Live transcript changes arrive between full renders and update only the guide and the live
    // bubble, not the whole view.
    connect(&Live::I(), &Live::textChanged, this, [this] { renderGuideHeard(); });
    return recHolder_;
}

QWidget* ConversationView::buildNextGoal() {
    // Dark glass (light false) behind white text, unlike the light panels above it.
    nextGoal_ = new Glass(nullptr, frosted({.padding = {14, 9, 14, 9}, .light = false, .radius = PmCorners(14)}));
    nextGoal_->setObjectName(QStringLiteral("talk.nextGoal"));
    Toast::keepClear(nextGoal_);
    // RunsText takes coloured runs; renderFoot sets an amber label followed by the goal in white.
    nextGoalText_ = new RunsText(Pm::text(13.5, {.color = Pm::white, .weight = 600}), Qt::AlignLeft);
    nextGoalText_->setObjectName(QStringLiteral("talk.nextGoalText"));
    nextGoal_->column()->addWidget(nextGoalText_);
    return nextGoal_;
}

QWidget* ConversationView::buildStatus() {
    status_ = pmText(QString(), Pm::text(14, {.color = Pm::white, .weight = 700}), QStringLiteral("talk.status"));
    status_->setAlignment(Qt::AlignHCenter);
    // A server's message can be any length: the microphone below must stay in view.
    status_->setMaxLines(ConversationView::kStatusLines);
    PmEffect::keep(status_);
    return status_;
}

// The typed answer: its field and the send button.
QWidget* ConversationView::buildTyping() {
    typingRow_ = new QWidget;
    typingRow_->setObjectName(QStringLiteral("talk.typing"));
    auto* tl = new QHBoxLayout(typingRow_);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(8);
    input_ = new PmField(
        {.hint = QStringLiteral("Écrivez en français…"), .style = Pm::text(15), .height = 44, .radius = 22, .outline = 0, .focusOutline = 0, .margins = {16, 0, 16, 0}});
    input_->setObjectName(QStringLiteral("talk.input"));
    // Enter in the field and the send button both go to sendTyped, which reads the text back
    // through typed().
    connect(input_, &QLineEdit::returnPressed, this, [this] { s_->sendTyped(); });
    auto* send = new SendButton([this] { s_->sendTyped(); });
    send->setObjectName(QStringLiteral("talk.send"));
    send->setAccessibleName(QStringLiteral("Send"));
    tl->addWidget(input_, 1);
    tl->addWidget(send);
    return typingRow_;
}

// Ideas and hint at the left, the microphone in the middle, again and type at the right.
QLayout* ConversationView::buildControls() {
    auto* bottom = new QHBoxLayout;
    // Equal stretch on the left and right columns keeps the microphone centred whatever the chip
    // labels are.
    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    ideasChip_ = controlChip(
        QStringLiteral("💬 Ideas"), QStringLiteral("talk.ideas"), [this] { s_->toggleIdeas(); }, Pm::alpha(Pm::amber, 0.22), Pm::amber);
    hintChip_ = controlChip(
        QStringLiteral("💡 Hint"), QStringLiteral("talk.hint"), [this] { s_->askHint(); }, Pm::alpha(Pm::white, 0.14), Pm::white);
    left->addWidget(ideasChip_, 0, Qt::AlignLeft);
    left->addWidget(hintChip_, 0, Qt::AlignLeft);
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    againChip_ = controlChip(
        QStringLiteral("🐢 Again"), QStringLiteral("talk.again"), [this] { s_->speakAgain(); }, Pm::alpha(Pm::white, 0.14), Pm::white);
    typeChip_ = controlChip(
        QStringLiteral("⌨️ Type"), QStringLiteral("talk.type"), [this] { s_->setTyping(!s_->typing()); }, Pm::alpha(Pm::white, 0.14), Pm::white);
    right->addWidget(againChip_, 0, Qt::AlignRight);
    right->addWidget(typeChip_, 0, Qt::AlignRight);
    // The button stands on the picture: drawn over a copy of it, its pulse repaints it alone.
    QPointer<ConversationView> self(this);
    mic_ = new MicButton(MicState::waiting, [this] { s_->micTap(); },
                         {.size = 72, .backdrop = [self](QPainter& p, const QWidget& button) { return self && self->picture_ && self->picture_->paintBehind(p, button); }});
    mic_->setObjectName(QStringLiteral("talk.mic"));
    mic_->setAccessibleName(QStringLiteral("Microphone"));
    // A double click is one tap: its second half would stop the recording it just started.
    mic_->installEventFilter(new DoubleClickIsOneTap(mic_));
    bottom->addLayout(left, 1);
    bottom->addWidget(mic_, 0, Qt::AlignCenter);
    bottom->addLayout(right, 1);
    return bottom;
}

// Paints nothing of its own; the stage, the error page and the phone frame draw everything.
void ConversationView::paintEvent(QPaintEvent*) {}

QString ConversationView::typed() const { return input_->text(); }
void ConversationView::setTyped(const QString& t) { input_->setText(t); }
void ConversationView::dropFocus() { input_->clearFocus(); }
bool ConversationView::typedHasFocus() const { return input_->hasFocus(); }
void ConversationView::focusTyped() {
    // Does nothing while the typing row is hidden.
    if (input_->isVisible()) input_->setFocus(Qt::OtherFocusReason);
}

void ConversationView::placeToast(QWidget* toast) const {
    // Needs the page and a visible microphone, because the toast is placed above the bottom
    // controls. If either is missing, the toast keeps its current geometry.
    if (!toast || !frame_ || !frame_->page() || !mic_ || !mic_->isVisible()) return;
    QWidget* host = toast->parentWidget();
    if (!host) return;
    const QWidget* page = frame_->page();
    // The page's rectangle, mapped into the toast's parent, so the toast lines up with the phone
    // page rather than with its host.
    const QRect area(page->mapTo(host, QPoint(0, 0)), page->size());
    int top = mic_->mapTo(host, QPoint(0, 0)).y();
    const QWidget* controls[] = {ideasChip_, againChip_, typingRow_};
    // The highest visible control gives the top edge. Ideas and Again stand for the two chip
    // columns, and the typing row sits above them when shown.
    for (const QWidget* w : controls)
        if (w && w->isVisible()) top = std::min(top, w->mapTo(host, QPoint(0, 0)).y());
    const int w = std::max(120, area.width() - 32);
    // When the layout supports height-for-width, the height comes from the toast's real width, so
    // wrapped text fits.
    const int h = toast->layout() && toast->layout()->hasHeightForWidth() ? toast->layout()->totalHeightForWidth(w) : toast->sizeHint().height();
    // The toast ends 12 px above that edge but never starts within 16 px of the page top. With the
    // page at 0, a control top of 560 and h = 60, y = 488; on a 390 px page the width is 358.
    toast->setGeometry(area.left() + 16, std::max(area.top() + 16, top - 12 - h), w, h);
}

// Light refreshes for frequent updates that touch only one widget each, without a full render.
void ConversationView::renderKaraoke() { line_->setProgress(s_->karaoke()); }
void ConversationView::renderLevel() { wave_->setLevel(s_->micLevel()); }

void ConversationView::renderGuideHeard() {
    const MicState m = s_->micState();
    const QString live = Live::I().text();
    // The guide shows heard words only while recording or thinking; at any other time it is given
    // an empty string, so no words are lit.
    if (s_->guide()) guideWords_->setHeard(m == MicState::recording || m == MicState::thinking ? live : QString());
    // The live bubble's text changes only while recording, so during thinking it keeps the last
    // transcript.
    if (m == MicState::recording)
        liveText_->setText(live.isEmpty() ? QStringLiteral("Speak now. Your words appear here…") : QStringLiteral("« ") + live + QStringLiteral(" »"));
    // Dimmed while the transcript is empty, so the prompt reads as a placeholder.
    liveText_->setColor(live.isEmpty() ? Pm::alpha(Pm::white, 0.7) : Pm::white);
}

void ConversationView::renderIdeas() {
    const auto& ideas = s_->ideas();
    // No ideas: the built flag is cleared so the list is rebuilt the next time ideas appear, even
    // when they equal ideasShown_.
    if (!ideas) {
        ideasBuilt_ = false;
        return;
    }
    // The same ideas as last time keep the existing body, along with its scroll position and
    // chips.
    if (ideasBuilt_ && ideasShown_ == *ideas) return;
    ideasBuilt_ = true;
    ideasShown_ = *ideas;
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 4, 8, 4);
    col->setSpacing(8);
    // An empty list still builds a body: the message, then the stretch below.
    if (ideas->empty()) {
        col->addWidget(pmText(QStringLiteral("No ideas right now. Try the hint."), Pm::text(14, {.color = Pm::muted}), QStringLiteral("talk.noIdeas")));
    }
    int i = 0;
    for (const Json& idea : *ideas) {
        // A one-pixel divider goes between ideas, never before the first one.
        if (i > 0) {
            auto* divider = new QWidget;
            divider->setFixedHeight(1);
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setStyleSheet(QStringLiteral("background:rgba(27,20,55,0.08);"));
            col->addWidget(divider);
        }
        auto* block = new QWidget;
        // Numbered from 0, in list order, such as talk.idea.0 and talk.idea.1.
        block->setObjectName(QStringLiteral("talk.idea.%1").arg(i));
        auto* bl = new QVBoxLayout(block);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->setSpacing(3);
        bl->addWidget(pmText(str(field(idea, "fr")), Pm::display(16.5, {.weight = 700}), QStringLiteral("talk.ideaFr")));
        bl->addWidget(pmText(str(field(idea, "meaning")), Pm::text(13, {.color = Pm::muted}), QStringLiteral("talk.ideaMeaning")));
        const QString sound = soundOf(idea);
        // The sound row is added only when the idea has a sound field.
        if (!sound.isEmpty()) bl->addWidget(pmText(sound, Pm::text(12.5, {.color = kSound, .weight = 700}), QStringLiteral("talk.ideaSound")));
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        const Json& copy = idea;  // each tap below keeps its own copy
        auto* hear = new PmChip(QStringLiteral("🔊 Hear it"), {.onTap = [this, copy] { s_->hearIdea(copy); }});
        hear->setObjectName(QStringLiteral("talk.hearIdea"));
        auto* say = new PmChip(QStringLiteral("Say this"), {.selected = true, .onTap = [this, copy] { s_->chooseIdea(copy); }});
        say->setObjectName(QStringLiteral("talk.sayIdea"));
        row->addWidget(hear);
        row->addWidget(say);
        row->addStretch(1);
        bl->addLayout(row);
        col->addWidget(block);
        ++i;
    }
    col->addStretch(1);
    // Taken out first: setWidget would delete the old body at once.
    if (QWidget* old = ideasScroll_->takeWidget()) old->deleteLater();
    ideasScroll_->setWidget(body);
    body->setAutoFillBackground(false);
    // The new body and the viewport must not paint over the glass backdrop; the viewport is set
    // again each time the body is replaced.
    ideasScroll_->viewport()->setAutoFillBackground(false);
}

void ConversationView::render() {
    // On failure, only the error page is refreshed and every other part of the view keeps its
    // previous state.
    if (renderFailure()) return;
    // The recording state is read once and shared, so the help and foot sections agree about it.
    const bool recording = s_->micState() == MicState::recording;
    renderHead();
    renderPartner();
    renderHint();
    renderHelp(recording);
    renderFoot(recording);
    // The palettes are set last, on every render, because the scene kind is read from s_ each
    // time.
    renderPage();
}

bool ConversationView::renderFailure() {
    const bool failed = s_->startError().has_value();
    // The stage and the error page are always opposite, so one of them fills the page.
    stage_->setVisible(!failed);
    errorPage_->setVisible(failed);
    if (!failed) return false;
    // Deleting the old problem removes it from the layout. Index 2 then falls after the top row
    // (0) and the first stretch (1), back between the two stretches.
    delete problem_;
    problem_ = new PmProblem(*s_->startError(), [this] { s_->retryStart(); });
    problem_->setObjectName(QStringLiteral("talk.problem"));
    static_cast<QVBoxLayout*>(errorPage_->layout())->insertWidget(2, problem_);
    problem_->show();
    return true;
}

// The picture, the place and title, the captions switch and the goal bars.
void ConversationView::renderHead() {
    const Json& meta = s_->meta();
    const QString image = str(field(meta, "image"));
    // Falls back to the same emoji used when the stage was built.
    const QString emoji = str(field(meta, "emoji"), QStringLiteral("🍁"));
    // The picture is rebuilt only when the path or the emoji it was made with differs, since
    // rebuilding restarts the zoom and drops its cached copies.
    if (picture_->path() != image || picture_->property("emoji").toString() != emoji) makePicture(stage_, image, emoji);
    place_->setText(str(field(meta, "place")).toUpper());
    title_->setText(str(field(meta, "title")));
    // Upper-case "CC" when captions are on, lower-case when they are off.
    captionsChip_->setText(s_->captions() ? QStringLiteral("CC") : QStringLiteral("cc"));
    bars_->set(int(s_->goals().size()), s_->done());
}

// The partner's card: who speaks, the mood, the line with its captions or "listen".
void ConversationView::renderPartner() {
    const Json& meta = s_->meta();
    // The card is hidden while there is no partner line, but its contents are still updated below.
    partner_->setVisible(!s_->partnerLine().isEmpty());
    character_->setLabel(str(field(meta, "character")));
    moodLine_->setText(ConversationScreen::moodSign(s_->mood()) + QStringLiteral(" ") + s_->mood());
    line_->setText(QStringLiteral("« ") + s_->partnerLine() + QStringLiteral(" »"));
    line_->setProgress(s_->karaoke());
    // With captions off, the line and its meaning hide and the listen prompt shows instead.
    line_->setVisible(s_->captions());
    gloss_->setVisible(s_->captions());
    if (s_->captions()) {
        // The meaning is updated only while captions show, so a hidden gloss keeps its last text.
        gloss_->setText(s_->partnerLine());
        gloss_->setMeaning(s_->lineGloss());
    }
    listen_->setVisible(!s_->captions());
}

void ConversationView::renderHint() {
    hintPanel_->setVisible(s_->hint().has_value());
    // Without a hint, the panel is hidden and its texts keep their old values.
    if (!s_->hint()) return;
    hintText_->setText(*s_->hint());
    // A missing start is treated as empty, which hides both the start and its meaning.
    const QString start = s_->hintStart().value_or(QString());
    hintStart_->setVisible(!start.isEmpty());
    hintGloss_->setVisible(!start.isEmpty());
    if (!start.isEmpty()) {
        hintStart_->setText(start + QStringLiteral(" …"));
        hintGloss_->setText(start);
        hintGloss_->setMeaning(s_->hintStartGloss().value_or(QString()));
    }
}

// What the learner said, the ideas, the sentence being practised and the recording.
void ConversationView::renderHelp(bool recording) {
    // The heard bubble gives way to the recording bubble while recording.
    learner_->setVisible(!s_->heard().isEmpty() && !recording);
    learnerText_->setText(QStringLiteral("« ") + s_->heard() + QStringLiteral(" »"));
    learnerGloss_->setText(s_->heard());

    // The panel hides while recording but renderIdeas still runs, so the list is ready when it
    // shows again.
    ideasPanel_->setVisible(s_->ideas().has_value() && !recording);
    renderIdeas();
    // The list may use 36% of the window height less 40 px, but never less than 80. A window of
    // 800 gives 248; one of 200 gives 80.
    if (window()) ideasScroll_->setMaximumHeight(std::max(80, int(window()->height() * 0.36) - 40));

    // The guide panel stays visible during recording, since the live words light it.
    guidePanel_->setVisible(s_->guide().has_value());
    if (s_->guide()) {
        guideWords_->setTarget(str(field(*s_->guide(), "fr")));
        guideMeaning_->setText(str(field(*s_->guide(), "meaning")));
        const QString sound = soundOf(*s_->guide());
        guideSound_->setText(sound);
        guideSound_->setVisible(!sound.isEmpty());
    }

    // The live bubble and the wave show only while recording.
    recHolder_->setVisible(recording);
    wave_->setLevel(s_->micLevel());
    // Brings the guide and live bubble in line with the current microphone state, not just with
    // transcript changes.
    renderGuideHeard();
}

// The next goal, the status, the typed answer, the chips and the microphone.
void ConversationView::renderFoot(bool recording) {
    int open = -1;
    // open is the first goal not yet done. A goal past the end of done() counts as open: with 3
    // goals and done {true}, open is 1. Once every goal is done, open stays -1.
    for (int i = 0; i < int(s_->goals().size()); ++i)
        if (i >= s_->done().size() || !s_->done()[i]) {
            open = i;
            break;
        }
    // The next goal is shown only when a goal is open, nothing is being recorded and the ideas
    // panel is closed.
    const bool showNext = open >= 0 && !recording && !s_->ideas();
    nextGoal_->setVisible(showNext);
    if (showNext) nextGoalText_->setRuns({{QStringLiteral("Next goal  "), Pm::amber}, {goalText(s_->goals()[size_t(open)]), Pm::white}});

    status_->setText(s_->status());
    status_->setVisible(!s_->status().isEmpty());
    typingRow_->setVisible(s_->typing());

    const MicState m = s_->micState();
    // Which chips are enabled comes from the screen's table for the microphone state and whether
    // ideas are being fetched; the view only applies it.
    const auto c = ConversationScreen::controlsFor(m, s_->ideasBusy());
    // While ideas are being fetched, the Ideas chip shows an ellipsis.
    ideasChip_->setText(s_->ideasBusy() ? QStringLiteral("…") : QStringLiteral("💬 Ideas"));
    ideasChip_->setChipEnabled(c.ideas);
    hintChip_->setChipEnabled(c.hint);
    againChip_->setChipEnabled(c.again);
    // The chip names the mode it switches to: "Speak" while typing, "Type" otherwise.
    typeChip_->setText(s_->typing() ? QStringLiteral("🎤 Speak") : QStringLiteral("⌨️ Type"));
    mic_->setState(m);
}

// Below every layer: the page's own colour, seen while the picture loads.
void ConversationView::renderPage() {
    const bool tutor = s_->kind == QLatin1String("tutor");
    QPalette pal = stage_->palette();
    // Tutor scenes get a light page colour and other scenes a dark one. It is seen wherever the
    // picture has not painted yet.
    pal.setColor(QPalette::Window, tutor ? kTutorPage : kScenePage);
    stage_->setPalette(pal);
    // The palette colour shows only with auto fill on, for the stage and the error page alike.
    stage_->setAutoFillBackground(true);
    errorPage_->setAutoFillBackground(true);
    QPalette ep = errorPage_->palette();
    ep.setColor(QPalette::Window, Pm::sand);
    errorPage_->setPalette(ep);
}
