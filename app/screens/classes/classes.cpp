#include "app/screens/classes/classes.h"

#include "app/base/api.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/classes/confirm.h"
#include "app/session/state.h"
#include "app/ui/kit/busy_key.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/flow.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace kit;

namespace {

const QColor kPaleRed = QColor::fromRgba(0xFFFDE8E8);

PmText* text(const QString& t, qreal size = 14, QColor colour = Pm::ink, int weight = 500) { return new PmText(t, Pm::text(size, {.color = colour, .weight = weight})); }

// The cream box of one student.
class StudentBox : public QWidget {
public:
    StudentBox() { setObjectName(QStringLiteral("studentRow")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Pm::line, 1));
        p.setBrush(Pm::cream);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

GmChip* chip(const QString& t, QColor bg = Pm::lilac, QColor ink = Pm::purple, bool multiline = false) {
    return new GmChip(t, {.background = bg, .ink = ink, .padding = {10, 5, 10, 5}, .fontSize = 11.5, .multiline = multiline});
}

// The class code on an amber pill with a copy mark drawn after it (no face the app carries
// has a glyph for one): two overlapping rounded squares in ink.
class CodePill : public GmChip {
public:
    static constexpr int kMark = 13;
    CodePill(const QString& code, GmChipOptions options) : GmChip(code, withRoom(std::move(options))) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        GmChip::paintEvent(e);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF mark(width() - 12 - kMark, (height() - kMark) / 2.0, kMark, kMark);
        const qreal side = kMark * 0.68;
        const QRectF back(mark.left(), mark.top(), side, side);
        const QRectF front(mark.right() - side, mark.bottom() - side, side, side);
        p.setPen(QPen(Pm::ink, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(back.adjusted(0.75, 0.75, -0.75, -0.75), 2, 2);
        p.setBrush(Pm::amber);
        p.drawRoundedRect(front.adjusted(0.75, 0.75, -0.75, -0.75), 2, 2);
    }

private:
    static GmChipOptions withRoom(GmChipOptions o) {
        o.padding.setRight(o.padding.right() + kMark + 6);
        return o;
    }
};

}  // namespace

ClassScreen::ClassScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("classScreen"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // The reply loaded after an action is shown on the body that is there.
    GameFrameOptions options{.title = QStringLiteral("My class")};
    options.renew = [](QWidget* body, const Json& data) {
        static_cast<ClassBody*>(body)->renew(data);
        return true;
    };
    frame_ = new GameFrame(QStringLiteral("/api/class"), std::move(options),
                           [](QWidget*, const Json& data, std::function<void()> reload) -> QWidget* { return new ClassBody(data, std::move(reload)); });
    l->addWidget(frame_);
}

// ---- the code field

CodeValidator::State CodeValidator::validate(QString& input, int& pos) const {
    // Every letter as a capital, spaces dropped; the cursor stays where it was among the letters.
    QString code;
    int at = 0;
    for (int i = 0; i < input.size(); ++i) {
        if (input[i].isSpace()) continue;
        code += input[i].toUpper();
        if (i < pos) ++at;
    }
    // Six at most: what does not fit is the text just put in before the cursor, as in a full
    // field that takes no more.
    if (code.size() > kCodeLength) {
        const int excess = int(code.size()) - kCodeLength;
        const int from = std::max(0, at - excess);
        code.remove(from, excess);
        at = from;
    }
    input = code;
    pos = std::min(at, int(code.size()));
    return Acceptable;
}

namespace {
// Six capitals, spaced out, a little larger than the other fields.
PmFieldOptions codeLooks() {
    Pm::TextStyle style = Pm::text(18, {.weight = 800});
    style.letterSpacing = 4;
    return {.hint = QStringLiteral("Class code, e.g. K7M2QX"), .style = style, .height = 54, .outline = 1.3, .focusOutline = 1.3};
}
}  // namespace

CodeField::CodeField(QWidget* parent) : PmField(codeLooks(), parent) {
    setObjectName(QStringLiteral("codeField"));
    // No length limit of the field's own: it would cut a pasted " K7M2QX" before the space
    // is dropped. The validator drops spaces first, then keeps six.
    setValidator(new CodeValidator(this));
    setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
}

// ---- the body

namespace {

// Shows or hides a part of the page that is kept. A focus inside a part that goes is
// dropped: left there, Qt would pass it on to the next control.
void showIf(QWidget* w, bool on) {
    if (!on)
        if (QWidget* f = QApplication::focusWidget(); f && (f == w || w->isAncestorOf(f))) f->clearFocus();
    w->setVisible(on);
}

// Takes a widget that went out of the page (later: it may be in the middle of its own tap).
void retire(QWidget* w) {
    showIf(w, false);
    w->deleteLater();
}

// One student of a class: name, level and streak, this week's activity, the readiness bar
// and the counts.
class StudentRow : public StudentBox {
public:
    StudentRow() {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(12, 10, 12, 12);
        layout_->setSpacing(6);
        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        name_ = text(QString(), 14.5, Pm::ink, 800);
        name_->setObjectName(QStringLiteral("studentName"));
        name_->setMaxLines(1);
        top->addWidget(name_, 1);
        level_ = chip(QString());
        top->addWidget(level_);
        streak_ = chip(QString());
        top->addWidget(streak_);
        layout_->addLayout(top);
        auto* act = new QHBoxLayout;
        act->setSpacing(0);
        week_ = text(QString(), 12.5, Pm::deepGreen, 800);
        week_->setObjectName(QStringLiteral("studentWeek"));
        act->addWidget(week_);
        seen_ = text(QString(), 12.5, Pm::muted);
        seen_->setObjectName(QStringLiteral("studentSeen"));
        seen_->setMaxLines(1);
        act->addWidget(seen_, 1);
        layout_->addLayout(act);
        auto* barRow = new QHBoxLayout;
        barRow->setSpacing(8);
        bar_ = new PmBar(0, {.track = Pm::lilac, .height = 7});
        barRow->addWidget(bar_, 1, Qt::AlignVCenter);
        percent_ = text(QString(), 12, Pm::ink, 700);
        percent_->setObjectName(QStringLiteral("studentPercent"));
        barRow->addWidget(percent_);
        layout_->addLayout(barRow);
    }

