/*
 * Loads the town from /api/town and shows it over a slowly zooming night map: a header with the
 * town name, district line and progress bar, then a spinner, an error panel with a retry, or a
 * scrolling column of district panels. The static readings (toInt, district, districtNote,
 * startLevel and the rest) turn the loose JSON reply into numbers and sentences with fallbacks.
 * Repeated renders keep existing widgets: district rows are matched by a key of id plus open
 * state, and place tiles by place id, so focus and animations survive a reload. Tapping a tile
 * opens a PlaceSheet, then the scene for the chosen level, then schedules a reload and hands the
 * keyboard back to the tile. A single-shot timer gathers App::changed bursts into one load, and a
 * generation counter drops replies from loads that a newer one has replaced.
 */
#include "app/screens/town/town.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/frame/nav.h"
#include "app/screens/town/place_sheet.h"
#include "app/screens/town/town_parts.h"
#include "app/session/state.h"
#include "app/ui/start.h"
#include "app/ui/start_order.h"
#include "app/ui/kit/kept.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/glass.h"
#include "app/ui/kit/image.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/tile.h"
#include "app/ui/motion.h"
#include "app/ui/navigator.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace kit;

// Used by townReply for any failure that does not come as an ApiError.
const QString TownScreen::kLoadFailed = QStringLiteral("We could not open the town map. Try again.");

using town::LightPanel;
using town::Pill;
using town::Rise;

namespace {

// Ink for the mint "done" pills and for a district pill whose places have all been visited.
const QColor kMintInk = QColor::fromRgba(0xFF0B7A58);

// The night shade over the map, darker at the top and the bottom, drawn once per size: a
// gradient filled at each of the zoom's frames costs as much as the picture.
const QImage& shadeFor(QImage& kept, const QSize& size, qreal dpr) {
    return pmKept(kept, size, dpr, [&size](QPainter& p) {
        // The gradient spans the full height with alpha 0.85 at the top, easing to 0.35 and 0.45
        // between 30% and 70%, and 0.9 at the bottom, so the middle of the map shows most.
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, Pm::alpha(Pm::night, 0.85));
        g.setColorAt(0.3, Pm::alpha(Pm::night, 0.35));
        g.setColorAt(0.7, Pm::alpha(Pm::night, 0.45));
        g.setColorAt(1, Pm::alpha(Pm::night, 0.9));
        p.fillRect(QRect(QPoint(0, 0), size), g);
    });
}

// The map picture under everything, with a night shade darker at the top and the bottom.
// The shade is painted with the picture into its kept frame, so that what moves over the map
// copies both at once, and over the frosted panels' backdrop.
class MapBackdrop : public QWidget {
public:
    explicit MapBackdrop(QWidget* parent) : QWidget(parent) {
        // Clicks pass through the backdrop to the column that TownPage stacks above it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The emoji stands in when the picture cannot be shown; the over callback draws the cached
        // shade across the same box, so picture and shade move as one.
        map_ = new PmImage(QStringLiteral("/img/town_map.jpg"),
                           {.emoji = QStringLiteral("🗺️"),
                            .over = [this](QPainter& p, const QRectF& box) { p.drawImage(box.topLeft(), shadeFor(shade_, box.size().toSize(), devicePixelRatioF())); }},
                           this);
        map_->setObjectName(QStringLiteral("town.map"));
        pmSlowZoom(map_);
    }

    // What lies behind a frosted panel: the map blurred once, under its zoom, and the shade.
    bool paintFrost(QPainter& p, const Glass& panel) {
        // The solid area is passed as a callback rather than a value, so map_ reads the panel's
        // area only when it needs it.
        return map_->paintFrost(p, panel, 14, [&panel] { return panel.solidArea(); });
    }
    // A light panel lets the map through at a twentieth: it follows the zoom with the frosts.
    void holdSteady(LightPanel* panel) {
        map_->addSteadyPanel(panel, [panel] { return panel->solidArea(); });
    }

protected:
    // The picture always fills the whole backdrop.
    void resizeEvent(QResizeEvent*) override { map_->setGeometry(rect()); }
    void paintEvent(QPaintEvent*) override {
        // Solid night under the picture, so any part the picture leaves uncovered still reads as
        // night.
        QPainter p(this);
        p.fillRect(rect(), Pm::night);
    }

private:
    PmImage* map_;
    // Cache for shadeFor; rebuilt through pmKept when the size or pixel ratio changes.
    QImage shade_;
};

}  // namespace

