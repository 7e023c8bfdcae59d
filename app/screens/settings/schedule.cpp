/*
 * Shows and edits the learner's weekly study plan (weekdays, a time and minutes per day) and the
 * device reminders that follow it. ScheduleScreen loads /api/schedule through a GameFrame and
 * builds a ScheduleBody from the "schedule" object, which the body validates into days_, time_ and
 * minutes_. Every change updates those fields and calls render(), which sets each control's look
 * and action from them and from busy_, the key of the one operation running. save(), turnOn(),
 * turnOff() and test() each claim busy_ first and finish it at the end, so while one runs the
 * others have no action.
 */
#include "app/screens/settings/schedule.h"
#include "app/ui/kit/accessible.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/settings/time_picker.h"
#include "app/session/reminders.h"
#include "app/ui/kit/busy_key.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/field_box.h"
#include "app/ui/kit/flow.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/motion.h"
#include "app/ui/navigator.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace kit;

namespace {

// The row lists day numbers 1 to 6 and puts 0 last. These numbers index kDayNames and are what
// days_ holds and the server receives.
const int kOrder[] = {1, 2, 3, 4, 5, 6, 0};
const char* const kDayNames[] = {"dim", "lun", "mar", "mer", "jeu", "ven", "sam"};
// These are the only minute chips. minutes_ from the server may be any value from 1 to 1440, and
// then no chip shows as chosen.
const int kMinuteChoices[] = {5, 10, 15, 20, 30, 45};

PmText* muted(const QString& t) { return new PmText(t, Pm::text(12.5, {.color = Pm::muted})); }

// Whether weekly reminders are set, once the service has tried to start (again, when it
// was not ready: a notification service may have started since) and the zone is read anew.
QCoro::Task<bool> remindersSet() {
    co_await Reminders::refresh();
    const bool on = co_await Reminders::isOn();
    co_return on;
}

struct SwitchedOff {
    bool off = false;
    bool stillOn = false;  // what the device holds when they could not be removed
};

QCoro::Task<SwitchedOff> switchOff() {
    SwitchedOff r;
    // stillOn is asked only after a failed removal, so a successful one reports false.
    r.off = co_await Reminders::off();
    if (!r.off) r.stillOn = co_await Reminders::isOn();
    co_return r;
}

}  // namespace

// One weekday toggle: violet when chosen, light violet otherwise. Its state changes at once;
// its colours blend into the new ones over 180 ms.
class ScheduleBody::DayToggle : public Pressable {
public:
    // The day number both indexes kDayNames and names the object, as in "day:0".
    DayToggle(int day, bool on, std::function<void()> onTap) : on_(on), label_(QString::fromLatin1(kDayNames[day])) {
        setObjectName(QStringLiteral("day:%1").arg(day));
        setAccessibleName(label_);
        pmSetRole(this, PmRole::Toggle);
        pmSetChecked(this, on);
        pmSetFocusRadius(this, 13);
        setFixedHeight(44);
        setMinimumWidth(30);
        setOnTap(std::move(onTap));
        blend_ = new PmClock(this, 180);
        // Each tick repaints so paintEvent reads the clock's new value. The finished signal
        // repaints once more at the full state.
        connect(blend_, &PmClock::ticked, this, [this] { update(); });
        connect(blend_, &PmClock::finished, this, [this] { update(); });
    }
    bool isOn() const { return on_; }
    void setOn(bool on) {
        if (on == on_) return;
        on_ = on;
        pmSetChecked(this, on);
        // Only a toggle the learner can see blends; one set while hidden shows its state at once.
        if (isVisible()) blend_->forward();
        update();
    }
    // How far the colours have gone from the last state to this one (1: there).
    double blend() const { return blend_->isRunning() ? blend_->value() : 1.0; }

protected:
    void paintEvent(QPaintEvent*) override {
        // t runs from 0 to 1 across the 180 ms. Each colour moves linearly from the other state's
        // value to this one's, so halfway through turning on, the fill lies midway between lilac
        // and purple.
        const double t = blend();
        const auto mix = [t](const QColor& from, const QColor& to) {
            return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t), float(from.greenF() + (to.greenF() - from.greenF()) * t),
                                    float(from.blueF() + (to.blueF() - from.blueF()) * t));
        };
        const QColor fill = on_ ? Pm::purple : Pm::lilac, ink = on_ ? Pm::white : Pm::purple;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(mix(on_ ? Pm::lilac : Pm::purple, fill));
        p.drawRoundedRect(QRectF(rect()), 13, 13);
        p.setPen(mix(on_ ? Pm::purple : Pm::white, ink));
        p.setFont(Pm::text(12.5, {.weight = 700}).font());
        p.drawText(rect(), Qt::AlignCenter, label_);
    }