    void render(const Json& s) {
        name_->setText(str(field(s, "name"), QStringLiteral("Learner")));
        level_->setText(str(field(s, "level")));
        streak_->setText(QStringLiteral("🔥 %1").arg(asInt(field(s, "streak"))));
        const qint64 week = asInt(field(s, "week"));
        week_->setText(ClassBody::activityText(week));
        week_->setColor(week < 1 ? Pm::red : Pm::deepGreen);
        const Json& last = field(s, "last_day");
        seen_->setText(QStringLiteral(" · last seen ") + (last.is_null() ? QStringLiteral("never") : str(last)));
        const qint64 percent = asInt(field(s, "percent"));
        bar_->setValue(double(percent) / 100.0);
        percent_->setText(QStringLiteral("%1% of NCLC ").arg(percent) + str(field(s, "target"), QStringLiteral("7")));
        renderCounts(s);
    }

private:
    // The flow places its chips when it is laid out, not when a chip's text changes: other
    // counts get a new flow.
    void renderCounts(const Json& s) {
        QStringList counts{QStringLiteral("Basics %1").arg(asInt(field(s, "basics"))), QStringLiteral("Lessons %1").arg(asInt(field(s, "lessons"))),
                           QStringLiteral("Missions %1").arg(asInt(field(s, "missions"))), QStringLiteral("Spoken %1 min").arg(asInt(field(s, "spoken_minutes")))};
        const QString weakest = str(field(s, "weakest"));
        if (!weakest.isEmpty()) counts << QStringLiteral("Weakest: ") + weakest;
        if (flow_ && counts == counts_) return;
        counts_ = counts;
        if (flow_) retire(flow_);
        QList<QWidget*> chips;
        for (int i = 0; i < 4; ++i) chips.append(chip(counts[i]));
        if (!weakest.isEmpty()) {
            auto* w = chip(counts[4], kPaleRed, Pm::red, true);
            w->setObjectName(QStringLiteral("studentWeakest"));
            chips.append(w);
        }
        flow_ = new PmFlow(chips, {.gap = 6, .lineGap = 6});
        layout_->addWidget(flow_);
    }