namespace town {

// Clips the map to the page and lays the column over it.
class TownPage : public QWidget {
public:
    // Created first, so the backdrop is the bottom child and the column holder added later stacks
    // above it.
    explicit TownPage(QWidget* parent) : QWidget(parent) { backdrop_ = new MapBackdrop(this); }
    MapBackdrop* backdrop() const { return backdrop_; }

protected:
    void resizeEvent(QResizeEvent*) override {
        // Every child, backdrop and column holder alike, covers the whole page.
        for (QObject* o : children())
            if (auto* w = qobject_cast<QWidget*>(o)) w->setGeometry(rect());
    }

private:
    MapBackdrop* backdrop_;
};

}  // namespace town

namespace {

// A frosted panel over the map, frosted by the map's own copy; kept, what it holds is drawn
// as one layer at each of the map's frames.
Glass* nightPanel(town::TownPage* page, bool kept = true) {
    // A guarded pointer lets the backdrop callback return false once the page is gone instead of
    // touching a deleted widget.
    QPointer<town::TownPage> map(page);
    // Parentless: the caller puts the panel in a layout, which gives it its parent. Only the
    // header passes kept = false.
    return new Glass(nullptr, {.padding = {16, 14, 16, 14},
                               .light = false,
                               .backdrop = [map](QPainter& p, const Glass& panel) { return map && map->backdrop()->paintFrost(p, panel); },
                               .kept = kept});
}

// A place's tile: its sign, title, place, who waits there and how often it was done. Kept
// while the place stays and given its new reading by render().
class PlaceTile : public Pressable {
public:
    PlaceTile(const Json& place, std::function<void(const Json&)> onChoose) : onChoose_(std::move(onChoose)) {
        // The object name carries the place id; renderPlaces uses it to find this tile again on
        // the next reply.
        setObjectName(QStringLiteral("town.place.") + TownScreen::idText(field(place, "id")));
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("town.placeBox"));
        // The dot in the object name is escaped so the style sheet reads it as part of the id
        // selector.
        box->setStyleSheet(QStringLiteral("#town\\.placeBox{background:%1;border-radius:16px;}").arg(Pm::sand.name()));
        box->setAttribute(Qt::WA_StyledBackground);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(box);
        row_ = new QHBoxLayout(box);
        row_->setContentsMargins(10, 10, 12, 10);
        row_->setSpacing(12);
        auto* col = new QVBoxLayout;
        col->setSpacing(1);
        title_ = pmText(QString(), Pm::text(14.5, {.weight = 800}), QStringLiteral("town.placeTitle"));
        col->addWidget(title_);
        name_ = pmText(QString(), Pm::display(15, {.color = Pm::violet}), QStringLiteral("town.placeName"));
        col->addWidget(name_);
        who_ = pmText(QString(), Pm::text(12.5, {.color = Pm::muted}), QStringLiteral("town.placeWho"));
        who_->setMaxLines(2);
        col->addWidget(who_);
        // Four pixels over the pill; aligned, so the pill keeps its own width and the column
        // keeps the row's.
        doneRow_ = new QWidget;
        auto* dl = new QVBoxLayout(doneRow_);
        dl->setContentsMargins(0, 4, 0, 0);
        done_ = new Pill(QString(), Pm::mint, kMintInk);
        done_->setObjectName(QStringLiteral("town.done"));
        dl->addWidget(done_, 0, Qt::AlignLeft);
        col->addWidget(doneRow_);
        row_->addLayout(col, 1);
        row_->addWidget(pmText(QStringLiteral("›"), Pm::text(22, {.color = Pm::muted, .weight = 700})), 0, Qt::AlignVCenter);
        // The tap reports place_, which render keeps current, so a kept tile hands over its newest
        // reading.
        setOnTap([this] {
            if (onChoose_) onChoose_(place_);
        });
        render(place);
    }

