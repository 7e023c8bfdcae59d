#include "app/screens/frame/shell.h"
#include "app/ui/kit/accessible.h"

#include "app/base/async.h"
#include "app/base/json.h"
#include "app/ui/kit/blur.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/phone_frame.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/text.h"
#include "app/screens/frame/nav.h"
#include "app/ui/navigator.h"
#include "app/ui/start_order.h"
#include "app/session/state.h"
#include "app/speech/voice_ready.h"
#include "app/ui/theme.h"
#include "app/screens/today/home.h"
#include "app/screens/frame/links.h"
#include "app/screens/frame/placeholders.h"
#include "app/screens/progress/progress.h"
#include "app/screens/games/games.h"
#include "app/screens/town/town.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

using namespace kit;

namespace {

// A page that answered a leaving road with a question: the page, and the question's
// route (a sheet) in the stack that shows it.
struct Asked {
    QPointer<QWidget> page;
    QPointer<Navigator> stack;
    QPointer<QWidget> question;
};

// Leaving by another road (a sidebar row, a tab, the tutor): every page above the stack's
// first is asked, top first, as the back request asks it. A page that refuses, or asks
// first, stays with everything under it; one that goes back through inner levels (a verb's
// forms, then its list) is asked once per level. True when only the first page is left.
// A page that asks first is told in asked.
bool leaveToFirst(Navigator* nav, Asked* asked = nullptr) {
    constexpr int kInnerLevels = 6;
    // The stack and the stacks inside its top page: asking adds a sheet to one.
    auto stacksNow = [nav] {
        std::vector<std::pair<QPointer<Navigator>, int>> stacks{{nav, nav->depth()}};
        if (QWidget* top = nav->top())
            for (Navigator* inner : top->findChildren<Navigator*>()) stacks.emplace_back(inner, inner->depth());
        return stacks;
    };
    auto routesNow = [&] {
        int n = 0;
        for (const auto& [stack, depth] : stacksNow()) n += depth;
        return n;
    };
    int tries = 0;
    while (nav->canPop()) {
        QPointer<QWidget> page = nav->top();
        if (!Navigator::refusesBack(page)) {
            nav->pop();
            tries = 0;
            continue;
        }
        if (++tries > kInnerLevels) return false;
        const auto stacksBefore = stacksNow();
        const int before = routesNow();
        nav->handleBack();
        if (page && nav->contains(page)) {
            if (routesNow() > before) {  // it asks first: the learner decides
                if (asked) {
                    *asked = {page, {}, {}};
                    for (const auto& [stack, depth] : stacksBefore)
                        if (stack && stack->depth() > depth) *asked = {page, stack, stack->top()};
                }
                return false;
            }
            continue;
        }
        tries = 0;
    }
    return true;
}

constexpr int kSidebarWidth = 250;
constexpr int kBarHeight = 62;
constexpr int kBottomArea = 78;
constexpr int kBarSide = 14;
constexpr int kBarBottom = 12;
constexpr int kTutorGap = 76;
constexpr int kTutorSize = 60;
constexpr qreal kPanelRadius = 28;

struct TabInfo {
    const char* emoji;
    const char* label;
};
constexpr TabInfo kTabs[] = {{"🏠", "Today"}, {"🗺️", "Town"}, {"🎮", "Games"}, {"📈", "Progress"}};

QString tabEmoji(int i) { return QString::fromUtf8(kTabs[i].emoji); }
QString tabLabel(int i) { return QString::fromUtf8(kTabs[i].label); }

// The streak of the session's record as a whole number, 0 without one.
qint64 streakOf() {
    const auto& user = App::I().user();
    if (!user) return 0;
    return asWhole(field(*user, "streak"));
}

QScrollArea* clearScroll(QWidget* content, QColor thumb, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    pmThinScrollBars(scroll, thumb);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on: the sidebar shows through
    return scroll;
}

// ---- phone layout -------------------------------------------------------------------

// One item of the bottom bar.
class TabItem : public Pressable {
public:
    TabItem(int index, std::function<void()> onTap, QWidget* parent) : Pressable(parent), index_(index) {
        setObjectName(QStringLiteral("barTab") + tabLabel(index));
        setAccessibleName(tabLabel(index));
        pmSetRole(this, PmRole::Tab);
        pmSetFocusRadius(this, 12);
        setOnTap(std::move(onTap));
    }
    void setSelected(bool s) {
        if (s == selected_) return;
        selected_ = s;
        pmSetChecked(this, s);
        setProperty("selected", s);
        update();
    }
    bool selected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto emoji = Pm::text(19);
        const auto label = Pm::text(10.5, {.color = selected_ ? Pm::purple : QColor::fromRgba(0xFFA39DB8), .height = 1.2, .weight = 800});
        const qreal eh = emoji.lineHeight();
        const qreal lh = label.lineHeight();
        const qreal top = (height() - eh - 2 - lh) / 2;
        p.setOpacity(selected_ ? 1.0 : 0.45);
        p.setFont(emoji.font());
        p.setPen(Pm::ink);
        p.drawText(QRectF(0, top, width(), eh), Qt::AlignCenter, tabEmoji(index_));
        p.setOpacity(1);
        p.setFont(label.font());
        p.setPen(label.color);
        p.drawText(QRectF(0, top + eh + 2, width(), lh), Qt::AlignCenter, tabLabel(index_));
    }

private:
    int index_;
    bool selected_ = false;
};

