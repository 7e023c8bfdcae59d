/*
 * Three hands-on tools, each writing a French line into its ToolLine: a number keypad, a clock
 * with gliding hands and a month calendar. Each tool builds its page once in its constructor
 * through page(), keeps pointers to the parts it changes, and sends every change through a single
 * refresh() or render() that rewrites the line and the look from its state. The numbers tool
 * watches its window for typed digits and its line for layout requests; the clock animates the
 * face towards each new time and rebuilds its two mode buttons when the mode flips; the calendar
 * shows or hides day cells built once.
 */
#include "app/screens/basics/tools.h"

#include "app/screens/basics/focus.h"
#include "app/screens/basics/logic.h"
#include "app/session/french.h"
#include "app/speech/say_clear.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/blur.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/draws.h"
#include "app/ui/kit/flow.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/shadow.h"
#include "app/ui/kit/text.h"
#include "app/ui/theme.h"

#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace kit;

namespace basics {

namespace {

// The chosen look is purple with white ink and the other lilac with purple ink; the object name
// lets a chip be found again by name.
GmChip* chip(const QString& text, std::function<void()> onTap, const QString& name, bool selected = false) {
    auto* c = new GmChip(text, {.background = selected ? Pm::purple : Pm::lilac, .ink = selected ? Pm::white : Pm::purple, .onTap = std::move(onTap)});
    c->setObjectName(name);
    return c;
}

// A keypad key: a white rounded tile with a soft shadow.
class Key : public Pressable {
public:
    // The object name "basics.key." plus the label is what eventFilter looks up, so typed digits
    // go through this very key; both must stay in step.
    Key(const QString& label, std::function<void()> onTap) : label_(label) {
        setObjectName(QStringLiteral("basics.key.") + label);
        setAccessibleName(label);
        setFixedHeight(54);
        setCursor(Qt::PointingHandCursor);
        setOnTap(std::move(onTap));
        PmShadow::attach(this, {.colour = Pm::alpha(Pm::ink, 0.08), .blur = 10, .offset = {0, 3}, .radius = 16});
    }

protected:
    // The fill is rounded by 16 px, the same radius the shadow is given, so the shadow follows the
    // tile's corners.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(box, Pm::white);
        p.setPen(Pm::ink);
        p.setFont(Pm::display(20, {.weight = 800}).font());
        p.drawText(rect(), Qt::AlignCenter, label_);
    }

private:
    QString label_;
};

// Gives owner its layout, so each tool calls it once; the column is handed back through the
// pointer, and callers here ignore the scroll returned.
FillScroll* page(QWidget* owner, QVBoxLayout** column) {
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new FillScroll({}, {.padding = {16, 8, 16, 20}});
    scroll->column()->setSpacing(12);
    outer->addWidget(scroll);
    *column = scroll->column();
    return scroll;
}

}  // namespace

// ---- numbers ----

NumbersTool::NumbersTool(QWidget* parent) : QWidget(parent), random_(pmNewRandom()) {
    setObjectName(QStringLiteral("basics.numbers"));
    QVBoxLayout* col;
    page(this, &col);
    line_ = new ToolLine(QString(), QString());
    col->addWidget(line_);
    figure_ = new PmText(QString(), Pm::display(44));
    figure_->setObjectName(QStringLiteral("basics.figure"));
    figure_->setAlignment(Qt::AlignHCenter);
    col->addWidget(figure_);
    auto* pad = new QGridLayout;
    pad->setSpacing(10);
    // Twelve labels fill four rows of three by k / 3 and k % 3: "7" at k = 6 goes to row 2, column
    // 0, and "⌫" at k = 11 to row 3, column 2.
    const QStringList keys{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                           QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("🎲"), QStringLiteral("0"), QStringLiteral("⌫")};
    // Each key's tap checks this guard first, so a tap that comes after the tool is gone does
    // nothing.
    QPointer<NumbersTool> self(this);
    for (int k = 0; k < keys.size(); ++k) {
        const QString& key = keys[k];
        pad->addWidget(new Key(key,
                               [self, key] {
                                   if (self) self->press(key);
                               }),
                       k / 3, k % 3);
    }
    col->addLayout(pad);
    col->addWidget(
        tipCard(QStringLiteral("70 is “sixty-ten” (soixante-dix), 80 is “four twenties” (quatre-vingts) and 90 is “four-twenty-ten” "
                               "(quatre-vingt-dix). Try 70 to 99 until it feels normal.")));
    QList<QWidget*> chips;
    // A tap replaces the whole typed string with the digits shown rather than adding to it.
    for (int n : {17, 21, 70, 71, 80, 91, 99, 100, 250, 1000, 2026}) {
        const QString digits = QString::number(n);
        chips << chip(
            digits,
            [self, digits] {
                if (self) self->setTyped(digits);
            },
            QStringLiteral("basics.number.") + digits);
    }
    col->addWidget(new PmFlow(chips));
    col->addStretch(1);
    // A child of the tool but never shown; reserveLine lays the longest numbers out in it with
    // this style to learn their height.
    measure_ = new PmText(QString(), Pm::display(22, {.color = Pm::white, .weight = 800}), this);
    measure_->hide();
    // The gloss comes later and changes the line's height: the room is worked out again.
    line_->installEventFilter(this);
    // The room left over lies above the chips, which keep to the card's foot.
    line_->column()->insertStretch(line_->column()->count() - 2, 1);
    // The first fill uses the typed default "21".
    refresh();
}