    void render(const Json& place) {
        // On the first call sign_ is null, so the full build always runs once; after that an
        // identical reading does nothing.
        if (sign_ && place == place_) return;
        place_ = place;
        const qint64 times = TownScreen::toInt(field(place, "times"));
        const QString emoji = str(field(place, "emoji"), QStringLiteral("📍"));
        // A place never done (times below 1) gets a peach sign, any visited one mint.
        const QColor fill = times < 1 ? Pm::peach : Pm::mint;
        if (!sign_ || emoji != emoji_) {
            // Another sign is another picture; a new visit only changes its colour.
            delete sign_;
            sign_ = new PmTile(emoji, fill);
            // Index 0 puts the sign ahead of the text column and the chevron.
            row_->insertWidget(0, sign_, 0, Qt::AlignTop);
            emoji_ = emoji;
        }
        sign_->setFill(fill);
        const QString title = str(field(place, "title"));
        setAccessibleName(title);
        title_->setText(title);
        name_->setText(str(field(place, "place")));
        QString who = str(field(place, "character"));
        const QString role = str(field(place, "role"));
        if (!role.isEmpty()) who += QStringLiteral(" · ") + role;
        who_->setText(who);
        // For example times = 3 reads "✓ done ×3"; at 0 or below the row is only hidden and keeps
        // its old text.
        if (times > 0) done_->setLook(QStringLiteral("✓ done ×%1").arg(times), Pm::mint, kMintInk);
        doneRow_->setVisible(times > 0);
    }

private:
    std::function<void(const Json&)> onChoose_;
    Json place_;
    QString emoji_;
    QHBoxLayout* row_ = nullptr;
    PmTile* sign_ = nullptr;
    PmText* title_ = nullptr;
    PmText* name_ = nullptr;
    PmText* who_ = nullptr;
    QWidget* doneRow_ = nullptr;
    Pill* done_ = nullptr;
};

}  // namespace

// ---- Readings

qint64 TownScreen::toInt(const Json& v, qint64 fallback) {
    const auto n = asNumber(v);
    // Non-numbers, NaN, infinities and magnitudes above 9e15 give the fallback; below that bound a
    // double still holds every integer exactly.
    if (!n || !std::isfinite(*n) || std::fabs(*n) > 9e15) return fallback;
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    return qint64(std::trunc(*n));
}

std::vector<Json> TownScreen::maps(const Json& v) { return asMaps(v); }

// A missing or odd "open" reads as 1 and is clamped to 1..4, so 0 gives 1 and 7 gives 4.
int TownScreen::district(const Json& town) { return int(std::clamp<qint64>(toInt(field(town, "open"), 1), 1, 4)); }

QString TownScreen::townName(const Json& town) { return str(field(town, "town"), QStringLiteral("Parlemontier")); }

QString TownScreen::headerLine(const Json& town) {
    const int d = district(town);
    const auto districts = maps(field(town, "districts"));
    QString line = QStringLiteral("District %1 of 4").arg(d);
    // The name is appended only when the reply lists at least d districts; with d = 3 and two
    // districts the line stays "District 3 of 4".
    if (int(districts.size()) >= d) line += QStringLiteral(" · ") + str(field(districts[size_t(d - 1)], "name"));
    return line;
}

QString TownScreen::idText(const Json& id) {
    // A float id that is a whole number prints without decimals (3.0 gives "3"); integer ids,
    // strings and fractions go through textForm.
    if (id.is_number_float()) {
        const double d = id.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) return QString::number(qint64(d));
    }
    return qs(textForm(id));
}

QString TownScreen::districtNote(const Json& d, const Json& town) {
    const auto places = maps(field(d, "places"));
    const Json& soon = field(d, "soon");
    // A district marked soon with no places yet says "Opening soon" before any hint is checked.
    if (soon.is_boolean() && soon.get<bool>() && places.empty()) return QStringLiteral("Opening soon");
    QString hint = str(field(town, "unlock_hint"));
    if (!hint.isEmpty()) {
        // Only the first district that is not open can carry the unlock hint: the loop stops at
        // the first non-open district whether or not it is d.
        for (const Json& other : maps(field(town, "districts"))) {
            const Json& open = field(other, "open");
            if (open.is_boolean() && open.get<bool>()) continue;
            if (idText(field(other, "id")) == idText(field(d, "id"))) return hint;
            break;
        }
    }
    const Json& open = field(d, "open");
    // Open but reaching here means it has no places, so it is still opening.
    if (open.is_boolean() && open.get<bool>()) return QStringLiteral("Opening soon");
    return QStringLiteral("%1 places waiting for you. Finish the district before this one to open it.").arg(places.size());
}

