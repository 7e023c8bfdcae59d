/*
 * The settings page: it builds a signed-in or a signed-out content page inside a scroll area and
 * redraws it from the app's current user record whenever the app or the busy key signals a change.
 * Each control passes its change to saveLater() or a named action, which runs under a busy key, so
 * the matching control shows as busy and the outcome appears as that key's toast; the next
 * render() then reads the stored user again. Tutors load from the server into tutors_ or
 * tutorError_, and the tutor section shows its problem, spinner or grid from those two. Coroutines
 * check a QPointer to the page after each await, and helloGen_ lets only the newest greeting
 * speak.
 */
#include "app/screens/settings/settings.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/settings/delete_sheet.h"
#include "app/screens/settings/parts.h"
#include "app/screens/settings/sign_out_sheet.h"
#include "app/session/dates.h"
#include "app/session/state.h"
#include "app/speech/voice.h"
#include "app/ui/kit/avatar.h"
#include "app/ui/kit/busy_key.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/choices.h"
#include "app/ui/kit/date_picker.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/field.h"
#include "app/ui/kit/field_box.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/look_fade.h"
#include "app/ui/kit/phone_frame.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/seg.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

using namespace kit;

using namespace settings;

namespace {

// A null field gives an empty QString, so callers compare an absent value and an empty one alike.
QString text(const Json& user, const char* key) {
    const Json& v = field(user, key);
    return v.is_null() ? QString() : str(v);
}

// A number truncated to an integer; the fallback when missing.
qint64 whole(const Json& v, qint64 fallback) {
    if (v.is_number()) return asWhole(v, fallback);  // outside the 64-bit range: the fallback
    // Strings, booleans and null land here, so a level stored as the text "9" reads as the
    // fallback, not as 9.
    return fallback;
}

// Signed out, an empty object stands in for the user, so callers read fields without checking for
// a user and every field reads as absent.
Json userOrEmpty() {
    const auto& u = App::I().user();
    return u ? *u : Json::object();
}

// A margin-free vertical column; lay() below depends on its layout being a QVBoxLayout.
QWidget* column(int spacing = 0) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return w;
}

// The static_cast does no check, so this is meant only for widgets whose layout is a QVBoxLayout,
// such as those made by column().
QVBoxLayout* lay(QWidget* w) { return static_cast<QVBoxLayout*>(w->layout()); }

// The muted 12.5-point note text used for hints and notes across the page.
PmText* small(const QString& t, Qt::Alignment a = Qt::AlignLeft) {
    auto* s = new PmText(t, Pm::text(12.5, {.color = Pm::muted}));
    s->setAlignment(a);
    return s;
}

// The round back button of the page.
class Back : public Pressable {
public:
    Back() {
        setObjectName(QStringLiteral("settingsBack"));
        setAccessibleName(QStringLiteral("Back"));
        setFixedSize(40, 40);
        setOnTap([this] {
            // The navigator decides whether the page may go; with no Navigator above this widget,
            // the tap does nothing.
            if (auto* nav = Navigator::of(this)) nav->maybePop();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::white);
        // The circle is inset by one pixel, so its antialiased edge stays inside the 40 by 40
        // widget.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        // An 18-pixel icon at 11 is centred in the 40-pixel button: 11 + 18 + 11 = 40.
        PmIcon::paint(p, PmIcon::Kind::back, QRectF(11, 11, 18, 18), Pm::ink);
    }
};

// The exam date box: "📅", the day or "Choose a date", and a clearing cross.
class DateBox : public PmFieldBox {
public:
    explicit DateBox(std::function<void()> onClear) {
        setObjectName(QStringLiteral("dateBox"));
        setFixedHeight(50);
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(14, 0, 8, 0);
        l->setSpacing(10);
        // Each part is centred in the box's height, not left at its top.
        l->addWidget(new PmText(QStringLiteral("📅"), Pm::text(16)), 0, Qt::AlignVCenter);
        shown_ = new PmText(QString(), Pm::text(15));
        shown_->setObjectName(QStringLiteral("dateText"));
        shown_->setMaxLines(1);
        l->addWidget(shown_, 1, Qt::AlignVCenter);
        clear_ = new Pressable(new PmIcon(PmIcon::Kind::close, Pm::muted, 16), std::move(onClear));
        clear_->setObjectName(QStringLiteral("clearDate"));
        clear_->setAccessibleName(QStringLiteral("Clear the date"));
        clear_->setFixedSize(32, 32);
        l->addWidget(clear_, 0, Qt::AlignVCenter);
        // Starts with no day, which shows the placeholder and hides the cross.
        setDay(QString());
    }
    void setDay(const QString& day) {
        // An empty string or one that is not an ISO date gives an invalid QDate and takes the
        // placeholder branch.
        const QDate d = QDate::fromString(day, Qt::ISODate);
        if (d.isValid()) {
            shown_->setStyle(Pm::text(15, {.color = Pm::ink, .weight = 800}));
            shown_->setText(longDay(d));
        } else {
            shown_->setStyle(Pm::text(15, {.color = Pm::muted, .weight = 600}));
            shown_->setText(QStringLiteral("Choose a date"));
        }
        // The cross follows the raw string, not the parsed date, so a non-empty string that does
        // not parse shows the placeholder with the cross and can still be cleared.
        clear_->setVisible(!day.isEmpty());
    }

private:
    PmText* shown_;
    Pressable* clear_;
};

// A widget holding one child below a gap, so that both show and hide together.
QWidget* gapped(QWidget* child, int gap, Qt::Alignment alignment = {}) {
    // The gap is a top margin inside the holder, so hiding the holder also removes the gap; a
    // spacing added to the parent layout would stay behind.
    auto* holder = new QWidget;
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, gap, 0, 0);
    l->setSpacing(0);
    l->addWidget(child, 0, alignment);
    return holder;
}

}  // namespace