private:
    bool on_;
    QString label_;
    PmClock* blend_;
};

// "🕕  18:00        Change"
class ScheduleBody::TimeBox : public PmFieldBox {
public:
    explicit TimeBox(std::function<void()> onTap) {
        setObjectName(QStringLiteral("timeBox"));
        setFixedHeight(50);
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(14, 0, 14, 0);
        l->setSpacing(10);
        // Each text is centred in the box's height, not left at its top.
        l->addWidget(new PmText(QStringLiteral("🕕"), Pm::text(17)), 0, Qt::AlignVCenter);
        time_ = new PmText(QString(), Pm::text(17, {.weight = 700}));
        time_->setObjectName(QStringLiteral("timeText"));
        l->addWidget(time_, 1, Qt::AlignVCenter);
        l->addWidget(new PmText(QStringLiteral("Change"), Pm::text(12.5, {.color = Pm::purple, .weight = 700})), 0, Qt::AlignVCenter);
        setOnTap(std::move(onTap));
    }
    void setTime(const QString& time) { time_->setText(time); }

private:
    PmText* time_;
};

ScheduleScreen::ScheduleScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scheduleScreen"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    frame_ = new GameFrame(QStringLiteral("/api/schedule"), {.title = QStringLiteral("Schedule")},
                           [](QWidget*, const Json& data, std::function<void()>) -> QWidget* { return new ScheduleBody(asMap(field(data, "schedule"))); });
    l->addWidget(frame_);
}

// ---- the body

ScheduleBody::ScheduleBody(const Json& schedule, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scheduleBody"));
    // An empty schedule leaves every field as initialised.
    if (!schedule.empty()) {
        const Json& days = field(schedule, "days");
        if (days.is_array()) {
            QList<int> read;
            // Non-numeric entries are dropped and each number is clamped to ±1000. A list with no
            // numbers at all leaves days_ as it was.
            for (const Json& d : days)
                if (d.is_number()) read.append(int(std::clamp<qint64>(asWhole(d), -1000, 1000)));
            if (!read.isEmpty()) days_ = read;
        }
        // Only two digits, a colon and two digits are taken. The hour and minute ranges are
        // checked later, in pickTime().
        static const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d$"));
        const QString t = str(field(schedule, "time"));
        if (clock.match(t).hasMatch()) time_ = t;
        const qint64 m = asInt(field(schedule, "minutes"));
        // Minutes are kept only from 1 to 1440, a whole day. Zero, negative or larger values leave
        // minutes_ unchanged.
        if (m > 0 && m <= qint64{24} * 60) minutes_ = int(m);
    }
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    pmThinScrollBars(scroll_, Pm::alpha(Pm::ink, 0.22));
    scroll_->setObjectName(QStringLiteral("scheduleScroll"));
    l->addWidget(scroll_);
    busy_ = new PmBusyKey(this);
    build();
    // Connected after build(), because render() reaches the controls build() creates.
    connect(busy_, &PmBusyKey::changed, this, [this] { render(); });
    render();
    // prepare() runs last. Its answer may arrive later, and it calls render() again.
    prepare();
}

// Without a known zone, the schedule is shown and sent as UTC.
QString ScheduleBody::zoneName() { return Reminders::zone().value_or(QStringLiteral("UTC")); }

QString ScheduleBody::summary(const QList<int>& days, int minutes, const QString& zone) {
    const qsizetype n = days.size();
    QString s;
    if (n == 0) {
        s = QStringLiteral("Choose at least one day.");
    } else {
        // Days times minutes times 52 weeks, in whole hours. For example, 3 days of 20 minutes
        // give 3·20·52/60 = 52, and 1 day of 5 minutes gives 4.33, shown as 4.
        const qint64 hours = std::llround(double(n) * minutes * 52.0 / 60.0);
        s = QStringLiteral("%1 day%2 a week, %3 minutes: about %4 hours of French a year.").arg(n).arg(n == 1 ? QString() : QStringLiteral("s")).arg(minutes).arg(hours);
    }
    // The zone is added in either case, even when no day is chosen.
    return s + QStringLiteral(" Time zone: ") + zone + QStringLiteral(".");
}