int TownScreen::startLevel(const Json& place) {
    const auto levels = maps(field(place, "levels"));
    // A place without levels counts as one level.
    const qint64 n = levels.empty() ? 1 : qint64(levels.size());
    const qint64 t = toInt(field(place, "times"));
    // More visits start harder, capped at 3: times 0 gives 1, 1 gives 1, 2 or 3 give 2, 4 and up
    // give 3.
    const qint64 b = t < 1 ? 1 : std::min<qint64>(t / 2 + 1, 3);
    // Then clamped to the level count: times = 4 with two levels starts at 2.
    return int(std::max<qint64>(1, std::min(n, b)));
}

QString TownScreen::visitedLine(const Json& place) {
    const qint64 times = toInt(field(place, "times"));
    if (times <= 0) return {};
    // One visit reads "once", five read "5 times"; no visits give an empty line.
    QString line = QStringLiteral("You have been here ") + (times == 1 ? QStringLiteral("once") : QStringLiteral("%1 times").arg(times));
    const qint64 best = toInt(field(place, "best_goals"));
    // A best of 0 or missing adds nothing.
    if (best >= 1) line += QStringLiteral(" · best: %1 of 4 goals").arg(best);
    return line;
}

// ---- Screen

TownScreen::TownScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("townScreen"));
    setAccessibleName(QStringLiteral("Town"));
    reload_ = new QTimer(this);
    // Single shot, and start() restarts a running timer, so a burst of changes pushes the load
    // back until kReloadMs passes quietly.
    reload_->setSingleShot(true);
    reload_->setInterval(kReloadMs);
    connect(reload_, &QTimer::timeout, this, [this] {
        // The first load, still waiting for Today's first frame, will read the news.
        if (!PmStart::waits(this)) load();
    });
    connect(&App::I(), &App::changed, this, &TownScreen::reloadSoon);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new town::TownPage(this);
    page_ = page;
    // The holder is a child of the page, so TownPage's resize keeps it over the whole map.
    auto* holder = new QWidget(page);
    column_ = new QVBoxLayout(holder);
    column_->setContentsMargins(14, 14, 14, 0);
    column_->setSpacing(12);
    outer->addWidget(page);
    // Before any reply this builds the header from defaults and shows the spinner.
    render();
    // Today first: a tab not shown loads after Today's first frame.
    PmStart::whenFree(this, [this] { load(); });
}

TownScreen::~TownScreen() {
    // The App connection and the timer are cut first, so a change during teardown cannot start a
    // reload on a half-destroyed screen.
    disconnect(&App::I(), nullptr, this, nullptr);
    reload_->stop();
}

// True while a scheduled reload is still waiting for its timer.
bool TownScreen::reloadPending() const { return reload_->isActive(); }

void TownScreen::reloadSoon() { reload_->start(); }

void TownScreen::retry() {
    // Clearing the error makes render show the spinner when no map has loaded yet.
    error_.reset();
    render();
    load();
}

namespace {

// The town reply; a failure that is not the server's reads as the map's own sentence.
QCoro::Task<Json> townReply() {
    try {
        // The reply is read as a map before being handed on.
        co_return asMap(co_await Api::I().get(QStringLiteral("/api/town")));
    } catch (const ApiError&) {
        // Server errors keep their own status and message.
        throw;
    } catch (...) {
        // Any other exception becomes an ApiError with status 0 and the map's load-failed
        // sentence.
        throw ApiError(0, TownScreen::kLoadFailed);
    }
}

}  // namespace

void TownScreen::load() {
    // Each load takes a new number; a callback whose number is no longer current returns without
    // touching the screen.
    const int g = ++generation_;
    // Only the newest load is shown; a failed reload keeps the map on screen.
    pmStart<Json>(
        this, townReply(),
        [this, g](Json reply) {
            if (generation_ != g) return;
            // A success also clears an error left by an earlier failed reload.
            data_ = std::move(reply);
            error_.reset();
            render();
            emit loadEnded();
        },
        [this, g](const QString& message) {
            if (generation_ != g) return;
            error_ = message;
            // With a map already shown the error is only stored, and the map stays.
            if (!data_) render();
            emit loadEnded();
        });
}