// ---- pure helpers

QString SettingsScreen::dateOnly(const Json& value) { return dayKey(value); }

// The leading :: calls the free function of that name rather than this member, which would
// recurse.
QString SettingsScreen::niceDay(const QString& day, const QDate& today) { return ::niceDay(day, today); }

// The three usual levels, plus the current target when it is another, kept ascending: target 11
// gives 5, 7, 9, 11; target 4 gives 4, 5, 7, 9; target 7 gives 5, 7, 9.
QVector<int> SettingsScreen::targetCells(int target) {
    QVector<int> cells{5, 7, 9};
    if (!cells.contains(target)) {
        cells.append(target);
        std::sort(cells.begin(), cells.end());
    }
    return cells;
}

// Truncated, then range-checked: 3.9 becomes 3 and stays 3, while 0, 13 or an absent value give 7.
int SettingsScreen::targetLevel(const Json& value) {
    const qint64 t = whole(value, 7);
    return t >= 1 && t <= 12 ? int(t) : 7;
}

// The tolerance lets a stored speed a little off a listed one, from float rounding, still mark
// that option; the first listed speed within 0.03 wins, and a value further from all of them marks
// none.
std::optional<double> SettingsScreen::markedSpeed(double current) {
    for (const auto& s : choices::speeds())
        if (std::abs(current - s.value) < 0.03) return s.value;
    return std::nullopt;
}

// ---- the screen

// The widgets that stay, with what render() sets on them.
struct SettingsScreen::View {
    // Each page is built at most once and kept; a null QPointer means that page has not been built
    // yet, or has been destroyed.
    QPointer<QWidget> signedIn, signedOut;
    // Signed out: the spinner while signing out, else the problem.
    QWidget* signOutSpin = nullptr;
    PmProblem* problem = nullptr;
    // Profile.
    PmButton* saveProfile = nullptr;
    // Tutor.
    PmCard* tutorCard = nullptr;
    QVBoxLayout* tutorBody = nullptr;
    PmProblem* tutorProblem = nullptr;
    QWidget* tutorSpin = nullptr;
    QWidget* tutorGrid = nullptr;
    // One tutor tile, with the avatar and name whose look follows the current choice.
    struct Tile {
        Pressable* tile;
        PmAvatar* avatar;
        PmText* name;
    };
    std::vector<std::pair<QString, Tile>> tiles;  // in the list's order, by tutor id
    QWidget* styleRow = nullptr;
    PmText* style = nullptr;
    SmallButton* hear = nullptr;
    // Language and speed.
    PmSeg* lang = nullptr;
    // One per voice-speed option, in the order of choices::speeds(), pairing the value with its
    // option and its check mark.
    struct Speed {
        double value;
        Option* option;
        QWidget* check;
    };
    std::vector<Speed> speeds;
    // Exam.
    PmSeg* exam = nullptr;
    PmSeg* target = nullptr;
    Pressable* dateBox = nullptr;  // a DateBox
    SmallButton* saveDate = nullptr;
    QWidget* bookedRow = nullptr;
    PmText* booked = nullptr;
    // Account.
    QWidget* guestBlock = nullptr;
    QWidget* memberBlock = nullptr;
    PmText* signedInEmail = nullptr;
    PmButton* saveClaim = nullptr;
    PmButton* signOut = nullptr;
    QWidget* guestNoteRow = nullptr;
};

// The four fields are created here, owned by the screen, so they outlive the pages they are later
// placed in.
SettingsScreen::SettingsScreen(QWidget* parent) : QWidget(parent), view_(std::make_unique<View>()) {
    setObjectName(QStringLiteral("settingsScreen"));
    busy_ = new PmBusyKey(this);
    const Json user = userOrEmpty();
    const QString stored = text(user, "name");
    name_ = new PmField({.hint = QStringLiteral("What should we call you?"), .label = QStringLiteral("Your name"), .maxLength = 40}, this);
    name_->setObjectName(QStringLiteral("nameField"));
    // "Learner" is the name profileName() stores for an empty field, so that stored name shows as
    // an empty field.
    name_->setText(stored == QLatin1String("Learner") ? QString() : stored);
    job_ = new PmField({.hint = QStringLiteral("Nurse, driver, engineer…"), .label = QStringLiteral("Your job"), .maxLength = 80}, this);
    job_->setObjectName(QStringLiteral("jobField"));
    job_->setText(text(user, "job"));
    email_ = new PmField({.hint = QStringLiteral("Email")}, this);
    email_->setObjectName(QStringLiteral("emailField"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    password_ = new PmField({.hint = QStringLiteral("Password (6 characters or more)"), .obscure = true}, this);
    password_->setObjectName(QStringLiteral("passwordField"));
    password_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    // Hidden until the page that shows them is built.
    for (PmField* f : {name_, job_, email_, password_}) {
        f->hide();
        // Every edit re-evaluates whether the Save and claim buttons get an action.
        connect(f, &QLineEdit::textChanged, this, [this] { refreshButtons(); });
    }
    // date_ is the pending exam date; it starts as the stored one, and renderExam() compares the
    // two to decide whether Save acts.
    date_ = dateOnly(field(user, "target_date"));

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("settingsPage"));
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Pm::cream);
    page->setPalette(pal);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 12, 0, 0);
    pageLayout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 0, 16, 8);
    bar->setSpacing(10);
    bar->addWidget(new Back);
    auto* title = new PmText(QStringLiteral("Settings"), Pm::display(20));
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setMaxLines(1);
    bar->addWidget(title, 1, Qt::AlignVCenter);
    pageLayout->addLayout(bar);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    pmThinScrollBars(scroll_, Pm::alpha(Pm::ink, 0.22));
    pageLayout->addWidget(scroll_, 1);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new PhoneFrame(page));

    scroll_->setObjectName(QStringLiteral("settingsScroll"));
    // The user record can change from anywhere in the app; each change redraws the page and may
    // swap between the signed-in and signed-out pages.
    connect(&App::I(), &App::changed, this, [this] { render(); });
    // Busy-key changes redraw the page so spinners and dimmed tiles follow the running action.
    connect(busy_, &PmBusyKey::changed, this, [this] { render(); });
    // This first render builds the page for the current state before the tutors have come.
    render();
    // The tutor list loads while the page is already shown; the spinner covers the wait.
    pmSpawn(this, loadTutors());
}