void ScheduleBody::prepare() {
    pmStart<bool>(this, remindersSet(), [this](bool on) {
        // Reminders count as on only where the service is ready. prepared_ records that the answer
        // has come.
        canNotify_ = Reminders::ready();
        remindersOn_ = Reminders::ready() && on;
        prepared_ = true;
        render();
    });
}

void ScheduleBody::toggleDay(int day) {
    // removeAll keeps days_ free of duplicates. A new day goes to the end, so the order follows
    // the taps, not the row.
    if (days_.contains(day)) days_.removeAll(day);
    else days_.append(day);
    render();
}

void ScheduleBody::setTime(const QString& time) {
    time_ = time;
    render();
}

void ScheduleBody::setMinutes(int minutes) {
    minutes_ = minutes;
    render();
}

QString ScheduleBody::busy() const { return busy_->key(); }

void ScheduleBody::build() {
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 4, 16, 24);
    col->setSpacing(12);
    // The controls hold actions on this body; they go with it.

    auto* plan = new PmCard(nullptr, {.padding = {16, 16, 16, 16}});
    plan->setObjectName(QStringLiteral("planCard"));
    QVBoxLayout* p = plan->column();
    p->setSpacing(0);
    p->addWidget(new PmLabel(QStringLiteral("Which days?"), Pm::coral));
    p->addSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    // Every toggle starts off; render() sets it from days_.
    for (int d : kOrder) {
        auto* toggle = new DayToggle(d, false, [this, d] { toggleDay(d); });
        row->addWidget(toggle, 1);
        view_.days.append({d, toggle});
    }
    p->addLayout(row);
    p->addSpacing(16);
    p->addWidget(new PmLabel(QStringLiteral("At what time?"), Pm::coral));
    p->addSpacing(8);
    view_.time = new TimeBox([this] { pickTime(); });
    p->addWidget(view_.time);
    p->addSpacing(16);
    p->addWidget(new PmLabel(QStringLiteral("For how long?"), Pm::coral));
    p->addSpacing(8);
    QList<QWidget*> chips;
    for (int m : kMinuteChoices) {
        auto* chip = new GmChip(QStringLiteral("%1 min").arg(m), {.background = Pm::lilac, .ink = Pm::purple, .padding = {14, 9, 14, 9}, .fontSize = 11.5});
        chip->setObjectName(QStringLiteral("minutes:%1").arg(m));
        chips.append(chip);
        view_.chips.append({m, chip});
    }
    p->addWidget(new PmFlow(chips));
    p->addSpacing(12);
    view_.summary = muted(QString());
    view_.summary->setObjectName(QStringLiteral("summary"));
    p->addWidget(view_.summary);
    p->addSpacing(12);
    // The buttons with a glow get it now, as they are laid out beneath their card's entrance;
    // render() gives them their real action.
    const auto later = [] {};
    view_.save = new PmButton(QStringLiteral("Save my schedule"), later);
    view_.save->setObjectName(QStringLiteral("saveSchedule"));
    p->addWidget(view_.save);

    auto* remind = new PmCard(nullptr, {.padding = {16, 16, 16, 16}});
    remind->setObjectName(QStringLiteral("remindCard"));
    QVBoxLayout* r = remind->column();
    r->setSpacing(0);
    r->addWidget(new PmLabel(QStringLiteral("Remind me"), Pm::coral));
    r->addSpacing(8);
    view_.line = muted(QString());
    view_.line->setObjectName(QStringLiteral("remindLine"));
    r->addWidget(view_.line);
    // The way on, or the test and the way off; neither where this device cannot notify. The
    // buttons sit in the card itself, where their glow has room; the gaps follow what shows.
    view_.gapAbove = new QSpacerItem(0, 12, QSizePolicy::Minimum, QSizePolicy::Fixed);
    r->addSpacerItem(view_.gapAbove);
    view_.on = new PmButton(QStringLiteral("🔔 Turn on reminders"), later, {.warm = true});
    view_.on->setObjectName(QStringLiteral("turnOn"));
    r->addWidget(view_.on);
    // Test and off start without an action; render() gives them one only while idle.
    view_.test = new PmButton(QStringLiteral("Send me a test now"), nullptr, {.ghost = true});
    view_.test->setObjectName(QStringLiteral("testReminder"));
    r->addWidget(view_.test);
    view_.gapBetween = new QSpacerItem(0, 8, QSizePolicy::Minimum, QSizePolicy::Fixed);
    r->addSpacerItem(view_.gapBetween);
    view_.off = new PmButton(QStringLiteral("Turn off reminders"), nullptr, {.ghost = true});
    view_.off->setObjectName(QStringLiteral("turnOff"));
    r->addWidget(view_.off);
    view_.remind = r;
    // The cards enter once, when the page first shows.
    for (Pop* pop : rise({plan, remind})) col->addWidget(pop);
    col->addStretch(1);
    scroll_->setWidget(content);
    content->setAutoFillBackground(false);
}