// The round warm button that calls the tutor.
class TutorButton : public Pressable {
public:
    TutorButton(std::function<void()> onTap, QWidget* parent) : Pressable(parent) {
        setObjectName(QStringLiteral("tutorButton"));
        setAccessibleName(QStringLiteral("Call your tutor"));
        setFixedSize(kTutorSize, kTutorSize);
        setOnTap(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::white);
        p.drawEllipse(box);
        const QRectF inner = box.adjusted(4, 4, -4, -4);
        p.setBrush(Pm::warmGradient(box));
        p.drawEllipse(inner);
        const qreal s = 27;
        PmIcon::paint(p, PmIcon::Kind::mic, QRectF(box.center() - QPointF(s / 2, s / 2), QSizeF(s, s)), Pm::white);
    }
};

}  // namespace

// The frame's parts that the shell holds by their own types.
namespace frame {

// The page of the phone layout: the tab screens, and over their lower edge the bar
// with the tutor button rising above it.
class PhonePage : public QWidget {
public:
    PhonePage(Shell* shell, QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("phonePage"));
        slot_ = new QWidget(this);
        for (int i = 0; i < 4; ++i) {
            items_[size_t(i)] = new TabItem(
                i, [shell, i] { shell->goTo(i); }, this);
        }
        // From inside the frame's stack, like every other page opened in this layout.
        tutor_ = new TutorButton([this] { pmSpawn(this, Nav::tutorCall(this)); }, this);
        back_ = new BarBack(this);
    }