SettingsScreen::~SettingsScreen() {
    // Nothing renders on a page that is going.
    disconnect(&App::I(), nullptr, this, nullptr);
    disconnect(busy_, nullptr, this, nullptr);
    for (PmField* f : {name_, job_, email_, password_}) disconnect(f, nullptr, this, nullptr);
    // A hello() still waiting on its reply now sees a newer generation and does not speak.
    ++helloGen_;
    // The voice is stopped as the page goes; pmDetach lets the stop run on without the page.
    pmDetach(Voice::I().stop());
}

bool SettingsScreen::event(QEvent* e) {
    // Dragging the page (a press on its background) drops the keyboard focus.
    if (e->type() == QEvent::MouseButtonPress && focusWidget()) focusWidget()->clearFocus();
    return QWidget::event(e);
}

std::optional<QString> SettingsScreen::busy() const {
    // With no action running there is no key; otherwise this is the key of the running action.
    if (busy_->idle()) return std::nullopt;
    return busy_->key();
}

bool SettingsScreen::busyWith(const QString& key) const { return busy_->is(key); }

void SettingsScreen::setPendingDate(const QString& day) {
    date_ = day;
    render();
}

// An empty or all-space name is saved as "Learner", which the constructor shows again as an empty
// field.
QString SettingsScreen::profileName() const {
    const QString n = name_->text().trimmed();
    return n.isEmpty() ? QStringLiteral("Learner") : n;
}

// Both sides are compared trimmed, so added spaces alone do not enable Save; an empty name field
// against a stored "Learner" counts as unchanged.
bool SettingsScreen::profileChanged() const {
    const Json user = userOrEmpty();
    return profileName() != text(user, "name") || job_->text().trimmed() != text(user, "job");
}

// The email is trimmed but the password length is counted as typed; six characters are the least.
bool SettingsScreen::claimReady() const { return !email_->text().trimmed().isEmpty() && password_->text().size() >= 6; }

// The actions below are held by the page's own controls, which go with the screen.
void SettingsScreen::refreshButtons() {
    // Only buttons already built are touched; on the signed-out page both pointers are still null.
    if (PmButton* save = view_->saveProfile) {
        if (profileChanged())
            save->setAction([this] {
                // Drops the keyboard focus, as event() does on a press, before the save starts.
                if (focusWidget()) focusWidget()->clearFocus();
                Json fields = Json::object();
                fields["name"] = ss(profileName());
                fields["job"] = ss(job_->text().trimmed());
                saveLater(QStringLiteral("profile"), std::move(fields));
            });
        else save->setAction(nullptr);
    }
    if (PmButton* claimButton = view_->saveClaim) {
        // The claim runs as its own task on this page; the button only starts it.
        if (claimReady()) claimButton->setAction([this] { pmSpawn(this, claim()); });
        else claimButton->setAction(nullptr);
    }
}

void SettingsScreen::render() {
    View& v = *view_;
    const auto& user = App::I().user();
    // The page of this shape, built the first time it shows and kept.
    QWidget* page = user ? (v.signedIn ? v.signedIn.data() : signedInPage()) : (v.signedOut ? v.signedOut.data() : signedOutPage());
    if (scroll_->widget() != page) {
        // takeWidget() gives up ownership, so the old page is hidden and reparented to the screen
        // rather than deleted, ready for the next time the state flips.
        if (QWidget* old = scroll_->takeWidget()) {
            old->hide();
            old->setParent(this);
        }
        scroll_->setWidget(page);
        // The page's own background is turned off so the cream of settingsPage shows through the
        // scroll area.
        page->setAutoFillBackground(false);
        page->show();
    }
    if (!user) {
        // Signed out, the spinner shows while the sign-out key is held, otherwise the problem with
        // its retry.
        const bool out = busyWith(QStringLiteral("signout"));
        v.signOutSpin->setVisible(out);
        v.problem->setVisible(!out);
        return;
    }
    v.saveProfile->setBusy(busyWith(QStringLiteral("profile")));
    renderTutors(*user);
    const Json& lang = field(*user, "lang");
    // With no stored language, "en" is shown as selected.
    v.lang->setSelected(lang.is_null() ? QStringLiteral("en") : str(lang));
    const auto marked = markedSpeed(speedOf(*user));
    for (const View::Speed& s : v.speeds) {
        // Only the marked option is selected and shows its check; when no listed speed matches,
        // none does.
        const bool on = marked && *marked == s.value;
        s.option->setSelected(on);
        s.check->setVisible(on);
    }
    renderExam(*user);
    renderAccount(*user);
    // Last, so the button actions are set from the user record just rendered.
    refreshButtons();
}