void TownScreen::render() {
    if (!head_) {
        // The header is built once; later renders only refill its texts and bar.
        auto* head = new Rise(header(), 0);
        head_ = head;
        column_->addWidget(head);
        head->show();
    }
    renderHeader();
    if (data_) {
        renderMap();
        showBody(map_);
    } else if (error_) {
        // An error panel is rebuilt only when the message changed; the same message reuses the
        // panel on screen.
        if (failed_ && failedMessage_ != *error_) {
            column_->removeWidget(failed_);
            failed_->hide();
            failed_->deleteLater();
            failed_ = nullptr;
        }
        if (!failed_) {
            auto* holder = new QWidget;
            auto* l = new QVBoxLayout(holder);
            l->setContentsMargins(0, 0, 0, 0);
            // One part stretch above and two below set the panel about a third of the way down.
            l->addStretch(1);
            auto* panel = new LightPanel;
            panel->setObjectName(QStringLiteral("town.errorPanel"));
            // The problem's button goes through retry, which clears the error before loading.
            auto* problem = new PmProblem(*error_, [this] { retry(); });
            problem->setObjectName(QStringLiteral("town.problem"));
            panel->column()->addWidget(problem);
            l->addWidget(panel);
            l->addStretch(2);
            failed_ = holder;
            failedMessage_ = *error_;
            column_->addWidget(holder, 1);
        }
        showBody(failed_);
    } else {
        // The spinner is built once and reused for every later wait.
        if (!loading_) {
            auto* holder = new QWidget;
            auto* l = new QVBoxLayout(holder);
            l->setContentsMargins(0, 24, 0, 0);
            auto* spinner = new PmSpinner(Pm::white, 26, 3);
            spinner->setObjectName(QStringLiteral("town.spinner"));
            l->addWidget(spinner, 0, Qt::AlignHCenter);
            l->addStretch(1);
            loading_ = holder;
            column_->addWidget(holder, 1);
        }
        showBody(loading_);
    }
    // A keyboard that came into the tab while it waited goes on to what came.
    if (hasFocus()) Navigator::giveKeyboardTo(this);
}

void TownScreen::showBody(QWidget* body) {
    // Once the map is there it stays (a failed reload keeps it): the waiting shapes go.
    if (body == map_) {
        // Both pointers are nulled after deletion, so showBody and render never reach a deleted
        // widget and a later wait builds fresh ones.
        for (QWidget** w : {&loading_, &failed_})
            if (*w) {
                delete *w;
                *w = nullptr;
            }
    }
    // Everything but the chosen body is hidden; the map widget is listed even while still null.
    for (QWidget* w : {loading_, failed_, static_cast<QWidget*>(map_)})
        if (w && w != body) w->hide();
    body->show();
}

QWidget* TownScreen::header() {
    // The floating compass would render a kept layer again at each of its frames: the
    // titles are one layer, the compass beside them.
    auto* panel = nightPanel(page_, false);
    panel->setObjectName(QStringLiteral("town.header"));
    auto* row = new QHBoxLayout;
    auto* layer = new QWidget;
    PmEffect::keep(layer);
    auto* titles = new QVBoxLayout(layer);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    title_ = pmText(QString(), Pm::display(24, {.color = Pm::white}), QStringLiteral("town.title"));
    title_->setMaxLines(1);
    titles->addWidget(title_);
    line_ = pmText(QString(), Pm::text(13.5, {.color = Pm::alpha(Pm::white, 0.8), .weight = 600}), QStringLiteral("town.line"));
    titles->addWidget(line_);
    row->addWidget(layer, 1);
    auto* compass = new PmTile(QStringLiteral("🧭"), Pm::alpha(Pm::white, 0.14), {.side = 44, .radius = 22, .emojiSize = 22});
    auto* bob = new Bob(compass);
    bob->setObjectName(QStringLiteral("town.compass"));
    bob->setFixedSize(44, 50);
    row->addWidget(bob, 0, Qt::AlignTop);
    panel->column()->addLayout(row);
    // No fill colour is given, only a white track at 20%.
    bar_ = new PmBar(0, {.colour = std::nullopt, .track = Pm::alpha(Pm::white, 0.2), .height = 8});
    bar_->setObjectName(QStringLiteral("town.bar"));
    panel->column()->addSpacing(8);
    panel->column()->addWidget(bar_);
    return panel;
}