    QWidget* slot() const { return slot_; }
    void select(int tab) {
        for (int i = 0; i < 4; ++i) items_[size_t(i)]->setSelected(i == tab);
        // The keyboard's place in the bar follows the chosen tab: a tab chosen with the
        // pointer leaves no ring on the one the keyboard was on.
        TabItem* chosen = tab >= 0 && tab < 4 ? items_[size_t(tab)] : nullptr;
        if (!chosen || chosen->hasFocus()) return;
        for (TabItem* item : items_)
            if (item->hasFocus()) chosen->setFocus(Qt::OtherFocusReason);
    }
    QRectF barRect() const { return QRectF(kBarSide, height() - kBarBottom - kBarHeight, width() - 2 * kBarSide, kBarHeight); }

protected:
    void resizeEvent(QResizeEvent*) override {
        slot_->setGeometry(rect());
        for (QObject* c : slot_->children())
            if (auto* w = qobject_cast<QWidget*>(c)) w->setGeometry(slot_->rect());
        const QRect bar = barRect().toRect();
        const int itemW = (bar.width() - kTutorGap) / 4;
        int x = bar.left();
        for (int i = 0; i < 4; ++i) {
            if (i == 2) x += kTutorGap;
            items_[size_t(i)]->setGeometry(x, bar.top(), itemW, bar.height());
            x += itemW;
        }
        const int areaTop = height() - kBarBottom - kBottomArea;
        tutor_->move(bar.left() + 2 * itemW + (kTutorGap - kTutorSize) / 2, areaTop);
        back_->setGeometry(rect());
        back_->raise();
        for (auto* item : items_) item->raise();
        tutor_->raise();
    }

public:
    // The bar's shadow and fill are painted by the overlay so that they lie over the tabs.
    class BarBack : public QWidget {
    public:
        explicit BarBack(PhonePage* page) : QWidget(page), page_(page) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF bar = page_->barRect();
            pmPaintShadow(p, bar, 28, Pm::alpha(Pm::ink, 0.12), 24, -6, {0, 8});
            QPainterPath path;
            path.addRoundedRect(bar, 28, 28);
            p.fillPath(path, Pm::white);
            const QRectF tutor = QRectF(page_->tutor_->geometry());
            pmPaintShadow(p, tutor, kTutorSize / 2.0, Pm::alpha(Pm::coral, 0.45), 18, -4, {0, 6});
        }

    private:
        PhonePage* page_;
    };

private:
    QWidget* slot_;
    std::array<TabItem*, 4> items_{};
    TutorButton* tutor_;
    BarBack* back_ = nullptr;
};

// ---- wide layout --------------------------------------------------------------------

// Covers the panel's corners with the sand backdrop, since child widgets cannot be clipped round.
class PanelCorners : public QWidget {
public:
    explicit PanelCorners(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    // Only the four corners are ever painted: the mask keeps repaints of the panel's
    // content (the leaves of Today, at every frame) from reaching this overlay.
    void resizeEvent(QResizeEvent*) override {
        const int c = int(std::ceil(kPanelRadius)) + 1;
        QRegion corners;
        for (const QPoint& at : {QPoint(0, 0), QPoint(width() - c, 0), QPoint(0, height() - c), QPoint(width() - c, height() - c)}) corners += QRect(at, QSize(c, c));
        setMask(corners);
        // The four pieces outside the rounded card, shaped once per size: filled as one
        // path over the whole panel, the outside would be scanned down all its height.
        const QRectF r(rect());
        QPainterPath card;
        card.addRoundedRect(r, kPanelRadius, kPanelRadius);
        QPainterPath pieces;
        for (const QRect& corner : corners) {
            QPainterPath box;
            box.addRect(QRectF(corner));
            pieces.addPath(box.subtracted(card));
        }
        pieces_ = pieces;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(pieces_, Pm::sand);
    }

private:
    QPainterPath pieces_;
};

// The cream panel that holds the tab screens beside the sidebar.
class Panel : public QWidget {
public:
    explicit Panel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("tabPanel"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Pm::cream);
        setPalette(pal);
        setProperty("pmPage", true);
        corners_ = new PanelCorners(this);
    }
    void place() {
        for (QObject* c : children())
            if (auto* w = qobject_cast<QWidget*>(c); w && w != corners_) w->setGeometry(rect());
        corners_->setGeometry(rect());
        corners_->raise();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void childEvent(QChildEvent* e) override {
        QWidget::childEvent(e);
        if (e->added() && corners_) corners_->raise();
    }

private:
    PanelCorners* corners_ = nullptr;
};

class WideBody : public QWidget {
public:
    WideBody(Shell* shell, QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("wideBody"));
        panel_ = new Panel(this);
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 20);
        col->setSpacing(0);
        auto* heading = new PmText(QStringLiteral("Everything in Parlemontier"), Pm::display(22), content);
        col->addWidget(heading);
        col->addSpacing(4);
        col->addWidget(new PmText(QStringLiteral("Pick anything. It opens right here."), Pm::text(13.5, {.color = Pm::muted}), content));
        col->addSpacing(14);
        QPointer<Shell> s(shell);
        col->addWidget(new LinkGrid(
            {QStringLiteral("settings")},
            [s](const PmLink& link) {
                if (s) pmSpawn(s, s->go(link.id, link.open));
            },
            content));
        col->addStretch(1);
        column_ = clearScroll(content, Pm::alpha(Pm::ink, 0.22), this);
        column_->setObjectName(QStringLiteral("linkColumn"));
    }

    Panel* panel() const { return panel_; }
    bool showsColumn() const { return column_->isVisibleTo(this); }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int W = width();
        const int avail = qMax(0, W - 36);
        const int h = qMax(0, height() - 36);
        const bool column = W >= 900;
        column_->setVisible(column);
        if (column) {
            const int share = (avail - 18) / 2;
            const int pw = qMin(540, share), cw = qMin(520, share);
            const int x = 18 + (avail - (pw + 18 + cw)) / 2;
            panel_->setGeometry(x, 18, pw, h);
            column_->setGeometry(x + pw + 18, 18, cw, h);
        } else {
            const int pw = qMin(540, avail);
            panel_->setGeometry(18 + (avail - pw) / 2, 18, pw, h);
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Pm::sand);
        p.setRenderHint(QPainter::Antialiasing);
        pmPaintShadow(p, QRectF(panel_->geometry()), kPanelRadius, Pm::alpha(Pm::ink, 0.10), 30, -10, {0, 12});
    }