QWidget* SettingsScreen::signedOutPage() {
    // builds_ counts each page built, one for each of the two kinds.
    ++builds_;
    View& v = *view_;
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 4, 16, 28);
    col->setSpacing(12);
    auto* spinBox = column(12);
    auto* spin = new PmSpinner(Pm::purple, 26, 3);
    spin->setObjectName(QStringLiteral("signOutSpinner"));
    lay(spinBox)->addSpacing(40);
    lay(spinBox)->addWidget(spin, 0, Qt::AlignHCenter);
    col->addWidget(spinBox);
    // Retrying from the problem runs the whole sign-out again.
    v.problem = new PmProblem(kUnreachableText, [this] { pmSpawn(this, signOut()); });
    v.problem->setObjectName(QStringLiteral("settingsProblem"));
    col->addWidget(v.problem);
    col->addStretch(1);
    v.signOutSpin = spinBox;
    v.signedOut = content;
    return content;
}

QWidget* SettingsScreen::signedInPage() {
    ++builds_;
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 4, 16, 28);
    col->setSpacing(12);
    // The list order is the order of the sections on the page, and popIn() receives each section's
    // index.
    const QList<QWidget*> sections = {profileSection(), tutorSection(), languageSection(), speedSection(), examSection(), accountSection()};
    for (int i = 0; i < sections.size(); ++i) {
        col->addWidget(sections[i]);
        popIn(sections[i], i);
    }
    col->addSpacing(4);
    auto* footer = new PmText(QStringLiteral("Parlemontier · fait avec ❤️ pour le Canada"), Pm::text(12.5, {.color = Pm::muted}));
    footer->setAlignment(Qt::AlignHCenter);
    footer->setObjectName(QStringLiteral("footer"));
    col->addWidget(footer);
    col->addStretch(1);
    view_->signedIn = content;
    return content;
}

QWidget* SettingsScreen::profileSection() {
    QWidget* body = column();
    QVBoxLayout* l = lay(body);
    l->addWidget(fieldLabel(QStringLiteral("Your name")));
    // The field made in the constructor moves into this column; show() undoes the hide done there.
    l->addWidget(name_);
    name_->show();
    l->addSpacing(12);
    l->addWidget(fieldLabel(QStringLiteral("Your job"), true));
    l->addWidget(job_);
    job_->show();
    l->addSpacing(8);
    l->addWidget(small(QStringLiteral("People in town will talk with you about your work.")));
    l->addSpacing(12);
    // No action yet: refreshButtons() gives one once the profile differs from the stored one.
    auto* save = new PmButton(QStringLiteral("Save"), nullptr);
    save->setObjectName(QStringLiteral("saveProfile"));
    view_->saveProfile = save;
    l->addWidget(save);
    return section(QStringLiteral("Profile"), {}, body);
}

QWidget* SettingsScreen::tutorSection() {
    View& v = *view_;
    QWidget* body = column();
    QVBoxLayout* l = lay(body);
    // Kept so the problem and the grid can be inserted into this body later.
    v.tutorBody = l;
    auto* spinBox = new QWidget;
    auto* sl = new QVBoxLayout(spinBox);
    sl->setContentsMargins(0, 40, 0, 40);
    auto* spin = new PmSpinner(Pm::purple, 26, 3);
    spin->setObjectName(QStringLiteral("tutorSpinner"));
    sl->addWidget(spin, 0, Qt::AlignHCenter);
    // The spinner is at index 0 until something is inserted above it.
    l->addWidget(spinBox);
    v.tutorSpin = spinBox;
    // The grid goes at index 1 once the tutors have come, the problem at 0 when they could not.
    auto* style = small(QString());
    style->setObjectName(QStringLiteral("tutorStyle"));
    v.style = style;
    v.styleRow = gapped(style, 10);
    l->addWidget(v.styleRow);
    l->addSpacing(10);
    // The tutor is read when tapped, not when built, so the button follows later choices.
    v.hear = new SmallButton(QStringLiteral("▶ Hear your tutor"), [this] { pmSpawn(this, hello(text(userOrEmpty(), "tutor"))); }, {.soft = true});
    v.hear->setObjectName(QStringLiteral("hearTutor"));
    auto* row = new QHBoxLayout;
    row->addWidget(v.hear);
    row->addStretch(1);
    l->addLayout(row);
    v.tutorCard = section(QStringLiteral("Your tutor"), {}, body);
    return v.tutorCard;
}

void SettingsScreen::makeTutorGrid() {
    View& v = *view_;
    if (v.tutorGrid) {
        // Another list of tutors: the grid of the old one goes.
        v.tutorGrid->hide();
        // deleteLater() rather than delete: the old grid goes once control is back in the event
        // loop.
        v.tutorGrid->deleteLater();
        v.tutorGrid = nullptr;
        v.tiles.clear();
    }
    // With no list loaded, the old grid is gone and no new one is built.
    if (!tutors_) return;
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("tutorGrid"));
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(12);
    // Four equal columns, whatever the number of tutors.
    for (int c = 0; c < 4; ++c) g->setColumnStretch(c, 1);
    int i = 0;
    for (const Json& t : *tutors_) {
        const QString id = tutors::idOf(t);
        auto* tile = new Pressable;
        tile->setObjectName(QStringLiteral("tutor:") + id);
        tile->setAccessibleName(tutors::nameOf(t));
        auto* tl = new QVBoxLayout(tile);
        tl->setContentsMargins(3, 3, 3, 3);
        tl->setSpacing(6);
        auto* avatar = new PmAvatar(str(tutors::imageOf(t)), false, {.emoji = QStringLiteral("🧑‍🏫"), .ringInset = 1.25});
        tl->addWidget(avatar, 0, Qt::AlignHCenter);
        auto* name = new PmText(tutors::dotName(tutors::nameOf(t)), Pm::text(12.5, {.color = Pm::muted, .weight = 700}));
        name->setAlignment(Qt::AlignHCenter);
        name->setMaxLines(2);
        tl->addWidget(name);
        // The id is captured by value, so each tile chooses its own tutor.
        tile->setOnTap([this, id] { chooseTutor(id); });
        // Tile i goes in row i / 4, column i % 4: the sixth tutor, i = 5, lands in row 1, column
        // 1.
        g->addWidget(tile, i / 4, i % 4, Qt::AlignTop);
        v.tiles.push_back({id, {tile, avatar, name}});
        ++i;
    }
    // Index 1 places the grid after the spinner, or after the problem when that was inserted at 0
    // first.
    v.tutorBody->insertWidget(1, grid);
    v.tutorGrid = grid;
}