    QVBoxLayout* layout_;
    PmText* name_;
    GmChip* level_;
    GmChip* streak_;
    PmText* week_;
    PmText* seen_;
    PmBar* bar_;
    PmText* percent_;
    PmFlow* flow_ = nullptr;
    QStringList counts_;
};

}  // namespace

// One taught class: its name and head count, the code pill, the students (kept by their
// place: the reply gives them no id) and the deletion.
class ClassBody::Card : public PmCard {
public:
    explicit Card(ClassBody* body) : body_(body) {
        setObjectName(QStringLiteral("classCard"));
        column_ = column();
        column_->setSpacing(8);
        auto* top = new QHBoxLayout;
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        title_ = new PmText(QString(), Pm::display(20));
        title_->setObjectName(QStringLiteral("className"));
        names->addWidget(title_);
        count_ = text(QString(), 12.5, Pm::muted, 600);
        count_->setObjectName(QStringLiteral("studentsLine"));
        names->addWidget(count_);
        top->addLayout(names, 1);
        // The card dies with the body, and its pill and chip with it.
        pill_ = new CodePill(QString(), {.background = Pm::amber,
                                         .ink = Pm::ink,
                                         .onTap =
                                             [this] {
                                                 QGuiApplication::clipboard()->setText(str(field(data_, "code")));
                                                 pmToast(body_, QStringLiteral("Code copied ✓"));
                                             },
                                         .padding = {12, 7, 12, 7},
                                         .fontSize = 13});
        pill_->setObjectName(QStringLiteral("codePill"));
        top->addWidget(pill_, 0, Qt::AlignTop);
        column_->addLayout(top);
        none_ = text(QString(), 13, Pm::muted);
        none_->setObjectName(QStringLiteral("noStudents"));
        column_->addWidget(none_);
        rows_ = PmKeyedRows<StudentRow>(column_, none_);
        del_ = new GmChip(QStringLiteral("Delete this class"), {.background = kPaleRed, .ink = Pm::red, .onTap = [this] { body_->remove(data_); }});
        del_->setObjectName(QStringLiteral("deleteClass"));
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(del_);
        column_->addLayout(row);
    }