// A new width changes how the words wrap, so the reserved height is worked out again.
void NumbersTool::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    reserveLine();
}

void NumbersTool::reserveLine() {
    // Both parts are found by object name; if the text is missing or nothing has a width yet, the
    // height is left as it is.
    auto* text = line_->findChild<PmText*>(QStringLiteral("basics.toolText"));
    auto* gloss = line_->findChild<QWidget*>(QStringLiteral("basics.toolMeaning"));
    const int w = text ? text->width() : 0;
    if (!text || w <= 0 || line_->width() <= 0) return;
    // The numbers with the most words: every group of three said in full, with its tens.
    static const QStringList longest = [] {
        QStringList all;
        // Thirty-six numbers from six high and six low groups, for example 797 × 1000 + 971 =
        // 797971; sorted by length, the four longest are kept once for the whole program.
        for (int high : {777, 797, 977, 997, 971, 791})
            for (int low : {777, 797, 977, 997, 971, 791}) all << numberFr(high * 1000 + low);
        std::sort(all.begin(), all.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return all.mid(0, 4);
    }();
    int worst = 0;
    for (const QString& t : longest) {
        measure_->setText(t);
        // The tallest of the four at the text's present width is what the line must always have
        // room for.
        worst = std::max(worst, measure_->heightForWidth(w));
    }
    const int spacing = line_->column()->spacing();
    // A hidden gloss adds nothing; a shown one adds its height and the column's spacing.
    const int glossNow = gloss && !gloss->isHidden() ? gloss->heightForWidth(w) + spacing : 0;
    const QMargins around = gloss && gloss->layout() ? gloss->layout()->contentsMargins() : QMargins();
    // Room for a gloss of two lines at the 13 pt text's line height, with the gloss's own margins
    // and one spacing.
    const int glossRoom = int(std::ceil(2 * Pm::text(13).lineHeight())) + around.top() + around.bottom() + spacing;
    const int now = line_->heightForWidth(line_->width());
    // A negative answer means the line gives no height for a width, and nothing is changed.
    if (now < 0) return;
    // The present text and gloss are taken out and the worst cases put in: with now 200, text 40,
    // gloss 30, worst 90 and glossRoom 50, room is 200 − 40 − 30 + 90 + 50 = 270.
    const int room = now - text->heightForWidth(w) - glossNow + worst + std::max(glossNow, glossRoom);
    // Setting a minimum height brings a new layout request, which comes back here through
    // eventFilter; setting it only when it changes stops that going round without end.
    if (room != line_->minimumHeight()) line_->setMinimumHeight(room);
}

void NumbersTool::press(const QString& key) {
    // basics::press gets the current string, the key label and the tool's random generator, and
    // returns the new string.
    typed_ = basics::press(typed_, key, *random_);
    refresh();
}

void NumbersTool::setTyped(const QString& digits) {
    typed_ = digits;
    refresh();
}

void NumbersTool::refresh() {
    // The typed string is read as a 64-bit value, but the words are made from it cut to int.
    const qint64 n = valueOf(typed_);
    line_->set(numberFr(int(n)), grouped(n) + QStringLiteral(" · type any number up to 999 999"));
    figure_->setText(grouped(n));
}

void NumbersTool::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Already watching this window: nothing to change.
    if (typingIn_ == window()) return;
    // The tool may now be in another window, so the old one stops sending keys here first.
    if (typingIn_) typingIn_->removeEventFilter(this);
    typingIn_ = window();
    typingIn_->installEventFilter(this);
}