void SettingsScreen::renderTutors(const Json& user) {
    View& v = *view_;
    const QString current = text(user, "tutor");
    std::optional<Json> who;
    // The current tutor's record, when the loaded list has it; with no list or an unknown id, who
    // stays empty.
    if (tutors_)
        for (const Json& t : *tutors_)
            if (tutors::idOf(t) == current) {
                who = t;
                break;
            }
    // The problem, the spinner or the grid.
    if (tutorError_ && (!v.tutorProblem || v.tutorProblem->message() != *tutorError_)) {
        if (v.tutorProblem) v.tutorProblem->deleteLater();
        v.tutorProblem = new PmProblem(*tutorError_, [this] { pmSpawn(this, loadTutors()); });
        v.tutorProblem->setObjectName(QStringLiteral("tutorProblem"));
        v.tutorBody->insertWidget(0, v.tutorProblem);
    }
    // The problem stays in the layout after a successful retry, only hidden.
    if (v.tutorProblem) v.tutorProblem->setVisible(bool(tutorError_));
    // The spinner shows only while there is neither a list nor an error.
    v.tutorSpin->setVisible(!tutorError_ && !tutors_);
    if (tutors_) {
        // The grid is rebuilt only when its tile ids differ in count or order from the list, so
        // ordinary renders keep the same tiles.
        bool same = v.tutorGrid && v.tiles.size() == tutors_->size();
        for (size_t i = 0; same && i < v.tiles.size(); ++i) same = v.tiles[i].first == tutors::idOf((*tutors_)[i]);
        if (!same) makeTutorGrid();
    }
    if (v.tutorGrid) v.tutorGrid->setVisible(!tutorError_ && tutors_);
    for (auto& [id, t] : v.tiles) {
        const bool on = id == current;
        // The ring and the name take the new choice's colours.
        if (t.avatar->isSelected() != on) pmFadeLook(t.tile, 200);
        t.avatar->setSelected(on);
        t.name->setColor(on ? Pm::coral : Pm::muted);
        const bool saving = busyWith(QStringLiteral("tutor:") + id);
        // The tile being saved is dimmed to half; the else branch restores only an effect that
        // exists, so tiles never saved get no effect.
        if (saving) PmEffect::of(t.tile)->setOpacity(0.5);
        else if (auto* fx = qobject_cast<PmEffect*>(t.tile->graphicsEffect())) fx->setOpacity(1);
    }
    // The style line and the subtitle appear only when the current tutor is in the loaded list.
    if (who) v.style->setText(tutors::cap(tutors::styleOf(*who)) + QStringLiteral("."));
    v.styleRow->setVisible(bool(who));
    v.hear->setLabel(QStringLiteral("▶ Hear ") + (who ? tutors::nameOf(*who) : QStringLiteral("your tutor")));
    setSubtitle(v.tutorCard, who ? tutors::nameOf(*who) + QStringLiteral(" · ") + tutors::fromOf(*who) : QString());
}

QWidget* SettingsScreen::languageSection() {
    QVector<PmSeg::Item> items;
    for (const auto& c : choices::languages()) items.append({c.value, c.label});
    auto* seg = new PmSeg(items, QString(),
                          [this](const QString& code) {
                              const Json record = userOrEmpty();
                              const Json& now = field(record, "lang");
                              // Choosing the stored language does nothing; with no stored
                              // language, even the shown default "en" is saved when tapped.
                              if (!now.is_null() && str(now) == code) return;
                              Json f = Json::object();
                              f["lang"] = ss(code);
                              saveLater(QStringLiteral("lang"), std::move(f));
                          },
                          {.namePrefix = QStringLiteral("lang:")});
    view_->lang = seg;
    return section(QStringLiteral("Explanation language"), QStringLiteral("French stays French. Tips and translations use this language."), seg);
}

QWidget* SettingsScreen::speedSection() {
    QWidget* body = column(8);
    const auto& speeds = choices::speeds();
    for (int r = 0; r < 2; ++r) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        for (int c = 0; c < 2; ++c) {
            // The 2 by 2 grid takes the first four speeds, index r * 2 + c: 0 and 1 on the top
            // row, 2 and 3 below.
            const auto& s = speeds[r * 2 + c];
            auto* inside = new QWidget;
            auto* il = new QHBoxLayout(inside);
            il->setContentsMargins(0, 0, 0, 0);
            il->setSpacing(8);
            il->addWidget(new PmText(s.emoji, Pm::text(20)));
            auto* label = new PmText(s.label, Pm::text(15, {.weight = 700}));
            label->setMaxLines(1);
            il->addWidget(label, 1);
            auto* check = new PmIcon(PmIcon::Kind::check, Pm::purple, 16);
            check->hide();
            il->addWidget(check);
            auto* option = new Option(inside, false, 12);
            option->setObjectName(QStringLiteral("speed:") + QString::number(s.value));
            option->setAccessibleName(s.label);
            // Copied out of the list entry so the lambda holds its own value.
            const double value = s.value;
            option->setOnTap([this, value] { chooseSpeed(value); });
            row->addWidget(option, 1);
            view_->speeds.push_back({s.value, option, check});
        }
        lay(body)->addLayout(row);
    }
    return section(QStringLiteral("Voice speed"), QStringLiteral("How fast people in town speak to you. Tap one to hear it."), body);
}