private:
    Panel* panel_;
    QScrollArea* column_;
};

// One row of the sidebar: a tab or a link.
class SideRow : public Pressable {
public:
    SideRow(const QString& name, const QString& emoji, const QString& title, std::function<void()> onTap, QWidget* parent)
        : Pressable(parent), emoji_(emoji), title_(title) {
        setObjectName(name);
        setAccessibleName(title);
        // Low enough that every row fits above the footer in a window 820 px high.
        setFixedHeight(34);
        pmSetFocusRadius(this, 12);
        // Announced as a tab whose selection is the open page.
        pmSetRole(this, PmRole::Tab);
        setProperty("lit", false);
        setOnTap(std::move(onTap));
    }
    void setLit(bool lit) {
        if (lit == lit_) return;
        lit_ = lit;
        setProperty("lit", lit);
        pmSetChecked(this, lit);
        update();
    }
    bool lit() const { return lit_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (lit_) {
            QPainterPath bg;
            bg.addRoundedRect(QRectF(rect()), 12, 12);
            p.fillPath(bg, Pm::alpha(Pm::white, 0.14));
        }
        p.setFont(Pm::text(16).font());
        p.setPen(Pm::white);
        p.drawText(QRectF(8, 0, 26, height()), Qt::AlignCenter, emoji_);
        const auto style = Pm::text(13.5, {.color = lit_ ? Pm::white : Pm::alpha(Pm::white, 0.78), .weight = lit_ ? 800 : 600});
        p.setFont(style.font());
        p.setPen(style.color);
        const QRectF textBox(8 + 26 + 6, 0, width() - 48, height());
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, QFontMetricsF(style.font()).elidedText(title_, Qt::ElideRight, textBox.width()));
    }

private:
    QString emoji_, title_;
    bool lit_ = false;
};