void TownScreen::renderHeader() {
    // Without a reply, an empty object yields the defaults: "Parlemontier", "District 1 of 4" and
    // a quarter-full bar.
    const Json town = data_.value_or(Json::object());
    title_->setText(townName(town));
    line_->setText(headerLine(town));
    // For example district 2 fills the bar to 0.5.
    bar_->setValue(district(town) / 4.0);
}

void TownScreen::renderMap() {
    const Json& town = *data_;
    if (!map_) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("town.scroll"));
        // widgetResizable makes the content follow the viewport's width.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The scroll area, its content and its viewport stay transparent, so the map shows through
        // behind the panels.
        scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
        pmThinScrollBars(scroll, Pm::alpha(Pm::white, 0.3));
        auto* content = new QWidget;
        mapColumn_ = new QVBoxLayout(content);
        mapColumn_->setContentsMargins(0, 0, 0, 24);
        mapColumn_->setSpacing(14);
        // The stretch is added before any row, so it stays last and pushes the districts to the
        // top.
        mapColumn_->addStretch(1);
        // The offset callback tells the keyed rows where they start: after the empty note once it
        // exists, else at the top.
        districts_ = PmKeyedRows<QWidget>(mapColumn_, [this] { return empty_ ? 1 : 0; });
        scroll->setWidget(content);
        content->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        map_ = scroll;
        column_->addWidget(scroll, 1);
    }
    const auto districts = maps(field(town, "districts"));
    // The empty note is built the first time the reply has no districts and afterwards only shown
    // or hidden.
    if (districts.empty() && !empty_) {
        auto* panel = nightPanel(page_);
        panel->setObjectName(QStringLiteral("town.empty"));
        panel->column()->addWidget(pmText(QStringLiteral("The town is still waking up. Come back in a moment."), Pm::text(14.5, {.color = Pm::white, .weight = 600}),
                                          QStringLiteral("town.emptyText")));
        empty_ = new Rise(panel, 1);
        mapColumn_->insertWidget(0, empty_);
    }
    if (empty_) empty_->setVisible(districts.empty());
    // Each district keyed by its id and whether it is open, in the reply's order, under the
    // empty note, above the closing stretch.
    std::vector<Json> shown;
    QStringList keys, notes;
    for (const Json& d : districts) {
        const Json& openValue = field(d, "open");
        // An open district without places counts as shut, so it gets a locked panel and a note.
        const bool open = openValue.is_boolean() && openValue.get<bool>() && !maps(field(d, "places")).empty();
        // A district that opens is new content and rises in; one that stays shows its new
        // lines and places on its panel.
        keys << idText(field(d, "id")) + (open ? QStringLiteral(":open") : QStringLiteral(":shut"));
        notes << (open ? QString() : districtNote(d, town));
        shown.push_back(d);
    }
    // Maps each current row to what it last showed; it relies on shown_ being in the same order as
    // the keyed rows, and is built before sync reorders them.
    QHash<const QWidget*, Shown> was;
    for (qsizetype i = 0; i < districts_.size(); ++i) was.insert(districts_.at(i), shown_[size_t(i)]);
    std::vector<Shown> next(shown.size());
    districts_.sync(
        keys,
        [&](qsizetype i) -> QWidget* {
            const Json& d = shown[size_t(i)];
            const QString id = idText(field(d, "id"));
            QWidget* panel = districtPanel(d, town);
            // The rise delay index grows with position but stops at 6, so rows far down do not
            // wait longer.
            auto* rise = new Rise(panel, int(std::min<qsizetype>(i, 6)));
            rise->setObjectName(QStringLiteral("town.districtRise.") + id);
            next[size_t(i)] = {d, notes[i], panel};
            return rise;
        },
        [&](QWidget* rise, qsizetype i) {
            Shown kept = was.value(rise);
            const Json& d = shown[size_t(i)];
            // A kept panel is refilled only when its district JSON or its note changed.
            if (kept.district != d || kept.note != notes[i]) renderDistrict(kept.panel, d, town);
            kept.district = d;
            kept.note = notes[i];
            next[size_t(i)] = kept;
        });
    // shown_ is now aligned by index with the rows sync left.
    shown_ = std::move(next);
    for (QWidget* rise : districts_.rows()) rise->show();
}