QWidget* SettingsScreen::examSection() {
    View& v = *view_;
    QWidget* body = column();
    QVBoxLayout* l = lay(body);
    QVector<PmSeg::Item> exams;
    for (const auto& c : choices::exams()) exams.append({c.value, c.label});
    v.exam = new PmSeg(exams, QString(),
                       [this](const QString& code) {
                           const Json stored = userOrEmpty();
                           const Json& now = field(stored, "exam");
                           if (!now.is_null() && str(now) == code) return;
                           Json f = Json::object();
                           f["exam"] = ss(code);
                           saveLater(QStringLiteral("exam"), std::move(f));
                       },
                       {.namePrefix = QStringLiteral("exam:")});
    l->addWidget(v.exam);
    l->addSpacing(14);
    l->addWidget(fieldLabel(QStringLiteral("Target level")));
    v.target = new PmSeg({}, QString(),
                         [this](const QString& value) {
                             // Compared with the stored level through targetLevel(), so with no
                             // stored target, tapping NCLC 7 saves nothing.
                             const int n = value.toInt();
                             if (n == targetLevel(field(userOrEmpty(), "target_nclc"))) return;
                             Json f = Json::object();
                             // Stored as an integer, not as the cell's text.
                             f["target_nclc"] = n;
                             saveLater(QStringLiteral("target"), std::move(f));
                         },
                         {.namePrefix = QStringLiteral("target:")});
    l->addWidget(v.target);
    l->addSpacing(14);
    l->addWidget(fieldLabel(QStringLiteral("Exam date"), true));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // The cross clears only the pending date; the Save button next to it stores the change.
    auto* dateBox = new DateBox([this] { setPendingDate(QString()); });
    v.dateBox = dateBox;
    v.dateBox->setOnTap([this] { pickDate(); });
    row->addWidget(v.dateBox, 1);
    // No action yet: renderExam() gives one while the pending date differs from the stored one.
    v.saveDate = new SmallButton(QStringLiteral("Save"), nullptr);
    v.saveDate->setObjectName(QStringLiteral("saveDate"));
    row->addWidget(v.saveDate, 0, Qt::AlignVCenter);
    l->addLayout(row);
    v.booked = small(QString());
    v.booked->setObjectName(QStringLiteral("bookedNote"));
    v.bookedRow = gapped(v.booked, 8);
    l->addWidget(v.bookedRow);
    return section(QStringLiteral("Exam goal"), {}, body);
}

void SettingsScreen::renderExam(const Json& user) {
    View& v = *view_;
    const Json& exam = field(user, "exam");
    // With no stored exam, "tef" is shown as selected.
    v.exam->setSelected(exam.is_null() ? QStringLiteral("tef") : str(exam));
    const int t = targetLevel(field(user, "target_nclc"));
    QVector<PmSeg::Item> cells;
    for (int n : targetCells(t)) cells.append({QString::number(n), QStringLiteral("NCLC %1").arg(n)});
    // The cells are rebuilt on each render so a target outside 5, 7 and 9 gets its own cell.
    v.target->setItems(cells, QString::number(t));
    static_cast<DateBox*>(v.dateBox)->setDay(date_);
    const QString saved = dateOnly(field(user, "target_date"));
    std::function<void()> onSave;
    // Save acts only while the pending date differs from the stored one; an empty pending date is
    // sent as null, which clears the stored date.
    if (date_ != saved)
        onSave = [this] {
            Json f = Json::object();
            f["target_date"] = date_.isEmpty() ? Json(nullptr) : Json(ss(date_));
            saveLater(QStringLiteral("date"), std::move(f));
        };
    v.saveDate->setBusy(busyWith(QStringLiteral("date")));
    v.saveDate->setAction(std::move(onSave));
    // The note follows the stored date, not the pending one, and is hidden when nothing is stored.
    if (!saved.isEmpty()) v.booked->setText(QStringLiteral("Booked for ") + niceDay(saved, QDate::currentDate()) + QStringLiteral(". Bon courage !"));
    v.bookedRow->setVisible(!saved.isEmpty());
}

