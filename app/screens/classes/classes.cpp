#include "app/screens/classes/classes.h"

#include "app/base/api.h"
#include "app/base/async.h"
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
#include "app/ui/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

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
    frame_ = new GameFrame(QStringLiteral("/api/class"), {.title = QStringLiteral("My class")},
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

QString ClassBody::studentsLine(const std::vector<Json>& students) {
    qint64 active = 0;
    for (const Json& s : students)
        if (asInt(field(s, "week")) > 0) ++active;
    const size_t n = students.size();
    return QStringLiteral("%1 student%2 · %3 active this week").arg(n).arg(n == 1 ? QString() : QStringLiteral("s")).arg(active);
}

QString ClassBody::busy() const { return busy_->key(); }

QString ClassBody::activityText(qint64 week) { return QStringLiteral("%1 activit%2 this week").arg(week).arg(week == 1 ? QStringLiteral("y") : QStringLiteral("ies")); }

ClassBody::ClassBody(const Json& data, std::function<void()> reload, QWidget* parent) : QWidget(parent), reload_(std::move(reload)) {
    setObjectName(QStringLiteral("classBody"));
    busy_ = new PmBusyKey(this);
    connect(busy_, &PmBusyKey::changed, this, [this] { refresh(); });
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
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 4, 16, 24);
    col->setSpacing(12);
    col->addWidget(learnerCard(data));
    col->addWidget(teacherCard(data));
    for (const Json& c : asMaps(field(data, "classes"))) col->addWidget(classCard(c));
    col->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    refresh();
}

QWidget* ClassBody::learnerCard(const Json& data) {
    auto* card = new PmCard;
    card->setObjectName(QStringLiteral("learnerCard"));
    QVBoxLayout* c = card->column();
    c->setSpacing(10);
    c->addWidget(new PmLabel(QStringLiteral("I am a learner"), Pm::coral));
    const Json& joined = field(data, "joined");
    QPointer<ClassBody> self(this);
    if (joined.is_object()) {
        auto* name = new PmText(str(field(joined, "name")), Pm::display(22));
        name->setObjectName(QStringLiteral("joinedName"));
        c->addWidget(name);
        auto* who = text(QStringLiteral("Teacher: ") + str(field(joined, "teacher")) +
                             QStringLiteral(". Your teacher can see your name, level, activity and progress. Not your recordings or what you said."),
                         13.5, Pm::muted);
        who->setObjectName(QStringLiteral("joinedTeacher"));
        c->addWidget(who);
        auto* leave = new PmButton(QStringLiteral("Leave this class"),
                                   [self] {
                                       if (self) pmDetach(self->leave());
                                   },
                                   {.ghost = true});
        leave->setObjectName(QStringLiteral("leaveClass"));
        leaveButton_ = leave;
        c->addWidget(leave);
    } else {
        c->addWidget(text(QStringLiteral("Enter the code your teacher gave you. By joining, you let your teacher see your name, level, "
                                         "activity and progress (not your recordings or what you said)."),
                          13.5, Pm::muted));
        code_ = new CodeField;
        connect(code_, &QLineEdit::textChanged, this, [this] { refresh(); });
        connect(code_, &QLineEdit::returnPressed, this, [self] {
            if (self && self->code_->text().trimmed().size() >= 6) pmDetach(self->join());
        });
        c->addWidget(code_);
        auto* join = new PmButton(QStringLiteral("Join the class"), nullptr);
        join->setObjectName(QStringLiteral("joinClass"));
        joinButton_ = join;
        c->addWidget(join);
    }
    return card;
}

QWidget* ClassBody::teacherCard(const Json& data) {
    auto* card = new PmCard;
    card->setObjectName(QStringLiteral("teacherCard"));
    QVBoxLayout* c = card->column();
    c->setSpacing(10);
    c->addWidget(new PmLabel(QStringLiteral("I am a teacher"), Pm::coral));
    const Json& can = field(data, "can_teach");
    if (can.is_boolean() && can.get<bool>()) {
        c->addWidget(text(QStringLiteral("Create a class, give the code to your students, and follow their progress here."), 13.5, Pm::muted));
        name_ = new PmField({.hint = QStringLiteral("Class name, e.g. Grade 9 French B"), .outline = 1.3, .focusOutline = 1.3});
        name_->setObjectName(QStringLiteral("classNameField"));
        name_->setMaxLength(60);
        connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
        c->addWidget(name_);
        auto* create = new PmButton(QStringLiteral("Create a class"), nullptr);
        create->setObjectName(QStringLiteral("createClass"));
        createButton_ = create;
        c->addWidget(create);
    } else {
        const Json& g = App::I().user() ? field(*App::I().user(), "guest") : Json();
        const bool guest = g.is_boolean() && g.get<bool>();
        auto* why = text(QStringLiteral("To create a class, first save your account with an email in Settings") +
                             (guest ? QStringLiteral(" (you are using a guest account)") : QString()) + QStringLiteral("."),
                         13.5, Pm::muted);
        why->setObjectName(QStringLiteral("teachNote"));
        c->addWidget(why);
    }
    return card;
}