QWidget* TownScreen::districtPanel(const Json& d, const Json& town) {
    const Json& openValue = field(d, "open");
    const bool open = openValue.is_boolean() && openValue.get<bool>();
    const QString id = idText(field(d, "id"));
    // Open with places gets a light panel held steady against the zoom; every other case gets a
    // frosted night panel.
    if (open && !maps(field(d, "places")).empty()) {
        auto* panel = new LightPanel;
        page_->backdrop()->holdSteady(panel);
        panel->setObjectName(QStringLiteral("town.district.") + id);
        // The "open" property tells renderDistrict which set of children to fill.
        panel->setProperty("open", true);
        auto* head = new QHBoxLayout;
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* label = new PmLabel(QString(), Pm::coral);
        label->setObjectName(QStringLiteral("town.districtLabel"));
        names->addWidget(label);
        names->addWidget(pmText(QString(), Pm::display(21), QStringLiteral("town.districtName")));
        head->addLayout(names, 1);
        auto* pill = new Pill(QString(), Pm::lilac, Pm::violet);
        pill->setObjectName(QStringLiteral("town.visited"));
        head->addWidget(pill, 0, Qt::AlignTop);
        panel->column()->addLayout(head);
        renderDistrict(panel, d, town);
        return panel;
    }
    auto* panel = nightPanel(page_);
    panel->setObjectName(QStringLiteral("town.district.") + id);
    panel->setProperty("open", false);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* sign = pmText(QString(), Pm::text(22), QStringLiteral("town.lockSign"));
    sign->setWrap(false);
    row->addWidget(sign, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto* name = pmText(QString(), Pm::text(16, {.color = Pm::white, .weight = 800}), QStringLiteral("town.districtName"));
    name->setMaxLines(1);
    nameRow->addWidget(name);
    auto* level = new Pill(QString(), Pm::alpha(Pm::white, 0.14), Pm::white, Pm::alpha(Pm::white, 0.3));
    level->setObjectName(QStringLiteral("town.level"));
    nameRow->addWidget(level);
    nameRow->addStretch(1);
    col->addLayout(nameRow);
    col->addWidget(pmText(QString(), Pm::text(13.5, {.color = Pm::alpha(Pm::white, 0.8)}), QStringLiteral("town.note")));
    row->addLayout(col, 1);
    panel->column()->addLayout(row);
    renderDistrict(panel, d, town);
    return panel;
}

// Children are found by object name, so the same code fills both new panels and kept ones.
void TownScreen::renderDistrict(QWidget* panel, const Json& d, const Json& town) {
    const QString level = str(field(d, "level"));
    if (auto* name = panel->findChild<PmText*>(QStringLiteral("town.districtName"))) name->setText(str(field(d, "name")));
    if (panel->property("open").toBool()) {
        if (auto* label = panel->findChild<PmLabel*>(QStringLiteral("town.districtLabel")))
            label->setText(QStringLiteral("District ") + idText(field(d, "id")) + QStringLiteral(" · ") + level);
        renderPlaces(panel, maps(field(d, "places")));
        return;
    }
    const Json& open = field(d, "open");
    if (auto* sign = panel->findChild<PmText*>(QStringLiteral("town.lockSign")))
        sign->setText(open.is_boolean() && open.get<bool>() ? QStringLiteral("🚧") : QStringLiteral("🔒"));
    // Only the text changes; the pill keeps its colours.
    if (auto* pill = panel->findChild<Pill*>(QStringLiteral("town.level"))) pill->setLook(level, pill->background(), pill->ink());
    if (auto* note = panel->findChild<PmText*>(QStringLiteral("town.note"))) note->setText(districtNote(d, town));
}

void TownScreen::renderPlaces(QWidget* panel, const std::vector<Json>& places) {
    int visited = 0;
    for (const Json& p : places) visited += toInt(field(p, "times")) > 0 ? 1 : 0;
    // All visited turns the count pill mint; with no places 0 equals 0, so it also reads as all.
    const bool all = visited == int(places.size());
    if (auto* pill = panel->findChild<Pill*>(QStringLiteral("town.visited")))
        pill->setLook(QStringLiteral("%1 of %2 visited").arg(visited).arg(places.size()), all ? Pm::mint : Pm::lilac, all ? kMintInk : Pm::violet);
    // A tile stays while its place does (by id) and shows what changed (a visit more after
    // coming back from it): the keyboard that is on it stays there. A place that went takes
    // its tile with it, handing a focus on it to the tile that takes its place.
    QVBoxLayout* col = static_cast<LightPanel*>(panel)->column();
    // Existing tiles keyed by object name; each match is taken out, so what is left are tiles
    // whose place went away.
    QHash<QString, PlaceTile*> had;
    for (int i = 0; i < col->count(); ++i)
        if (auto* t = dynamic_cast<PlaceTile*>(col->itemAt(i)->widget())) had.insert(t->objectName(), t);
    std::vector<QWidget*> tiles;
    for (const Json& p : places) {
        const QString name = QStringLiteral("town.place.") + idText(field(p, "id"));
        PlaceTile* t = had.take(name);
        if (t) t->render(p);
        tiles.push_back(t ? t : placeTile(p));
    }
    QWidget* heir = nullptr;
    Qt::FocusReason heirReason = Qt::OtherFocusReason;
    for (PlaceTile* gone : std::as_const(had)) {
        if (gone->hasFocus()) {
            const int at = col->indexOf(gone);
            // The gone tile's layout index minus one (the heading sits at index 0) is its slot
            // among the tiles; the heir is the tile now in that slot, or the last tile when fewer
            // remain.
            heir = tiles.empty() ? nullptr : tiles[size_t(std::clamp<int>(at - 1, 0, int(tiles.size()) - 1))];
            heirReason = pmHandReason();
        }
        col->removeWidget(gone);
        delete gone;
    }
    // After the heading, in the reply's order.
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Plus one keeps the heading at layout index 0.
        const int at = int(i) + 1;
        // A tile already at its index is not moved, so it keeps its place and its focus.
        if (col->indexOf(tiles[i]) != at) {
            col->removeWidget(tiles[i]);
            col->insertWidget(at, tiles[i]);
        }
        tiles[i]->show();
    }
    // Focus moves only after the gone tiles are deleted and the rest are in order.
    if (heir) heir->setFocus(heirReason);
}