QWidget* SettingsScreen::accountSection() {
    View& v = *view_;
    QWidget* body = column();
    QVBoxLayout* l = lay(body);
    // A guest saves their progress here; a member sees whom they are signed in as.
    v.guestBlock = column();
    QVBoxLayout* g = lay(v.guestBlock);
    g->addWidget(new PmText(QStringLiteral("Save my progress"), Pm::text(15, {.weight = 700})));
    g->addSpacing(4);
    g->addWidget(small(QStringLiteral("Add an email and a password so you never lose your streak, and can continue on another computer.")));
    g->addSpacing(12);
    g->addWidget(email_);
    email_->show();
    g->addSpacing(8);
    g->addWidget(password_);
    password_->show();
    g->addSpacing(12);
    l->addWidget(v.guestBlock);
    // In the section itself, where its glow has room.
    v.saveClaim = new PmButton(QStringLiteral("Save my progress"), nullptr);
    v.saveClaim->setObjectName(QStringLiteral("saveClaim"));
    // Shown and hidden on its own, since it sits outside the guest block.
    l->addWidget(v.saveClaim);
    v.memberBlock = new QWidget;
    auto* row = new QHBoxLayout(v.memberBlock);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new PmText(QStringLiteral("✉️"), Pm::text(22)));
    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    who->addWidget(small(QStringLiteral("Signed in as")));
    v.signedInEmail = new PmText(QString(), Pm::text(15, {.weight = 700}));
    v.signedInEmail->setObjectName(QStringLiteral("signedInEmail"));
    who->addWidget(v.signedInEmail);
    row->addLayout(who, 1);
    l->addWidget(v.memberBlock);
    l->addSpacing(16);
    // The sign-out button starts the same sign-out as the retry on the signed-out page.
    v.signOut = new PmButton(QStringLiteral("Sign out"), [this] { pmSpawn(this, signOut()); }, {.ghost = true});
    v.signOut->setObjectName(QStringLiteral("signOut"));
    l->addWidget(v.signOut);
    auto* note = small(QStringLiteral("You have not saved your progress yet. Signing out starts again from zero."), Qt::AlignHCenter);
    note->setObjectName(QStringLiteral("guestNote"));
    v.guestNoteRow = gapped(note, 8);
    l->addWidget(v.guestNoteRow);
    l->addSpacing(8);
    auto* del = new Pressable(new PmText(QStringLiteral("Delete my account"), Pm::text(12.5, {.color = Pm::red, .weight = 700})), [this] { confirmDelete(); });
    del->setObjectName(QStringLiteral("deleteAccount"));
    l->addWidget(del, 0, Qt::AlignHCenter);
    return section(QStringLiteral("Account"), {}, body);
}

void SettingsScreen::renderAccount(const Json& user) {
    View& v = *view_;
    const Json& g = field(user, "guest");
    // Only a boolean true counts as a guest; an absent or non-boolean field shows the member view.
    const bool guest = g.is_boolean() && g.get<bool>();
    v.guestBlock->setVisible(guest);
    v.saveClaim->setVisible(guest);
    v.memberBlock->setVisible(!guest);
    v.guestNoteRow->setVisible(guest);
    v.signedInEmail->setText(text(user, "email"));
    v.saveClaim->setBusy(busyWith(QStringLiteral("claim")));
    v.signOut->setBusy(busyWith(QStringLiteral("signout")));
}

// ---- actions

void SettingsScreen::saveLater(QString key, Json fields, QString success) {
    // The outcome is the busy key's toast.
    pmStart<bool>(this, save(std::move(key), std::move(fields), std::move(success)), nullptr);
}

QCoro::Task<bool> SettingsScreen::run(QString key, std::function<QCoro::Task<void>()> action, QString success) {
    // The busy key runs the action under its key, shows the success text or the failure as its
    // toast, and reports whether the action succeeded.
    const bool ok = co_await busy_->run(std::move(key), std::move(action), std::move(success));
    co_return ok;
}

namespace {
// Actions as plain coroutines over copies of their arguments (no coroutine lambdas with captures).
QCoro::Task<void> updateWith(Json fields) { co_await App::I().update(std::move(fields)); }

// Posts the email and password and takes the user record from the reply.
QCoro::Task<void> claimWith(Json body) {
    const Json reply = co_await Api::I().post(QStringLiteral("/api/me/claim"), std::move(body));
    const Json& user = field(reply, "user");
    // A reply without a user object fails the action, so the busy key reports it instead of
    // storing nothing.
    if (!user.is_object()) throw ReplyShapeError("claim reply without a user");
    const Json copy = user;
    App::I().setUser(copy);
}
}  // namespace

// The fields move into the lambda, and each call of the action hands updateWith() its own copy.
QCoro::Task<bool> SettingsScreen::save(QString key, Json fields, QString success) {
    std::function<QCoro::Task<void>()> action = [fields = std::move(fields)] { return updateWith(fields); };
    const bool ok = co_await run(std::move(key), std::move(action), std::move(success));
    co_return ok;
}

QCoro::Task<void> SettingsScreen::loadTutors() {
    QPointer<SettingsScreen> self(this);
    // A retry clears the error and renders first, so the problem gives way to the spinner while
    // the list loads.
    tutorError_.reset();
    render();
    Json reply;
    std::exception_ptr failure;
    try {
        reply = co_await Api::I().get(QStringLiteral("/api/public/tutors"));
    } catch (...) {
        failure = std::current_exception();
    }
    // The page may have gone during the request; nothing is stored or rendered then.
    if (!self) co_return;
    // The section shows the failure with its retry.
    if (failure) tutorError_ = failureText(failure);
    else tutors_ = asMaps(field(reply, "tutors"));
    render();
}

void SettingsScreen::chooseTutor(const QString& id) {
    // Choosing the current tutor saves nothing and plays no greeting.
    if (id == text(userOrEmpty(), "tutor")) return;
    Json f = Json::object();
    f["tutor"] = ss(id);
    // The new tutor greets the learner once the choice is stored.
    pmStart<bool>(this, save(QStringLiteral("tutor:") + id, std::move(f), QStringLiteral("Your tutor is ready ✓")), [this, id](bool ok) {
        // The greeting plays only after a successful save, and only while the page lives.
        if (ok) pmSpawn(this, hello(id));
    });
}