QWidget* ClassBody::classCard(const Json& c) {
    auto* card = new PmCard;
    card->setObjectName(QStringLiteral("classCard"));
    QVBoxLayout* col = card->column();
    col->setSpacing(8);
    const std::vector<Json> students = asMaps(field(c, "students"));
    const QString code = str(field(c, "code"));
    auto* top = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* title = new PmText(str(field(c, "name")), Pm::display(20));
    title->setObjectName(QStringLiteral("className"));
    names->addWidget(title);
    auto* count = text(studentsLine(students), 12.5, Pm::muted, 600);
    count->setObjectName(QStringLiteral("studentsLine"));
    names->addWidget(count);
    top->addLayout(names, 1);
    QPointer<ClassBody> self(this);
    auto* pill = new CodePill(code, {.background = Pm::amber,
                                     .ink = Pm::ink,
                                     .onTap =
                                         [self, code] {
                                             if (!self) return;
                                             QGuiApplication::clipboard()->setText(code);
                                             pmToast(self, QStringLiteral("Code copied ✓"));
                                         },
                                     .padding = {12, 7, 12, 7},
                                     .fontSize = 13});
    pill->setObjectName(QStringLiteral("codePill"));
    top->addWidget(pill, 0, Qt::AlignTop);
    col->addLayout(top);
    if (students.empty()) {
        auto* none = text(QStringLiteral("No one has joined yet. Students open Parlemontier → My class and type the code ") + code + QStringLiteral("."), 13, Pm::muted);
        none->setObjectName(QStringLiteral("noStudents"));
        col->addWidget(none);
    }
    for (const Json& s : students) col->addWidget(studentRow(s));
    // A class the server gave no id cannot be named in a deletion.
    const Json& id = field(c, "id");
    if (!id.is_null() && !str(id).isEmpty()) {
        const Json copy = c;
        auto* del = new GmChip(QStringLiteral("Delete this class"), {.background = kPaleRed, .ink = Pm::red, .onTap = [self, copy] {
                                                                         if (self) pmDetach(self->remove(copy));
                                                                     }});
        del->setObjectName(QStringLiteral("deleteClass"));
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(del);
        col->addLayout(row);
    }
    return card;
}

QWidget* ClassBody::studentRow(const Json& s) {
    auto* box = new StudentBox;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(12, 10, 12, 12);
    l->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* name = text(str(field(s, "name"), QStringLiteral("Learner")), 14.5, Pm::ink, 800);
    name->setObjectName(QStringLiteral("studentName"));
    name->setMaxLines(1);
    top->addWidget(name, 1);
    top->addWidget(chip(str(field(s, "level"))));
    top->addWidget(chip(QStringLiteral("🔥 %1").arg(asInt(field(s, "streak")))));
    l->addLayout(top);
    const qint64 week = asInt(field(s, "week"));
    const Json& last = field(s, "last_day");
    auto* act = new QHBoxLayout;
    act->setSpacing(0);
    auto* weekText = text(activityText(week), 12.5, week < 1 ? Pm::red : Pm::deepGreen, 800);
    weekText->setObjectName(QStringLiteral("studentWeek"));
    act->addWidget(weekText);
    auto* seen = text(QStringLiteral(" · last seen ") + (last.is_null() ? QStringLiteral("never") : str(last)), 12.5, Pm::muted);
    seen->setObjectName(QStringLiteral("studentSeen"));
    seen->setMaxLines(1);
    act->addWidget(seen, 1);
    l->addLayout(act);
    const qint64 percent = asInt(field(s, "percent"));
    auto* barRow = new QHBoxLayout;
    barRow->setSpacing(8);
    barRow->addWidget(new PmBar(double(percent) / 100.0, {.track = Pm::lilac, .height = 7}), 1, Qt::AlignVCenter);
    auto* pc = text(QStringLiteral("%1% of NCLC ").arg(percent) + str(field(s, "target"), QStringLiteral("7")), 12, Pm::ink, 700);
    pc->setObjectName(QStringLiteral("studentPercent"));
    barRow->addWidget(pc);
    l->addLayout(barRow);
    QList<QWidget*> chips;
    chips.append(chip(QStringLiteral("Basics %1").arg(asInt(field(s, "basics")))));
    chips.append(chip(QStringLiteral("Lessons %1").arg(asInt(field(s, "lessons")))));
    chips.append(chip(QStringLiteral("Missions %1").arg(asInt(field(s, "missions")))));
    chips.append(chip(QStringLiteral("Spoken %1 min").arg(asInt(field(s, "spoken_minutes")))));
    const QString weakest = str(field(s, "weakest"));
    if (!weakest.isEmpty()) {
        auto* w = chip(QStringLiteral("Weakest: ") + weakest, kPaleRed, Pm::red, true);
        w->setObjectName(QStringLiteral("studentWeakest"));
        chips.append(w);
    }
    l->addWidget(new PmFlow(chips, {.gap = 6, .lineGap = 6}));
    return box;
}