QWidget* TownScreen::placeTile(const Json& place) {
    // A guarded pointer makes a tap after the screen is destroyed do nothing.
    QPointer<TownScreen> self(this);
    return new PlaceTile(place, [self](const Json& chosen) {
        if (self) self->choose(chosen);
    });
}

// What fails on the way to the scene reaches the escape handler: nothing here can show it.
void TownScreen::choose(const Json& place) { pmSpawn(this, walkIn(place)); }

QCoro::Task<void> TownScreen::walkIn(Json place) {
    QPointer<TownScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav) co_return;
    // The tile the keyboard chose the place on takes it back after the talk.
    QWidget* focused = QApplication::focusWidget();
    // Only a focused widget inside this screen is remembered; focus elsewhere gives no tile to
    // return to.
    const QPointer<QWidget> tile = focused && isAncestorOf(focused) ? focused : nullptr;
    // The sheet is given this place's start level and resolves with the level to play, or null
    // when closed without walking in.
    const Json level = co_await nav->sheet(new PlaceSheet(place, startLevel(place)));
    // The screen may have been destroyed while the sheet was open.
    if (!self || level.is_null()) co_return;
    // The level is read through toInt, so a reading that is not a number starts level 1.
    co_await Nav::scene(this, idText(field(place, "id")), int(toInt(level, 1)));
    if (!self) co_return;
    // The scene may have changed the visit count, so a reload is scheduled rather than run at
    // once.
    self->reloadSoon();
    if (tile) Navigator::giveBackWhenOnTop(self, tile);
}