QCoro::Task<void> SettingsScreen::hello(QString id, std::optional<double> speed) {
    QPointer<SettingsScreen> self(this);
    // Each call takes a new generation; a later call, or the destructor, raises it, so when two
    // greetings are asked in quick succession only the second speaks.
    const int mine = ++helloGen_;
    try {
        // The id is percent-encoded so that any character in it reaches the server as part of the
        // query value.
        const QString path = QStringLiteral("/api/public/tutor-hello?tutor=") + QString::fromUtf8(QUrl::toPercentEncoding(id));
        const Json reply = co_await Api::I().get(path);
        if (!self || helloGen_ != mine || !reply.is_object()) co_return;
        const Json& audio = field(reply, "audio");
        Voice::SpeakOptions options;
        // A missing or non-string audio field gives an empty path.
        options.audioPath = audio.is_string() ? str(audio) : QString();
        // The sample plays at the tapped speed, before that speed is saved.
        options.speedOverride = speed;
        pmSpawn(this, Voice::I().speak(text(reply, "text"), std::move(options)));
    } catch (const ApiError&) {
        // A greeting the server cannot give is simply not heard; anything else is a fault
        // and goes on to the task's starter.
    }
}

void SettingsScreen::chooseSpeed(double value) {
    if (!App::I().user()) return;
    const double current = speedOf(*App::I().user());
    // The voice takes the new speed at once, whether or not the save later succeeds.
    Voice::I().setSpeed(value);
    pmSpawn(this, hello(text(userOrEmpty(), "tutor"), value));
    // Tapping the current speed still plays the sample but saves nothing.
    if (value != current) {
        Json f = Json::object();
        f["speed"] = value;  // a real number: 1.0 stays 1.0 on the wire
        saveLater(QStringLiteral("speed"), std::move(f), QStringLiteral("Voice speed saved ✓"));
    }
}

void SettingsScreen::pickDate() {
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    const QDate today = QDate::currentDate();
    const QDate chosen = QDate::fromString(date_, Qt::ISODate);
    // The first value is the earlier of the pending date and today, so a pending date already past
    // stays in range; the second is the pending date or today; the third is the last day of the
    // year six years on.
    const DateRange range{chosen.isValid() && chosen < today ? chosen : today, chosen.isValid() ? chosen : today, QDate(today.year() + 6, 12, 31)};
    pmStart<Json>(this, nav->sheet(new DatePicker(range)), [this](const Json& picked) {
        // A dismissed sheet, or any answer that is not a string, leaves the pending date as it
        // was.
        if (!picked.is_string()) return;
        const QDate d = QDate::fromString(str(picked), Qt::ISODate);
        if (d.isValid()) setPendingDate(d.toString(Qt::ISODate));
    });
}

QCoro::Task<void> SettingsScreen::claim() {
    if (focusWidget()) focusWidget()->clearFocus();
    QPointer<SettingsScreen> self(this);
    Json body = Json::object();
    body["email"] = ss(email_->text().trimmed());
    // The password is sent as typed, untrimmed.
    body["password"] = ss(password_->text());
    std::function<QCoro::Task<void>()> action = [body = std::move(body)] { return claimWith(body); };
    const bool ok = co_await run(QStringLiteral("claim"), std::move(action), QStringLiteral("Your progress is safe ✓"));
    // Only after success and while the page lives is the password cleared; the email stays.
    if (ok && self) password_->clear();
}

bool SettingsScreen::losesProgress() {
    const auto& user = App::I().user();
    if (!user) return false;
    const Json& g = field(*user, "guest");
    // A guest with a blank email has no way back into this account after signing out.
    return g.is_boolean() && g.get<bool>() && text(*user, "email").trimmed().isEmpty();
}

QCoro::Task<void> SettingsScreen::signOut() {
    // Ignored while any action holds the busy key.
    if (!busy_->idle()) co_return;
    // A guest with no e-mail cannot come back to this account: asked first.
    if (losesProgress()) {
        QPointer<SettingsScreen> self(this);
        Navigator* nav = Navigator::of(this);
        if (!nav) co_return;
        const Json answer = co_await nav->sheet(new SignOutSheet);
        // Checked again after the sheet, since the page may have gone or another action started
        // while it was open.
        if (!self || !busy_->idle() || !answer.is_string()) co_return;
        if (str(answer) == QLatin1String("save")) {
            // "save" leads the learner to the claim fields instead of signing out.
            keepProgress();
            co_return;
        }
        // Any answer other than "save" or "out" ends here without signing out.
        if (str(answer) != QLatin1String("out")) co_return;
    }
    signOutNow();
}

void SettingsScreen::keepProgress() {
    // Only when the guest block, and so the email field, is showing.
    if (!email_->isVisible()) return;
    // The vertical margin of 120 leaves the field well inside the view rather than against its
    // edge.
    scroll_->ensureWidgetVisible(email_, 0, 120);
    email_->setFocus(Qt::OtherFocusReason);
}

void SettingsScreen::signOutNow() {
    // A QPointer, since the navigator may be destroyed while the sign-out runs.
    QPointer<Navigator> nav = Navigator::of(this);
    // A failure is the key's toast (a misshapen reply too, which is no fault of the app);
    // signed out, the key stays while the page stack goes back to its first page.
    std::function<QCoro::Task<void>()> action = [] { return App::I().signOut(); };
    // holdOnSuccess keeps the sign-out key held after success, so the signed-out page keeps its
    // spinner instead of the problem.
    pmStart<bool>(this, busy_->run(QStringLiteral("signout"), std::move(action), QString(), {.holdOnSuccess = true}), [nav](bool signedOut) {
        if (signedOut && nav) nav->popToFirst();
    });
}

void SettingsScreen::confirmDelete() {
    // Without a navigator there is no sheet to show, and nothing happens.
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    // The sheet does the deletion and leaves the page itself: its answer says nothing more.
    pmStart<Json>(this, nav->sheet(new DeleteSheet), nullptr);
}