void NumbersTool::hideEvent(QHideEvent* e) {
    // A hidden tool takes no keys; the filter goes until the next show.
    if (typingIn_) typingIn_->removeEventFilter(this);
    typingIn_.clear();
    QWidget::hideEvent(e);
}

bool NumbersTool::eventFilter(QObject* watched, QEvent* e) {
    if (watched == line_) {
        // Layout requests on the line are watched only to redo reserveLine and are never
        // swallowed.
        if (e->type() == QEvent::LayoutRequest) reserveLine();
        return QWidget::eventFilter(watched, e);
    }
    // A key reaches the window when nothing on the way took it (no field has the focus).
    if (e->type() != QEvent::KeyPress || watched != typingIn_ || !isVisible()) return QWidget::eventFilter(watched, e);
    const auto* k = static_cast<QKeyEvent*>(e);
    // Keys held with Ctrl, Alt or Meta go on untouched, so window shortcuts still work; Shift is
    // let through.
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    QString label;
    if (k->key() == Qt::Key_Backspace) label = QStringLiteral("⌫");
    else if (k->text().size() == 1 && k->text()[0] >= QLatin1Char('0') && k->text()[0] <= QLatin1Char('9')) label = k->text();
    else return false;
    // Through the key on screen, so a sheet over the tool or a page coming in stops it too.
    auto* key = findChild<Pressable*>(QStringLiteral("basics.key.") + label);
    // If no such key exists or pmPress turns the press down, the key goes on to the window as
    // usual.
    if (!key || !pmPress(key)) return false;
    // A press taken by a key is used up here and goes no further.
    e->accept();
    return true;
}

// ---- clock ----

namespace {
// Room round the 210 px face for its shadow, which reaches 10 px lower and blurs outwards.
constexpr int kShadowSide = 12, kShadowFoot = 26;

// A fixed pixel size keeps the numerals the same size on any screen; painting and numeralBox both
// use it, so the boxes match the drawn ink.
QFont numeralFont() {
    QFont f = Pm::text(13, {.weight = 800}).font();
    f.setPixelSize(13);
    return f;
}
}  // namespace

ClockFace::ClockFace(double value, QWidget* parent) : QWidget(parent), value_(value) {
    setObjectName(QStringLiteral("basics.clockFace"));
    // The widget is 2 × 105 + 2 × 12 = 234 px wide and 2 × 105 + 26 = 236 px tall.
    setFixedSize(int(2 * kRadius) + 2 * kShadowSide, int(2 * kRadius) + kShadowFoot);
}

QRectF ClockFace::numeralBox(QPointF c, int i) {
    const QRectF ink = QFontMetricsF(numeralFont()).tightBoundingRect(QString::number(i));
    // A little beyond 0.8 r: nearer, the minute hand's round tip (78 + 2 px) still touches
    // the ink of 12, 3, 6 and 9.
    const QPointF at = handTip(c, i / 12.0, 0.84 * kRadius);
    // For i = 3 the point is 0.25 turns round at 0.84 × 105 = 88.2 px, straight to the right of
    // the centre, and the box is the numeral's ink centred there.
    return QRectF(at.x() - ink.width() / 2, at.y() - ink.height() / 2, ink.width(), ink.height());
}

void ClockFace::setValue(double value) {
    // An unchanged value skips the repaint; during a glide most frames bring a new value.
    if (value == value_) return;
    value_ = value;
    update();
}

QPointF ClockFace::handTip(QPointF c, double turns, double length) {
    // Turns start at 12 and go clockwise because y grows downwards: 0.25 turns gives (length, 0),
    // the 3 o'clock side.
    const double a = 2 * M_PI * turns;
    return c + QPointF(std::sin(a) * length, -std::cos(a) * length);
}