    void render(const Json& c) {
        data_ = c;
        const std::vector<Json> students = asMaps(field(c, "students"));
        const QString code = str(field(c, "code"));
        title_->setText(str(field(c, "name")));
        count_->setText(ClassBody::studentsLine(students));
        pill_->setText(code);
        none_->setText(QStringLiteral("No one has joined yet. Students open Parlemontier → My class and type the code ") + code + QStringLiteral("."));
        showIf(none_, students.empty());
        // Rows sit between the top (with the empty note) and the deletion.
        QStringList places;
        for (size_t i = 0; i < students.size(); ++i) places << QString::number(i);
        rows_.sync(
            places,
            [&](qsizetype i) {
                auto* row = new StudentRow;
                row->render(students[size_t(i)]);
                return row;
            },
            [&](StudentRow* row, qsizetype i) { row->render(students[size_t(i)]); });
        // A class the server gave no id cannot be named in a deletion.
        const Json& id = field(c, "id");
        showIf(del_, !id.is_null() && !str(id).isEmpty());
    }

private:
    ClassBody* body_;
    Json data_;
    QVBoxLayout* column_;
    PmText* title_;
    PmText* count_;
    CodePill* pill_;
    PmText* none_;
    PmKeyedRows<StudentRow> rows_;  // by place, between the top and the deletion
    GmChip* del_;
};

QString ClassBody::studentsLine(const std::vector<Json>& students) {
    qint64 active = 0;
    for (const Json& s : students)
        if (asInt(field(s, "week")) > 0) ++active;
    const size_t n = students.size();
    return QStringLiteral("%1 student%2 · %3 active this week").arg(n).arg(n == 1 ? QString() : QStringLiteral("s")).arg(active);
}

QString ClassBody::busy() const { return busy_->key(); }

QString ClassBody::activityText(qint64 week) { return QStringLiteral("%1 activit%2 this week").arg(week).arg(week == 1 ? QStringLiteral("y") : QStringLiteral("ies")); }

ClassBody::ClassBody(const Json& data, std::function<void()> reload, QWidget* parent) : QWidget(parent), data_(data), reload_(std::move(reload)) {
    setObjectName(QStringLiteral("classBody"));
    busy_ = new PmBusyKey(this);
    connect(busy_, &PmBusyKey::changed, this, [this] { renderButtons(); });
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    pmThinScrollBars(scroll, Pm::alpha(Pm::ink, 0.22));
    l->addWidget(scroll);
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(16, 4, 16, 24);
    column_->setSpacing(12);
    buildLearner(column_);
    buildTeacher(column_);
    column_->addStretch(1);                  // the class cards go in before it
    cards_ = PmKeyedRows<Card>(column_, 2);  // after the two role cards
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    render();
}

void ClassBody::buildLearner(QVBoxLayout* column) {
    auto* card = new PmCard;
    card->setObjectName(QStringLiteral("learnerCard"));
    QVBoxLayout* c = card->column();
    c->setSpacing(10);
    c->addWidget(new PmLabel(QStringLiteral("I am a learner"), Pm::coral));
    // Not in a class: the code and the join button.
    joinIntro_ = text(QStringLiteral("Enter the code your teacher gave you. By joining, you let your teacher see your name, level, "
                                     "activity and progress (not your recordings or what you said)."),
                      13.5, Pm::muted);
    c->addWidget(joinIntro_);
    code_ = new CodeField;
    connect(code_, &QLineEdit::textChanged, this, [this] { renderButtons(); });
    connect(code_, &QLineEdit::returnPressed, this, [this] {
        if (codeReady()) join();
    });
    c->addWidget(code_);
    joinButton_ = new PmButton(QStringLiteral("Join the class"), nullptr);
    joinButton_->setObjectName(QStringLiteral("joinClass"));
    c->addWidget(joinButton_);
    // In one: its name, its teacher and the way out.
    joinedName_ = new PmText(QString(), Pm::display(22));
    joinedName_->setObjectName(QStringLiteral("joinedName"));
    c->addWidget(joinedName_);
    joinedTeacher_ = text(QString(), 13.5, Pm::muted);
    joinedTeacher_->setObjectName(QStringLiteral("joinedTeacher"));
    c->addWidget(joinedTeacher_);
    // The buttons die with the body: their actions need no guard.
    leaveButton_ = new PmButton(QStringLiteral("Leave this class"), [this] { leave(); }, {.ghost = true});
    leaveButton_->setObjectName(QStringLiteral("leaveClass"));
    c->addWidget(leaveButton_);
    column->addWidget(card);
}

void ClassBody::buildTeacher(QVBoxLayout* column) {
    auto* card = new PmCard;
    card->setObjectName(QStringLiteral("teacherCard"));
    QVBoxLayout* c = card->column();
    c->setSpacing(10);
    c->addWidget(new PmLabel(QStringLiteral("I am a teacher"), Pm::coral));
    // Allowed to teach: the name of a new class and its button.
    teachIntro_ = text(QStringLiteral("Create a class, give the code to your students, and follow their progress here."), 13.5, Pm::muted);
    c->addWidget(teachIntro_);
    name_ = new PmField({.hint = QStringLiteral("Class name, e.g. Grade 9 French B"), .outline = 1.3, .focusOutline = 1.3});
    name_->setObjectName(QStringLiteral("classNameField"));
    name_->setMaxLength(60);
    connect(name_, &QLineEdit::textChanged, this, [this] { renderButtons(); });
    c->addWidget(name_);
    createButton_ = new PmButton(QStringLiteral("Create a class"), nullptr);
    createButton_->setObjectName(QStringLiteral("createClass"));
    c->addWidget(createButton_);
    // Otherwise: what it takes.
    teachNote_ = text(QString(), 13.5, Pm::muted);
    teachNote_->setObjectName(QStringLiteral("teachNote"));
    c->addWidget(teachNote_);
    column->addWidget(card);
}

void ClassBody::renew(const Json& data) {
    data_ = data;
    code_->clear();
    name_->clear();
    busy_->finish();
    render();
}

void ClassBody::render() {
    const Json& joined = field(data_, "joined");
    const bool in = joined.is_object();
    showIf(joinIntro_, !in);
    showIf(code_, !in);
    showIf(joinButton_, !in);
    if (in) {
        joinedName_->setText(str(field(joined, "name")));
        joinedTeacher_->setText(QStringLiteral("Teacher: ") + str(field(joined, "teacher")) +
                                QStringLiteral(". Your teacher can see your name, level, activity and progress. Not your recordings or what you said."));
    }
    showIf(joinedName_, in);
    showIf(joinedTeacher_, in);
    showIf(leaveButton_, in);

    const Json& can = field(data_, "can_teach");
    const bool teaches = can.is_boolean() && can.get<bool>();
    showIf(teachIntro_, teaches);
    showIf(name_, teaches);
    showIf(createButton_, teaches);
    if (!teaches) {
        const Json& g = App::I().user() ? field(*App::I().user(), "guest") : Json();
        const bool guest = g.is_boolean() && g.get<bool>();
        teachNote_->setText(QStringLiteral("To create a class, first save your account with an email in Settings") +
                            (guest ? QStringLiteral(" (you are using a guest account)") : QString()) + QStringLiteral("."));
    }
    showIf(teachNote_, !teaches);

    renderClasses();
    renderButtons();
}

// Cards are kept by the class's id (by place for a class without one): a class that stays
// keeps its card, a new one gets a card in its place, a card whose class went goes; an id
// given twice names two cards.
void ClassBody::renderClasses() {
    const std::vector<Json> classes = asMaps(field(data_, "classes"));
    QStringList keys;
    for (size_t i = 0; i < classes.size(); ++i) {
        const Json& id = field(classes[i], "id");
        keys << (!id.is_null() && !str(id).isEmpty() ? QStringLiteral("id:") + str(id) : QStringLiteral("at:%1").arg(i));
    }
    cards_.sync(
        keys,
        [&](qsizetype i) {
            auto* card = new Card(this);
            card->render(classes[size_t(i)]);
            return card;
        },
        [&](Card* card, qsizetype i) { card->render(classes[size_t(i)]); });
}

bool ClassBody::codeReady() const { return code_->text().trimmed().size() >= CodeValidator::kCodeLength; }
bool ClassBody::nameReady() const { return name_->text().trimmed().size() >= 2; }

void ClassBody::renderButtons() {
    joinButton_->setBusy(busy_->is(QStringLiteral("join")));
    joinButton_->setAction(codeReady() ? std::function<void()>([this] { join(); }) : nullptr);
    leaveButton_->setBusy(busy_->is(QStringLiteral("leave")));
    createButton_->setBusy(busy_->is(QStringLiteral("new")));
    createButton_->setAction(nameReady() ? std::function<void()>([this] { create(); }) : nullptr);
}

void ClassBody::start(QString key, std::function<QCoro::Task<void>()> call, QString success) {
    // Once it went through the key stays until the new reply is shown (renew lets it go).
    // The focus stays where it was: the frame gives it back after the reload.
    pmStart<bool>(this, busy_->run(std::move(key), std::move(call), std::move(success), {.holdOnSuccess = true}), [this](bool ok) {
        if (ok && reload_) reload_();
    });
}

namespace {
// Actions as plain coroutines over copies of their arguments (no coroutine lambdas with captures).
QCoro::Task<void> postTo(QString path, Json body) {
    std::optional<Json> sent = std::move(body);
    co_await Api::I().post(std::move(path), std::move(sent));
}
QCoro::Task<void> deleteAt(QString path) { co_await Api::I().del(std::move(path)); }
}  // namespace

void ClassBody::join() {
    Json body = Json::object();
    body["code"] = ss(code_->text().trimmed());
    start(
        QStringLiteral("join"), [body] { return postTo(QStringLiteral("/api/class/join"), body); }, QStringLiteral("Welcome to the class ✓"));
}

void ClassBody::leave() {
    start(
        QStringLiteral("leave"), [] { return postTo(QStringLiteral("/api/class/leave"), Json::object()); }, QStringLiteral("You left the class"));
}

void ClassBody::create() {
    Json body = Json::object();
    body["name"] = ss(name_->text().trimmed());
    start(
        QStringLiteral("new"), [body] { return postTo(QStringLiteral("/api/class"), body); }, QStringLiteral("Class created ✓"));
}

void ClassBody::remove(const Json& classMap) {
    if (!busy_->idle()) return;
    // The id as one path segment: "../me" or "a?b" cannot change what is asked for.
    const QString path = QStringLiteral("/api/class/") + Api::segment(field(classMap, "id"));
    pmStart<bool>(this, ConfirmDelete::ask(this, str(field(classMap, "name"))), [this, path](bool yes) {
        if (yes)
            start(
                QStringLiteral("del"), [path] { return deleteAt(path); }, QStringLiteral("Class deleted"));
    });
}