class Sidebar : public QWidget {
public:
    explicit Sidebar(Shell* shell, QWidget* parent) : QWidget(parent), shell_(shell) {
        setObjectName(QStringLiteral("sidebar"));
        setFixedWidth(kSidebarWidth);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 22, 14, 18);
        layout->setSpacing(0);
        auto* name = new PmText(QStringLiteral("Parlemontier"), Pm::display(23, {.color = Pm::white}), this);
        name->setMaxLines(1);
        layout->addWidget(name);
        layout->addSpacing(2);
        streak_ = new PmText({}, Pm::text(12, {.color = Pm::alpha(Pm::white, 0.7), .weight = 700}), this);
        streak_->setObjectName(QStringLiteral("sidebarStreak"));
        layout->addWidget(streak_);
        layout->addSpacing(16);

        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(2);
        auto addTab = [&](int i) {
            auto* r = new SideRow(
                QStringLiteral("sideTab") + tabLabel(i), tabEmoji(i), tabLabel(i), [shell, i] { shell->goTo(i); }, list);
            tabRows_[size_t(i)] = r;
            rows->addWidget(r);
        };
        auto addGroup = [&](const QString& group) {
            rows->addSpacing(12);
            auto* l = new PmLabel(group, Pm::amber, list);
            l->setObjectName(QStringLiteral("sideGroup") + group);
            rows->addWidget(l);
            rows->addSpacing(6);
        };
        auto addLinks = [&](const QString& group) {
            for (const PmLink& link : pmLinks()) {
                if (link.group != group) continue;
                QPointer<Shell> s(shell);
                const PmLink* l = &link;
                auto* r = new SideRow(
                    QStringLiteral("sideLink_") + link.id, link.emoji, link.title,
                    [s, l] {
                        if (s) pmSpawn(s, s->go(l->id, l->open));
                    },
                    list);
                linkRows_.push_back({link.id, r});
                rows->addWidget(r);
            }
        };
        addTab(0);
        addGroup(QStringLiteral("Learn"));
        addLinks(QStringLiteral("Learn"));
        addGroup(QStringLiteral("Practise"));
        addTab(1);
        addTab(2);
        addLinks(QStringLiteral("Practise"));
        addGroup(QStringLiteral("You"));
        addTab(3);
        addLinks(QStringLiteral("You"));
        rows->addStretch(1);
        layout->addWidget(clearScroll(list, Pm::alpha(Pm::white, 0.30), this), 1);
        layout->addSpacing(12);
        QPointer<Shell> s(shell);
        auto* call = new PmButton(
            QStringLiteral("Call your tutor"),
            [s] {
                if (s) pmSpawn(s, s->go(QStringLiteral("tutor"), Nav::tutorCall));
            },
            {.warm = true, .icon = QStringLiteral("🎙️")}, this);
        call->setObjectName(QStringLiteral("sidebarTutor"));
        layout->addWidget(call);
        refresh();
    }

    void refresh() {
        const qint64 n = streakOf();
        streak_->setText(QStringLiteral("🔥 %1 %2 in a row").arg(n).arg(n == 1 ? QStringLiteral("day") : QStringLiteral("days")));
        const auto open = shell_->openId();
        for (int i = 0; i < 4; ++i) tabRows_[size_t(i)]->setLit(!open && shell_->tab() == i);
        for (auto& [id, row] : linkRows_) row->setLit(open && *open == id);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Pm::nightGradient(QRectF(rect())));
    }

private:
    Shell* shell_;
    PmText* streak_;
    std::array<SideRow*, 4> tabRows_{};
    std::vector<std::pair<QString, SideRow*>> linkRows_;
};

}  // namespace frame

namespace {

// Ends the start's hold once Today has painted its first frame with its content (the plan,
// or the problem that kept it): the other tabs' work then starts, after that frame.
class TodayFirst : public QObject {
public:
    explicit TodayFirst(HomeScreen* home) : QObject(home), home_(home) { home->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == home_ && e->type() == QEvent::Paint && (App::I().home() || home_->error())) {
            home_->removeEventFilter(this);
            // After this paint has reached the screen.
            QTimer::singleShot(0, this, [] {
                PmStart::release();
                readySpeech();
            });
        }
        return false;
    }

private:
    HomeScreen* home_;
};

// The first page of the frame's stack: one of the two bodies.
class BodyHost : public QWidget {
public:
    explicit BodyHost(QWidget* parent = nullptr) : QWidget(parent) { setObjectName(QStringLiteral("shellBody")); }

protected:
    void resizeEvent(QResizeEvent*) override {
        for (QObject* c : children())
            if (auto* w = qobject_cast<QWidget*>(c)) w->setGeometry(rect());
    }
};

}  // namespace