void ClockFace::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The centre is one radius from the top; the extra height below is for the shadow.
    const QPointF c(width() / 2.0, kRadius);
    const double r = kRadius;
    {
        // The shadow: a blurred dark disc 10 px lower.
        QRadialGradient g(c + QPointF(0, 10), r - 4 + 14);
        g.setColorAt(0, Pm::alpha(Pm::ink, 0.18));
        // The disc's radius is 105 − 4 + 14 = 115 px: dark to 87 px, which is 87 / 115 ≈ 0.76 of
        // it, then fading to clear; centred 10 px lower, it ends at 230 px, inside the 236 px
        // height.
        g.setColorAt((r - 4 - 14) / (r - 4 + 14), Pm::alpha(Pm::ink, 0.18));
        g.setColorAt(1, Pm::alpha(Pm::ink, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c + QPointF(0, 10), r - 4 + 14, r - 4 + 14);
    }
    p.setBrush(Pm::night);
    // The dark face and a white disc 6 px smaller leave a dark ring 6 px wide.
    p.drawEllipse(c, r, r);
    p.setBrush(Pm::white);
    p.drawEllipse(c, r - 6, r - 6);
    const QFont f = numeralFont();
    p.setFont(f);
    p.setPen(Pm::ink);
    // Each numeral's ink is centred on its point, so the hands keep clear of all twelve alike.
    const QFontMetricsF m(f);
    for (int i = 1; i <= 12; ++i) {
        const QString n = QString::number(i);
        const QRectF ink = m.tightBoundingRect(n);
        const QRectF box = numeralBox(c, i);
        // The tight bounding box is measured from the baseline point, so taking its top left away
        // gives the baseline point at which the ink fills the box.
        p.drawText(box.topLeft() - ink.topLeft(), n);
    }
    p.setPen(QPen(Pm::night, 6, Qt::SolidLine, Qt::RoundCap));
    // Both hands are worked out from value_, which may be fractional mid-glide, so they move
    // together frame by frame.
    p.drawLine(c, handTip(c, hourTurns(value_), kHourHand));
    p.setPen(QPen(Pm::coral, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, handTip(c, minuteTurns(value_), kMinuteHand));
    p.setPen(Qt::NoPen);
    p.setBrush(Pm::night);
    p.drawEllipse(c, 6, 6);
}

ClockTool::ClockTool(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("basics.clock"));
    QVBoxLayout* col;
    page(this, &col);
    line_ = new ToolLine(QString(), QString());
    col->addWidget(line_);
    // The face starts at 15 × 60 + 15 = 915 minutes, the default 15:15.
    face_ = new ClockFace(hour_ * 60 + minute_);
    col->addWidget(face_, 0, Qt::AlignHCenter);
    glide_ = new QVariantAnimation(this);
    glide_->setDuration(450);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The second control point's height of 1.275 lets the value run a little past the new time
    // before it settles there.
    curve.addCubicBezierSegment(QPointF(0.175, 0.885), QPointF(0.32, 1.275), QPointF(1, 1));
    glide_->setEasingCurve(curve);
    connect(glide_, &QVariantAnimation::valueChanged, face_, [this](const QVariant& v) { face_->setValue(v.toDouble()); });
    QPointer<ClockTool> self(this);
    QList<QWidget*> steps;
    steps << chip(
                 QStringLiteral("− 1 h"),
                 [self] {
                     if (self) self->step(-60);
                 },
                 QStringLiteral("basics.step.-60"))
          << chip(
                 QStringLiteral("− 5 min"),
                 [self] {
                     if (self) self->step(-5);
                 },
                 QStringLiteral("basics.step.-5"))
          << chip(
                 QStringLiteral("+ 5 min"),
                 [self] {
                     if (self) self->step(5);
                 },
                 QStringLiteral("basics.step.5"))
          << chip(
                 QStringLiteral("+ 1 h"),
                 [self] {
                     if (self) self->step(60);
                 },
                 QStringLiteral("basics.step.60"));
    col->addWidget(new PmFlow(steps, {.centred = true}));
    QList<QWidget*> presets;
    static const std::pair<int, int> kPresets[] = {{8, 0}, {12, 0}, {15, 15}, {18, 30}, {21, 45}, {0, 0}};
    for (auto [h, m] : kPresets) {
        const QString label = two(h) + QLatin1Char(':') + two(m);
        presets << chip(
            label,
            [self, hour = h, minute = m] {  // clang before 16 cannot capture a structured binding
                if (self) self->setTime(hour, minute);
            },
            QStringLiteral("basics.preset.") + label);
    }
    // Kept so the two mode buttons can be put back after it in the Tab order when they are
    // rebuilt.
    now_ = chip(
        QStringLiteral("Now"),
        [self] {
            if (!self) return;
            const QTime t = basics::now().time();
            self->setTime(t.hour(), t.minute());
        },
        QStringLiteral("basics.now"));
    presets << now_;
    col->addWidget(new PmFlow(presets, {.centred = true}));
    auto* modes = new QHBoxLayout;
    modes->setSpacing(10);
    // Everyday starts filled and 24-hour as a ghost, matching twentyFour_ being false, which
    // refresh's swap relies on.
    everyday_ = new PmButton(QStringLiteral("Everyday"), [self] {
        if (self) self->setTwentyFour(false);
    });
    everyday_->setObjectName(QStringLiteral("basics.everyday"));
    formal_ = new PmButton(QStringLiteral("24-hour"),
                           [self] {
                               if (self) self->setTwentyFour(true);
                           },
                           {.ghost = true});
    formal_->setObjectName(QStringLiteral("basics.twentyFour"));
    modes->addWidget(everyday_, 1);
    modes->addWidget(formal_, 1);
    col->addLayout(modes);
    col->addStretch(1);
    refresh();
}