void ClassBody::refresh() {
    QPointer<ClassBody> self(this);
    if (joinButton_) {
        joinButton_->setBusy(busy_->is(QStringLiteral("join")));
        if (code_ && code_->text().trimmed().size() >= 6)
            joinButton_->setAction([self] {
                if (self) pmDetach(self->join());
            });
        else joinButton_->setAction(nullptr);
    }
    if (leaveButton_) leaveButton_->setBusy(busy_->is(QStringLiteral("leave")));
    if (createButton_) {
        createButton_->setBusy(busy_->is(QStringLiteral("new")));
        if (name_ && name_->text().trimmed().size() >= 2)
            createButton_->setAction([self] {
                if (self) pmDetach(self->create());
            });
        else createButton_->setAction(nullptr);
    }
}

QCoro::Task<void> ClassBody::run(QString key, std::function<QCoro::Task<void>()> call, QString success) {
    QPointer<ClassBody> self(this);
    // Once it went through the key stays: the frame builds a new body from the new reply.
    const bool ok = co_await busy_->run(std::move(key), std::move(call), std::move(success), {.clearFocus = true, .holdOnSuccess = true});
    if (ok && self && reload_) reload_();
}

namespace {
// Actions as plain coroutines over copies of their arguments (no coroutine lambdas with captures).
QCoro::Task<void> postTo(QString path, Json body) {
    std::optional<Json> sent = std::move(body);
    co_await Api::I().post(std::move(path), std::move(sent));
}
QCoro::Task<void> deleteAt(QString path) { co_await Api::I().del(std::move(path)); }
}  // namespace

QCoro::Task<void> ClassBody::join() {
    Json body = Json::object();
    body["code"] = ss(code_ ? code_->text().trimmed() : QString());
    std::function<QCoro::Task<void>()> call = [body] { return postTo(QStringLiteral("/api/class/join"), body); };
    co_await run(QStringLiteral("join"), std::move(call), QStringLiteral("Welcome to the class ✓"));
}

QCoro::Task<void> ClassBody::leave() {
    std::function<QCoro::Task<void>()> call = [] { return postTo(QStringLiteral("/api/class/leave"), Json::object()); };
    co_await run(QStringLiteral("leave"), std::move(call), QStringLiteral("You left the class"));
}

QCoro::Task<void> ClassBody::create() {
    Json body = Json::object();
    body["name"] = ss(name_ ? name_->text().trimmed() : QString());
    std::function<QCoro::Task<void>()> call = [body] { return postTo(QStringLiteral("/api/class"), body); };
    co_await run(QStringLiteral("new"), std::move(call), QStringLiteral("Class created ✓"));
}

QCoro::Task<void> ClassBody::remove(Json classMap) {
    if (!busy_->idle()) co_return;
    QPointer<ClassBody> self(this);
    const bool yes = co_await ConfirmDelete::ask(this, str(field(classMap, "name")));
    if (!yes || !self) co_return;
    // The id as one path segment: "../me" or "a?b" cannot change what is asked for.
    const QString path = QStringLiteral("/api/class/") + Api::segment(field(classMap, "id"));
    std::function<QCoro::Task<void>()> call = [path] { return deleteAt(path); };
    co_await run(QStringLiteral("del"), std::move(call), QStringLiteral("Class deleted"));
}