Shell::Shell(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shell"));
    tabs_ = new QStackedWidget;
    tabs_->setObjectName(QStringLiteral("tabScreens"));
    // Built once, when the frame is first made. Today loads now; the others once Today has
    // painted its first frame, or when their tab is first shown.
    PmStart::hold();
    auto* home = new HomeScreen;
    new TodayFirst(home);
    screens_ = {home, new TownScreen, new GamesScreen, new ProgressScreen};
    for (QWidget* s : screens_) tabs_->addWidget(s);

    body_ = new BodyHost;
    auto* phonePage = new frame::PhonePage(this);
    phonePage_ = phonePage;
    phone_ = new PhoneFrame(phonePage_, body_);
    auto* wide = new frame::WideBody(this, body_);
    wideBody_ = wide;
    panel_ = wide->panel();
    nav_ = new Navigator(body_, this);
    nav_->setObjectName(QStringLiteral("shellNavigator"));
    // Pages opened beside the sidebar are the current page: their toasts stay in this column.
    nav_->setProperty("pmPage", true);
    sidebar_ = new frame::Sidebar(this, this);
    // A page opened from the sidebar takes the keyboard, and gives it back to its row.
    nav_->takeKeyboardFrom(sidebar_);

    connect(&App::I(), &App::changed, this, [this] { sidebar_->refresh(); });
    relayout();
    refreshLighting();
}

Shell::~Shell() {
    // The tabs that still wait go with the frame.
    PmStart::drop();
}

QWidget* Shell::tabScreen(int index) const { return index >= 0 && index < 4 ? screens_[size_t(index)] : nullptr; }

bool Shell::showsLinkColumn() const { return wide_ && wideBody_->showsColumn(); }

void Shell::resizeEvent(QResizeEvent*) { relayout(); }

bool Shell::event(QEvent* e) {
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange) relayout();
    return QWidget::event(e);
}

void Shell::relayout() {
    const bool wide = pmWide(qreal(window()->width()));
    if (wide != wide_ || !laidOut_) {
        laidOut_ = true;
        wide_ = wide;
        // The one set of tab screens moves between the two bodies; nothing is rebuilt. The
        // focused control in them keeps the focus: taken off it first, or the move, which
        // hides the screens for a moment, would pass it on along the chain (a ring on the
        // next control, or on the sidebar), and given back once they show again.
        const PmFocusHandoff handoff(tabs_);
        // A control of the layout that goes (a sidebar row, a tab of the bar, a link of the
        // wide column) hands the focus to the one that stands for it in the new layout.
        QWidget* f = QApplication::focusWidget();
        const bool inFrame = f && !tabs_->isAncestorOf(f) && (sidebar_->isAncestorOf(f) || phone_->isAncestorOf(f) || wideBody_->isAncestorOf(f));
        const QString frameFocus = inFrame ? f->objectName() : QString();
        if (f && (inFrame || tabs_->isAncestorOf(f))) f->clearFocus();
        QWidget* slot = wide ? panel_ : phonePage_->slot();
        tabs_->setParent(slot);
        tabs_->setGeometry(slot->rect());
        tabs_->show();
        phone_->setVisible(!wide);
        wideBody_->setVisible(wide);
        sidebar_->setVisible(wide);
        if (wide) panel_->place();
        handoff.settle(nullptr, pmHandReason());
        if (inFrame)
            if (QWidget* to = counterpart(frameFocus)) to->setFocus(pmHandReason());
    }
    if (wide_) {
        sidebar_->setGeometry(0, 0, kSidebarWidth, height());
        nav_->setGeometry(kSidebarWidth, 0, qMax(0, width() - kSidebarWidth), height());
    } else {
        nav_->setGeometry(rect());
    }
}