void ScheduleBody::render() {
    const bool idle = busy_->idle();
    // setOn returns at once for toggles already in the right state, so only days that changed
    // blend.
    for (const auto& [d, toggle] : view_.days) toggle->setOn(days_.contains(d));
    view_.time->setTime(time_);
    for (const auto& [m, chip] : view_.chips) {
        const bool on = m == minutes_;
        chip->setColours(on ? Pm::purple : Pm::lilac, on ? Pm::white : Pm::purple);
        // The chosen chip gets no action, so tapping it again does nothing.
        std::function<void()> tap;
        // An init-capture: clang before 16 (and so clang-tidy) cannot capture a structured binding.
        if (!on) tap = [this, chosen = m] { setMinutes(chosen); };
        chip->setAction(std::move(tap));
    }
    view_.summary->setText(summary(days_, minutes_, zoneName()));
    std::function<void()> onSave;
    // Saving needs at least one day and no operation running.
    if (!days_.isEmpty() && idle) onSave = [this] { pmSpawn(this, save()); };
    view_.save->setBusy(busy_->is(QStringLiteral("save")));
    view_.save->setAction(std::move(onSave));

    if (!canNotify_)
        view_.line->setText(
            QStringLiteral("This computer cannot show reminders: its desktop has no notification service for "
                           "Parlemontier to use. Your days and time are kept; set an alarm or a calendar event for them."));
    else
        view_.line->setText(remindersOn_ ? QStringLiteral("Reminders are on for this device: a notification at your time on each day you chose.")
                                         : QStringLiteral("A notification on this device at your time, on each day you chose."));
    // At most one way shows. "On" shows when the device can notify and reminders are off. "Test"
    // and "off" show when reminders are on. Nothing shows when the device cannot notify.
    view_.on->setVisible(canNotify_ && !remindersOn_);
    view_.test->setVisible(canNotify_ && remindersOn_);
    view_.off->setVisible(canNotify_ && remindersOn_);
    // The gap heights follow what shows: 12 px above any button, 8 px between test and off, and 0
    // otherwise.
    const int above = canNotify_ ? 12 : 0, between = canNotify_ && remindersOn_ ? 8 : 0;
    if (view_.gapAbove->sizeHint().height() != above || view_.gapBetween->sizeHint().height() != between) {
        view_.gapAbove->changeSize(0, above, QSizePolicy::Minimum, QSizePolicy::Fixed);
        view_.gapBetween->changeSize(0, between, QSizePolicy::Minimum, QSizePolicy::Fixed);
        // Changing a spacer that is already in a layout does not lay the layout out again, so the
        // invalidate makes the card take the new gaps. Equal sizes are skipped, so this does not
        // happen on every render.
        view_.remind->invalidate();
    }
    std::function<void()> onTest, onOff, onOn;
    if (idle) {
        onTest = [this] { test(); };
        onOff = [this] { turnOff(); };
    }
    // Turning on, like saving, needs at least one day; test and off need only idleness.
    if (!days_.isEmpty() && idle) onOn = [this] { pmSpawn(this, turnOn()); };
    view_.test->setBusy(busy_->is(QStringLiteral("test")));
    view_.test->setAction(std::move(onTest));
    view_.off->setBusy(busy_->is(QStringLiteral("off")));
    view_.off->setAction(std::move(onOff));
    view_.on->setBusy(busy_->is(QStringLiteral("push")));
    view_.on->setAction(std::move(onOn));
}