void ClockTool::step(int minutes) {
    const int t = stepped(hour_, minute_, minutes);
    // stepped returns minutes since midnight, split into hour and minute: 975 gives 16:15.
    setTime(t / 60, t % 60);
}

void ClockTool::setTime(int hour, int minute) {
    hour_ = hour;
    minute_ = minute;
    // The glide is stopped and restarted from where the hands are drawn now, so a press during a
    // glide goes on from there without a jump.
    glide_->stop();
    glide_->setStartValue(face_->value());
    glide_->setEndValue(double(hour_ * 60 + minute_));
    glide_->start();
    refresh();
}

void ClockTool::setTwentyFour(bool on) {
    twentyFour_ = on;
    refresh();
}

void ClockTool::refresh() {
    // The mode button pressed is made again in its new look: the keyboard goes on to it.
    const PmFocusHandoff handoff(this);
    // Read before any button is replaced, along with the handoff made just above.
    const Qt::FocusReason why = pmHandReason();
    line_->set(clockLine(hour_, minute_, twentyFour_), clockNote(hour_, minute_, twentyFour_));
    // The mode in force is filled, the other a ghost; rebuilt since the look is fixed at creation.
    auto swap = [this](PmButton*& b, const QString& label, const QString& name, bool on, bool value) {
        // A button that already has the right look is left alone: on is whether its mode is in
        // force, and only the mode in force is filled.
        if (b->options().ghost == !on) return;
        QPointer<ClockTool> self(this);
        auto* fresh = new PmButton(label,
                                   [self, value] {
                                       if (self) self->setTwentyFour(value);
                                   },
                                   {.ghost = !on});
        fresh->setObjectName(name);
        b->parentWidget()->layout()->replaceWidget(b, fresh);
        // Shown now, not when the layout gets to it, so that it can take the keyboard.
        fresh->show();
        b->hide();
        // Deleted later, since the old button may be the very one whose tap is running this code.
        b->deleteLater();
        b = fresh;
    };
    // Worked out before the swap; the two buttons always flip together, so the Everyday button
    // alone tells whether any were rebuilt.
    const bool swapped = everyday_->options().ghost != twentyFour_;
    swap(everyday_, QStringLiteral("Everyday"), QStringLiteral("basics.everyday"), !twentyFour_, false);
    swap(formal_, QStringLiteral("24-hour"), QStringLiteral("basics.twentyFour"), twentyFour_, true);
    // The new buttons joined the end of the window's Tab order: they go back after "Now",
    // side by side as shown.
    if (swapped) {
        QWidget::setTabOrder(now_, everyday_);
        QWidget::setTabOrder(everyday_, formal_);
    }
    // The keyboard is handed to the button of the mode now in force, for the reason read at the
    // start.
    handoff.settle(twentyFour_ ? formal_ : everyday_, why);
}

// ---- calendar ----

CalendarTool::CalendarTool(QWidget* parent) : QWidget(parent), today_(basics::now().date()), d_(today_) {
    setObjectName(QStringLiteral("basics.calendar"));
    QVBoxLayout* col;
    page(this, &col);
    line_ = new ToolLine(QString(), QString());
    col->addWidget(line_);
    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(body_);
    col->addWidget(tipCard(QStringLiteral("Days and months take no capital letter in French, and the first of the month is “le premier”, not “le un”.")));
    col->addStretch(1);
    build();
    render();
}