QWidget* Shell::counterpart(const QString& name) const {
    QString other = name;
    if (name.startsWith(QLatin1String("sideTab"))) other = QStringLiteral("barTab") + name.mid(7);
    else if (name.startsWith(QLatin1String("barTab"))) other = QStringLiteral("sideTab") + name.mid(6);
    else if (name == QLatin1String("sidebarTutor")) other = QStringLiteral("tutorButton");
    else if (name == QLatin1String("tutorButton")) other = QStringLiteral("sidebarTutor");
    const auto shownNamed = [this](const QString& n) -> QWidget* {
        if (n.isEmpty()) return nullptr;
        for (QWidget* w : findChildren<QWidget*>(n))
            if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) return w;
        return nullptr;
    };
    if (QWidget* w = shownNamed(other)) return w;
    // The open tab's: its sidebar row lit, or its tab of the bar.
    if (wide_) {
        for (QWidget* w : sidebar_->findChildren<QWidget*>())
            if (w->property("lit").toBool() && w->isVisible()) return w;
        return nullptr;
    }
    return tab_ >= 0 && tab_ < 4 ? shownNamed(QStringLiteral("barTab") + tabLabel(tab_)) : nullptr;
}

void Shell::goTo(int index) {
    if (index < 0 || index > 3) return;
    stopWaitingForAnswer();
    // The open page is asked as the back request asks it: one that refuses, or asks first, stays.
    Asked asked;
    if (!leaveToFirst(nav_, &asked)) {
        if (asked.page && asked.stack) waitForAnswer(index, asked.page, asked.stack, asked.question);
        return;
    }
    const bool changed = index != tab_;
    // Chosen from the sidebar with the keyboard: the keyboard goes into the tab, as it goes
    // into a page opened from there.
    const bool keys = nav_->keyboardIsBeside();
    tab_ = index;
    tabs_->setCurrentIndex(index);
    openId_.reset();
    refreshLighting();
    if (keys) Navigator::giveKeyboardTo(tabs_->currentWidget());
    if (changed) emit tabChanged(index);
}

// The learner's answer to a page that asked before letting a tab tap through: once the
// page has gone the tap goes on to its tab; when the question closes and the page stays,
// the tap is forgotten.
void Shell::waitForAnswer(int index, QWidget* page, Navigator* stack, QWidget* question) {
    pendingTab_ = index;
    askingPage_ = page;
    askingStack_ = stack;
    question_ = question;
    // Looked at once the stack has settled: a page that leaves on the answer goes as its
    // question closes.
    auto look = [this] { QTimer::singleShot(0, this, [this] { answerCame(); }); };
    answerWatch_ = {connect(nav_, &Navigator::routesChanged, this, look)};
    if (stack != nav_) answerWatch_.push_back(connect(stack, &Navigator::routesChanged, this, look));
}

void Shell::stopWaitingForAnswer() {
    pendingTab_ = -1;
    for (const auto& c : answerWatch_) disconnect(c);
    answerWatch_.clear();
}

void Shell::answerCame() {
    if (pendingTab_ < 0) return;
    if (!askingPage_ || !nav_->contains(askingPage_)) {
        goTo(pendingTab_);
        return;
    }
    if (!question_ || !askingStack_ || !askingStack_->contains(question_)) stopWaitingForAnswer();
}

QCoro::Task<void> Shell::go(QString id, std::function<QCoro::Task<void>(QWidget*)> open) {
    if (!wide_ || !open) co_return;
    QPointer<Shell> self(this);
    QPointer<QWidget> context(wideBody_);
    if (!leaveToFirst(nav_)) co_return;
    // Each open has its own token: an earlier open of the same row that ends later must not
    // put out the light this one lit.
    const quint64 token = ++openToken_;
    openId_ = id;
    refreshLighting();
    // The light goes out also when the page failed; the failure goes on to the starter.
    std::exception_ptr failure;
    try {
        co_await open(context);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && openToken_ == token) {
        openId_.reset();
        refreshLighting();
    }
    if (failure) std::rethrow_exception(failure);
}

void Shell::refreshLighting() {
    phonePage_->select(tab_);
    sidebar_->refresh();
    emit lightingChanged();
}