QCoro::Task<void> ScheduleBody::put(Plan p) {
    // The zone is known once the reminders service has tried to start.
    co_await Reminders::init();
    Json body = Json::object();
    Json days = Json::array();
    for (int d : p.days) days.push_back(d);
    body["days"] = days;
    body["time"] = ss(p.time);
    body["minutes"] = p.minutes;
    // Read after init(), so the zone sent is known once the service has tried to start.
    body["tz"] = ss(zoneName());
    co_await Api::I().put(QStringLiteral("/api/schedule"), std::move(body));
}

QCoro::Task<void> ScheduleBody::save() {
    // A save while any other operation runs is refused by busy_->start().
    if (days_.isEmpty() || !busy_->start(QStringLiteral("save"))) co_return;
    QPointer<ScheduleBody> self(this);
    // The plan is copied before the awaits, so taps during the request do not change what is sent.
    const Plan p = plan();
    std::exception_ptr failure;
    bool deviceFailed = false;
    try {
        co_await put(p);
        // The device is updated only after the server accepted the plan, and only when reminders
        // are on. A throw from put skips it.
        if (self && remindersOn_) deviceFailed = !co_await Reminders::apply(p.days, p.time, p.minutes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // A server failure wins over a device failure in the single toast shown.
    if (failure) pmToast(this, failureText(failure), true);
    else if (deviceFailed) pmToast(this, QStringLiteral("We could not set the reminders on this device."), true);
    else pmToast(this, QStringLiteral("Schedule saved ✓"));
    busy_->finish();
}

QCoro::Task<void> ScheduleBody::turnOn() {
    if (days_.isEmpty() || !busy_->start(QStringLiteral("push"))) co_return;
    QPointer<ScheduleBody> self(this);
    const Plan p = plan();
    // The order is permission first, then the device, then the server. Each early stop finishes
    // busy_, so the controls come back.
    const bool allowed = co_await Reminders::ask();
    if (!self) co_return;
    if (!allowed) {
        pmToast(this, QStringLiteral("Notifications are blocked for Parlemontier. Allow them in your device settings and try again."), true);
        busy_->finish();
        co_return;
    }
    const bool set = co_await Reminders::apply(p.days, p.time, p.minutes);
    if (!self) co_return;
    if (!set) {
        pmToast(this, QStringLiteral("We could not set the reminders on this device."), true);
        busy_->finish();
        co_return;
    }
    std::exception_ptr failure;
    try {
        // The server is told last, and its failure does not undo the device reminders.
        co_await put(p);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // The device holds the reminders either way, so the card shows them and their way off.
    remindersOn_ = true;
    if (failure) pmToast(this, failureText(failure), true);
    else pmToast(this, QStringLiteral("Reminders are on for this device ✓"));
    busy_->finish();
}

void ScheduleBody::turnOff() {
    if (!busy_->start(QStringLiteral("off"))) return;
    pmStart<SwitchedOff>(this, switchOff(), [this](SwitchedOff r) {
        // When removal failed, the card keeps showing what the device still holds.
        remindersOn_ = r.stillOn;
        if (r.off) pmToast(this, QStringLiteral("Reminders are off on this device"));
        else pmToast(this, kServerErrorText, true);
        busy_->finish();
    });
}

void ScheduleBody::test() {
    if (!busy_->start(QStringLiteral("test"))) return;
    // A test leaves remindersOn_ alone; only the toast reports whether the notification was shown.
    pmStart<bool>(this, Reminders::test(), [this](bool shown) {
        busy_->finish();
        if (shown) pmToast(this, QStringLiteral("Sent. Look for the notification."));
        else pmToast(this, QStringLiteral("We could not show a notification on this device."), true);
    });
}

void ScheduleBody::pickTime() {
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    // An unreadable time falls back part by part: "7" gives 7:00, and "25:61" gives 18:00.
    const QStringList parts = time_.split(QLatin1Char(':'));
    bool ok = false;
    int hour = parts.value(0).toInt(&ok);
    if (!ok || hour < 0 || hour > 23) hour = 18;
    int minute = parts.value(1).toInt(&ok);
    if (!ok || minute < 0 || minute > 59) minute = 0;
    pmStart<Json>(this, nav->sheet(new TimePicker(hour, minute)), [this](const Json& picked) {
        // Any result that is not a string leaves the time as it was.
        if (picked.is_string()) setTime(str(picked));
    });
}