void CalendarTool::select(const QDate& d) {
    // Any date is taken as given; render shows it.
    d_ = d;
    render();
}

namespace {
class DayCell : public Pressable {
public:
    DayCell(int day, std::function<void()> onTap) : day_(day) {
        setObjectName(QStringLiteral("basics.day.%1").arg(day));
        // The property follows the selection, so it can be read from outside the cell.
        setProperty("selected", false);
        setAccessibleName(QString::number(day));
        setCursor(Qt::PointingHandCursor);
        setOnTap(std::move(onTap));
    }
    void setSelected(bool selected) {
        if (selected == selected_) return;
        selected_ = selected;
        setProperty("selected", selected);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(box, selected_ ? Pm::purple : Pm::cream);
        p.setPen(selected_ ? Pm::white : Pm::ink);
        p.setFont(Pm::text(13, {.weight = 700}).font());
        p.drawText(rect(), Qt::AlignCenter, QString::number(day_));
    }

private:
    int day_;
    bool selected_ = false;
};

}  // namespace

// Seven square columns, 4 px apart both ways: the weekday heads, the empty cells before the
// first of the month, then its days. Built once with the 31 days; a month shows as many.
class MonthGrid : public QWidget {
public:
    MonthGrid(QList<QWidget*> heads, QList<QWidget*> days) : heads_(std::move(heads)), days_(std::move(days)) {
        setObjectName(QStringLiteral("basics.monthGrid"));
        for (QWidget* c : heads_) c->setParent(this);
        for (QWidget* c : days_) c->setParent(this);
    }
    void setMonth(int lead, int days) {
        if (lead == lead_ && days == count_) return;
        lead_ = lead;
        count_ = days;
        setProperty("lead", lead);
        setProperty("days", days);
        // Cells past the month's length are hidden, so only real days can be tapped.
        for (int k = 0; k < days_.size(); ++k) days_[k]->setVisible(k < count_);
        // The number of rows may change, and with it the height for a width.
        updateGeometry();
        place();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // Seven columns with six gaps of 4 px: at 300 px each side is (300 − 24) / 7 ≈ 39.4 px.
        const double side = (w - 24) / 7.0;
        // The head row counts as one: with a lead of 2 and 31 days, (7 + 2 + 31 + 6) / 7 = 6 rows,
        // about 6 × 39.4 + 5 × 4 = 256 px.
        const int rows = (7 + lead_ + count_ + 6) / 7;
        return int(rows * side + 4 * (rows - 1));
    }
    QSize sizeHint() const override { return {300, heightForWidth(300)}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() {
        const double side = (width() - 24) / 7.0;
        auto cell = [&](int k) {
            const int row = k / 7, column = k % 7;
            return QRectF(column * (side + 4), row * (side + 4), side, side).toRect();
        };
        for (int k = 0; k < heads_.size(); ++k) heads_[k]->setGeometry(cell(k));
        // Day k goes to cell 7 + lead + k: with a lead of 2, the 1st lands in cell 9, row 1,
        // column 2.
        for (int k = 0; k < count_ && k < days_.size(); ++k) days_[k]->setGeometry(cell(7 + lead_ + k));
    }

    QList<QWidget*> heads_;
    QList<QWidget*> days_;
    int lead_ = 0;
    int count_ = 0;
};

namespace {
class Chevron : public QWidget {
public:
    explicit Chevron(bool left) : left_(left) {
        setFixedSize(18, 18);
        // Taps go through the chevron to the icon button under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Pm::purple, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(rect()).center();
        // s flips the drawing: on the left the lines meet at the point on the left, so the chevron
        // points back.
        const double s = left_ ? 1 : -1;
        p.drawLine(c + QPointF(3 * s, -6), c + QPointF(-3 * s, 0));
        p.drawLine(c + QPointF(-3 * s, 0), c + QPointF(3 * s, 6));
    }

private:
    bool left_;
};
}  // namespace

// The month card, the weekdays and the months, built once; render() shows the date chosen.
void CalendarTool::build() {
    auto* holder = new QWidget;
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(10);
    QPointer<CalendarTool> self(this);

    auto* card = new PmCard(nullptr, {.padding = {12, 12, 12, 14}, .radius = 22});
    card->setObjectName(QStringLiteral("basics.monthCard"));
    auto* head = new QHBoxLayout;
    auto* before = new GmIconButton(new Chevron(true), {.onTap =
                                                            [self] {
                                                                // Through select, so the title, the grid and the
                                                                // chips all follow.
                                                                if (self) self->select(monthBefore(self->d_));
                                                            },
                                                        .label = QStringLiteral("Month before")});
    before->setObjectName(QStringLiteral("basics.monthBefore"));
    auto* after = new GmIconButton(new Chevron(false), {.onTap =
                                                            [self] {
                                                                if (self) self->select(monthAfter(self->d_));
                                                            },
                                                        .label = QStringLiteral("Month after")});
    after->setObjectName(QStringLiteral("basics.monthAfter"));
    monthTitle_ = new PmText(QString(), Pm::display(19));
    monthTitle_->setObjectName(QStringLiteral("basics.monthTitle"));
    monthTitle_->setAlignment(Qt::AlignHCenter);
    auto* title = new Pressable(monthTitle_, [self] {
        if (self) sayClearLater(monthsFr[size_t(self->d_.month() - 1)]);
    });
    title->setObjectName(QStringLiteral("basics.monthSay"));
    head->addWidget(before);
    head->addWidget(title, 1, Qt::AlignVCenter);
    head->addWidget(after);
    card->column()->addLayout(head);
    card->column()->addSpacing(8);
    QList<QWidget*> heads;
    // Index 0 is put last, after 1 to 6; each head is the name's first three letters in capitals.
    for (int w : {1, 2, 3, 4, 5, 6, 0}) {
        auto* h = new PmText(weekdaysFr[size_t(w)].left(3).toUpper(), Pm::text(10.5, {.color = Pm::muted, .weight = 800}));
        h->setAlignment(Qt::AlignCenter);
        heads << h;
    }
    QList<QWidget*> days;
    for (int day = 1; day <= 31; ++day) {
        auto* cell = new DayCell(day, [self, day] {
            // Cells past the month are hidden, so the day given always exists in the month shown.
            if (self) self->select(QDate(self->d_.year(), self->d_.month(), day));
        });
        days << cell;
        days_ << cell;
    }
    grid_ = new MonthGrid(heads, days);
    card->column()->addWidget(grid_);
    hl->addWidget(card);

    hl->addWidget(new PmLabel(QStringLiteral("The days · tap to hear"), Pm::coral));
    QList<QWidget*> weekdays;
    for (int w : {1, 2, 3, 4, 5, 6, 0}) {
        const QString& name = weekdaysFr[size_t(w)];
        weekdays << chip(
            name, [name] { sayClearLater(name); }, QStringLiteral("basics.weekday.") + name);
    }
    hl->addWidget(new PmFlow(weekdays));
    hl->addWidget(new PmLabel(QStringLiteral("The months"), Pm::coral));
    QList<QWidget*> months;
    for (int m = 1; m <= 12; ++m) {
        const QString& name = monthsFr[size_t(m - 1)];
        auto* c = chip(
            name,
            [self, name, m] {
                // Another month opens on its 1st, since the chosen day may not exist there;
                // tapping the month already shown only says its name.
                if (self && m != self->d_.month()) self->select(QDate(self->d_.year(), m, 1));
                sayClearLater(name);
            },
            QStringLiteral("basics.month.%1").arg(m));
        months << c;
        months_ << c;
    }
    hl->addWidget(new PmFlow(months));
    body_->addWidget(holder);
}

void CalendarTool::render() {
    const bool isToday = d_ == today_;
    // The note reads "Today" only when the chosen date is the one read when the tool was made.
    line_->set(calendarLine(d_, today_), isToday ? QStringLiteral("Today") : QStringLiteral("Tap any day to hear its date"));
    monthTitle_->setText(monthsFr[size_t(d_.month() - 1)] + QLatin1Char(' ') + QString::number(d_.year()) + QStringLiteral(" 🔊"));
    grid_->setMonth(leadCells(d_), daysInMonth(d_));
    // days_ holds only the DayCells made in build(); just the cell whose number matches the chosen
    // day is shown as chosen.
    for (int k = 0; k < days_.size(); ++k) static_cast<DayCell*>(days_[k])->setSelected(k + 1 == d_.day());
    for (int m = 0; m < months_.size(); ++m) {
        const bool current = m + 1 == d_.month();
        // Chips are recoloured in place, unlike the clock's buttons, which are rebuilt.
        months_[m]->setColours(current ? Pm::purple : Pm::lilac, current ? Pm::white : Pm::purple);
    }
}

}  // namespace basics
