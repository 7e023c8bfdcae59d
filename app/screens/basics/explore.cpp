/*
 * Shows one basics topic as a browsable set: a dark focus panel at the top with the selected
 * item's text, meaning, example and hear buttons, over a scrolling list of painted tiles (big
 * topics) or rows (others). A header holds a heard counter and a Play all chip. Tapping a cell
 * runs sayItem, which selects the item, marks it heard, rebuilds the focus panel when the
 * selection moved and speaks it; playAll walks the items in order with a pause between them.
 * sayItem, sayExample, Stop and destruction raise generation_, so a running Play all loop sees it
 * was superseded and ends. refresh repaints the counter, the chip and each cell from selected_,
 * heard_ and playing_.
 */
#include "app/screens/basics/explore.h"

#include "app/base/async.h"
#include "app/screens/basics/focus.h"
#include "app/screens/basics/logic.h"
#include "app/ui/speech/meaning.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/look_fade.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/shadow.h"
#include "app/ui/kit/text.h"
#include "app/ui/theme.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

using namespace kit;

namespace basics {

namespace {

// A tile's and a row's change of look (selected, heard).
constexpr int kLookMs = 200;

// Draws text on one line centred in box, shrunk until it fits.
void fitText(QPainter& p, const QRectF& box, const QString& text, QFont font, const QColor& colour) {
    QFontMetricsF m(font);
    // The font shrinks one pixel at a time and stops at 6 px even if the text still overflows. A
    // word too wide at 25 and 24 px that fits at 23 px is drawn at 23.
    while (m.horizontalAdvance(text) > box.width() && font.pixelSize() > 6) {
        font.setPixelSize(font.pixelSize() - 1);
        m = QFontMetricsF(font);
    }
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

// A square item of a big topic, painted.
class Tile : public Pressable {
public:
    Tile(int index, const Json& item, bool numbers, std::function<void()> onTap) {
        setObjectName(QStringLiteral("basics.tile.%1").arg(index));
        show_ = itemText(item, "show");
        say_ = itemText(item, "say");
        // A numbers topic shows the spoken form as a second line only when it has at most 12
        // characters; a longer one keeps the tile to a single line.
        second_ = numbers && say_.size() <= 12;
        setAccessibleName(show_);
        setOnTap(std::move(onTap));
        setCursor(Qt::PointingHandCursor);
        PmShadow::attach(this, {.colour = Pm::alpha(Pm::ink, 0.08), .blur = 12, .offset = {0, 4}, .radius = 18});
    }
    void setState(bool selected, bool heard) {
        // Unchanged states return early, so refresh can call this for every tile on each pass
        // without restarting fades.
        if (selected == selected_ && heard == heard_) return;
        pmFadeLook(this, kLookMs);
        selected_ = selected;
        heard_ = heard;
        setProperty("selected", selected);
        setProperty("heard", heard);
        update();
    }
    bool hasSecondLine() const { return second_; }
    // Labels of up to 3 characters are drawn at 25 px and longer ones at 17 px, before fitText
    // shrinks them further.
    qreal showSize() const { return show_.size() <= 3 ? 25 : 17; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // The path is inset by 1 px so the 2 px outline of a heard tile is not clipped at the
        // widget's edges.
        box.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 18, 18);
        p.fillPath(box, selected_ ? Pm::purple : Pm::white);
        // A selected tile shows only its purple fill; the green heard outline appears only on
        // unselected tiles.
        if (heard_ && !selected_) p.strokePath(box, QPen(Pm::green, 2));
        const QRectF inner = QRectF(rect()).adjusted(5, 4, -5, -4);
        const QColor ink = selected_ ? Pm::white : Pm::ink;
        QFont f = Pm::display(showSize()).font();
        f.setPixelSize(int(showSize()));
        if (second_) {
            // The main text takes the top 62% of the inner box, and the spoken form a band from
            // 60% to 95% of its height.
            fitText(p, QRectF(inner.left(), inner.top(), inner.width(), inner.height() * 0.62), show_, f, ink);
            QFont s = Pm::text(10, {.weight = 700}).font();
            s.setPixelSize(10);
            fitText(p, QRectF(inner.left(), inner.top() + inner.height() * 0.6, inner.width(), inner.height() * 0.35), say_, s,
                    selected_ ? Pm::alpha(Pm::white, 0.8) : Pm::muted);
        } else {
            fitText(p, inner, show_, f, ink);
        }
    }

private:
    QString show_, say_;
    bool second_ = false;
    bool selected_ = false;
    bool heard_ = false;
};

// Lays its tiles out in the columns of the grid rule.
class TileGrid : public QWidget {
public:
    explicit TileGrid(QList<QWidget*> tiles) : tiles_(std::move(tiles)) {
        setObjectName(QStringLiteral("basics.grid"));
        for (QWidget* t : tiles_) t->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // Rows round up. If gridColumns gives 4 for 10 tiles, there are 3 rows, and with a side of
        // 70 the height is 3 × 70 + 2 × 8 = 226. No tiles give 0.
        const int c = gridColumns(w);
        const int rows = (int(tiles_.size()) + c - 1) / c;
        return rows == 0 ? 0 : int(rows * tileSide(w) + 8 * (rows - 1));
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        // Tile k sits at row k / c and column k % c with 8 px gaps; with 4 columns, tile 5 is the
        // second tile of the second row.
        const int c = gridColumns(width());
        const double side = tileSide(width());
        for (int k = 0; k < tiles_.size(); ++k) {
            const int row = k / c, column = k % c;
            tiles_[k]->setGeometry(QRectF(column * (side + 8), row * (side + 8), side, side).toRect());
        }
    }

private:
    QList<QWidget*> tiles_;
};

// A painted disc holding a check or a speaker.
class Disc : public QWidget {
public:
    explicit Disc(bool heard) : heard_(heard) {
        setFixedSize(36, 36);
        // Mouse events pass through the disc, so a tap on it reaches the surrounding Row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setHeard(bool h) {
        heard_ = h;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::lilac);
        p.drawEllipse(rect());
        PmIcon::paint(p, heard_ ? PmIcon::Kind::check : PmIcon::Kind::speaker, QRectF(9, 9, 18, 18), Pm::purple);
    }

private:
    bool heard_;
};

// A list item: a disc that changes from speaker to check once the item is heard, the item's text,
// its meaning and, when given, its sound line.
class Row : public Pressable {
public:
    Row(int index, const Json& item, bool sounds, std::function<void()> onTap) {
        setObjectName(QStringLiteral("basics.row.%1").arg(index));
        setOnTap(std::move(onTap));
        setCursor(Qt::PointingHandCursor);
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(12, 10, 12, 10);
        l->setSpacing(12);
        disc_ = new Disc(false);
        l->addWidget(disc_, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QString head = itemText(item, "show");
        const QString example = itemText(item, "example");
        auto* show = new PmText(head, Pm::display(17, {.weight = 700}));
        show->setObjectName(QStringLiteral("basics.rowShow"));
        // In a sounds topic the example follows the head on the same line after a middle dot; the
        // head does not wrap, so the example takes the remaining width.
        if (sounds && !example.isEmpty()) {
            auto* line = new QHBoxLayout;
            line->setSpacing(0);
            show->setWrap(false);
            line->addWidget(show);
            auto* ex = new PmText(QStringLiteral(" · ") + example, Pm::display(17, {.color = Pm::muted, .weight = 600}));
            ex->setObjectName(QStringLiteral("basics.rowExample"));
            line->addWidget(ex, 1);
            texts->addLayout(line);
        } else {
            texts->addWidget(show);
        }
        auto* meaning = new PmText(itemText(item, "meaning"), Pm::text(12.5, {.color = Pm::muted}));
        meaning->setObjectName(QStringLiteral("basics.rowMeaning"));
        texts->addWidget(meaning);
        const QString sound = itemText(item, "sound");
        if (!sound.isEmpty()) {
            auto* s = new PmText(sound, Pm::text(12.5, {.color = Pm::brown, .weight = 600}));
            s->setObjectName(QStringLiteral("basics.rowSound"));
            texts->addWidget(s);
        }
        l->addLayout(texts, 1);
        PmShadow::attach(this, {.colour = Pm::alpha(Pm::ink, 0.07), .blur = 12, .offset = {0, 4}, .radius = 18});
    }
    void setState(bool selected, bool heard) {
        // Row keeps no heard field, so the fade is decided against the "heard" property set last
        // time; unlike Tile, it always updates and repaints.
        if (selected != selected_ || heard != property("heard").toBool()) pmFadeLook(this, kLookMs);
        setProperty("selected", selected);
        setProperty("heard", heard);
        selected_ = selected;
        disc_->setHeard(heard);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 18, 18);
        p.fillPath(box, Pm::white);
        // Selection shows only as the purple outline; heard shows through the disc.
        if (selected_) p.strokePath(box, QPen(Pm::purple, 2));
    }

private:
    Disc* disc_;
    bool selected_ = false;
};

}  // namespace

Explore::Explore(const Json& topic, std::function<void()> onSay, QWidget* parent)
    : QWidget(parent), items_(asMaps(field(topic, "items"))), kind_(str(field(topic, "kind"))), intro_(str(field(topic, "intro"))), onSay_(std::move(onSay)) {
    setObjectName(QStringLiteral("basics.explore"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // An empty topic shows only a note. count_ and focusScroll_ are never created here, and
    // refresh, buildFocus and fitFocus check them before doing anything.
    if (items_.empty()) {
        col->addWidget(new GmNote(QStringLiteral("Nothing in this topic yet. Please come back soon.")));
        return;
    }
    auto* top = new QWidget;
    auto* tl = new QVBoxLayout(top);
    tl->setContentsMargins(16, 8, 16, 12);
    focus_ = new FocusPanel;
    focus_->column()->setContentsMargins(0, 0, 0, 0);
    focusScroll_ = new QScrollArea;
    focusScroll_->setFrameShape(QFrame::NoFrame);
    focusScroll_->setWidgetResizable(true);
    // The scroll area, and later its content and viewport, stay transparent so the focus panel's
    // own colour shows through.
    focusScroll_->setStyleSheet(QStringLiteral("background: transparent"));
    pmThinScrollBars(focusScroll_, Pm::alpha(Pm::white, 0.3));
    focus_->column()->addWidget(focusScroll_);
    tl->addWidget(focus_);
    col->addWidget(top);

    auto* list = new FillScroll({}, {.padding = {16, 4, 16, 20}});
    list->setObjectName(QStringLiteral("basics.exploreList"));
    QVBoxLayout* lc = list->column();
    lc->setSpacing(8);
    if (!intro_.isEmpty()) lc->addWidget(pmText(intro_, Pm::text(12.5, {.color = Pm::muted}), "basics.intro"));
    auto* header = new QHBoxLayout;
    count_ = new PmLabel(QString());
    count_->setObjectName(QStringLiteral("basics.heardCount"));
    header->addWidget(count_, 1, Qt::AlignVCenter);
    // Taps check the guarded pointer before starting a task on this view, so a tap delivered after
    // destruction does nothing.
    QPointer<Explore> self(this);
    playChip_ = new GmChip(QStringLiteral("▶ Play all"), {.onTap = [self] {
                               if (self) pmSpawn(self, self->playAll());
                           }});
    playChip_->setObjectName(QStringLiteral("basics.playAll"));
    header->addWidget(playChip_, 0, Qt::AlignVCenter);
    lc->addLayout(header);

    const bool big = isBig(kind_);
    const bool numbers = kind_ == QLatin1String("numbers");
    const bool sounds = kind_ == QLatin1String("sounds");
    for (int i = 0; i < int(items_.size()); ++i) {
        // Each cell's tap passes its own index to sayItem.
        auto tap = [self, i] {
            if (self) pmSpawn(self, self->sayItem(i));
        };
        if (big) cells_ << new Tile(i, items_[size_t(i)], numbers, tap);
        else cells_ << new Row(i, items_[size_t(i)], sounds, tap);
    }
    // Tiles are moved into the grid, which places them itself; rows are stacked directly in the
    // list.
    if (big) lc->addWidget(new TileGrid(cells_));
    else
        for (QWidget* r : cells_) lc->addWidget(r);
    lc->addSpacing(8);
    auto* go = new PmButton(QStringLiteral("Now say them aloud 🎤"), [self] {
        if (self && self->onSay_) self->onSay_();
    });
    go->setObjectName(QStringLiteral("basics.toSay"));
    lc->addWidget(go);
    lc->addStretch(1);
    col->addWidget(list, 1);
    // The focus panel is built for the starting selection before the first refresh paints the
    // cells and the counter.
    buildFocus();
    refresh();
}

Explore::~Explore() {
    // Raising generation_ ends a Play all loop at its next check, and the voice is stopped without
    // waiting, since the view is going away.
    ++generation_;
    pmDetach(Voice::I().stop());
}

void Explore::refresh() {
    if (!count_) return;
    // The counter reads, for example, "Tap to hear · 3 of 12" from the heard set, which only
    // grows.
    count_->setLabel(QStringLiteral("Tap to hear · %1 of %2").arg(heard_.size()).arg(items_.size()));
    playChip_->setText(playing_ ? QStringLiteral("■ Stop") : QStringLiteral("▶ Play all"));
    for (int i = 0; i < cells_.size(); ++i) {
        // cells_ holds both kinds as plain widgets, so each cell is told apart by dynamic_cast.
        if (auto* t = dynamic_cast<Tile*>(cells_[i])) t->setState(i == selected_, heard_.contains(i));
        else if (auto* r = dynamic_cast<Row*>(cells_[i])) r->setState(i == selected_, heard_.contains(i));
    }
}

void Explore::buildFocus() {
    if (!focusScroll_) return;
    // selected_ must index a real item. An empty topic leaves focusScroll_ null, so this line is
    // not reached then.
    const Json& item = items_[size_t(selected_)];
    const QString show = itemText(item, "show"), say = itemText(item, "say"), sound = itemText(item, "sound"), meaning = itemText(item, "meaning"),
                  example = itemText(item, "example"), tip = itemText(item, "tip");
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("basics.focusContent"));
    content->setProperty("index", selected_);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    // Big topics get a 44 px main line, the others 25 px.
    left->addWidget(pmText(show, Pm::display(isBig(kind_) ? 44 : 25, {.color = Pm::white}), "basics.focusShow"));
    // The spoken form is added only when it differs from what is shown, and never for a sounds
    // topic.
    if (say != show && kind_ != QLatin1String("sounds"))
        left->addWidget(pmText(say, Pm::display(18, {.color = Pm::alpha(Pm::white, 0.9), .weight = 700}), "basics.focusSay"));
    if (!sound.isEmpty()) {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        auto* lead = pmText(QStringLiteral("Sounds like "), Pm::text(12.5, {.color = Pm::white}), "basics.soundsLike");
        lead->setWrap(false);
        line->addWidget(lead);
        line->addWidget(pmText(sound, Pm::text(12.5, {.color = Pm::amber, .weight = 800}), "basics.focusSound"), 1);
        left->addLayout(line);
    }
    left->addWidget(pmText(meaning, Pm::text(12.5, {.color = Pm::alpha(Pm::white, 0.85)}), "basics.focusMeaning"));
    row->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    QPointer<Explore> self(this);
    auto* listen = new GmIconButton(new PmIcon(PmIcon::Kind::speaker, Pm::white, 20), {.onTap =
                                                                                           [self] {
                                                                                               if (self) pmSpawn(self, self->sayItem(self->selected_));
                                                                                           },
                                                                                       .colour = Pm::coral,
                                                                                       .label = QStringLiteral("Listen")});
    listen->setObjectName(QStringLiteral("basics.focusListen"));
    auto* slow = new GmIconButton(QStringLiteral("🐢"), {.onTap =
                                                            [self] {
                                                                if (self) pmSpawn(self, self->sayItem(self->selected_, true));
                                                            },
                                                        .dark = true,
                                                        .label = QStringLiteral("Slowly")});
    slow->setObjectName(QStringLiteral("basics.focusSlow"));
    buttons->addWidget(listen);
    buttons->addWidget(slow);
    buttons->addStretch(1);
    row->addLayout(buttons);
    col->addLayout(row);
    // The tappable example line appears only when it differs from the spoken form, but its meaning
    // is shown for any example.
    if (!example.isEmpty() && example != say) {
        auto* line = new QWidget;
        auto* ll = new QHBoxLayout(line);
        ll->setContentsMargins(0, 4, 0, 0);
        ll->setSpacing(8);
        auto* chip = new GmChip(QStringLiteral("▶ as in"), {.background = Pm::alpha(Pm::white, 0.14), .ink = Pm::white, .bordered = true, .onTap = [self] {
                                                                if (self) self->sayExample();
                                                            }});
        chip->setObjectName(QStringLiteral("basics.asIn"));
        ll->addWidget(chip, 0, Qt::AlignVCenter);
        auto* ex = new Pressable(pmText(example, Pm::display(17, {.color = Pm::white, .weight = 700}), "basics.focusExample"), [self] {
            if (self) self->sayExample();
        });
        ex->setCursor(Qt::PointingHandCursor);
        ll->addWidget(ex, 1, Qt::AlignVCenter);
        col->addWidget(line);
    }
    if (!example.isEmpty()) {
        auto* m = new Meaning({.text = example, .onDark = true, .fontSize = 13}, content);
        m->setObjectName(QStringLiteral("basics.exampleMeaning"));
        col->addWidget(m);
    }
    if (!tip.isEmpty()) col->addWidget(pmText(QStringLiteral("💡 ") + tip, Pm::text(12.5, {.color = Pm::alpha(Pm::white, 0.9)}), "basics.focusTip"));
    col->addStretch(1);
    // The old content is hidden and detached at once so it leaves the panel immediately, and it is
    // deleted only once control returns to the event loop.
    if (focusContent_) {
        focusContent_->hide();
        focusContent_->setParent(nullptr);
        focusContent_->deleteLater();
    }
    focusContent_ = content;
    // The example's meaning arrives later and changes the content's height: fit again then.
    content->installEventFilter(this);
    focusScroll_->setWidget(content);
    content->setAutoFillBackground(false);
    focusScroll_->viewport()->setAutoFillBackground(false);
    // The new content is fitted right away; the event filter fits again whenever its layout
    // changes.
    fitFocus();
}

bool Explore::eventFilter(QObject* watched, QEvent* e) {
    // Only layout requests of the current content trigger a refit, and the event still goes on to
    // normal handling.
    if (watched == focusContent_ && e->type() == QEvent::LayoutRequest) fitFocus();
    return QWidget::eventFilter(watched, e);
}

void Explore::fitFocus() {
    if (!focusScroll_ || !focusContent_) return;
    // Before the scroll area is visible its viewport width is not used; the panel's own width is
    // taken instead, never less than 100 px.
    const int w = std::max(100, focusScroll_->viewport()->width() > 0 && focusScroll_->isVisible() ? focusScroll_->viewport()->width() : focus_->width());
    // A height-for-width of 0 or less means the layout gives no width-dependent height, so the
    // size hint is used instead.
    const int want = focusContent_->heightForWidth(w) > 0 ? focusContent_->heightForWidth(w) : focusContent_->sizeHint().height();
    // The panel is capped at 42% of the window height: a 900 px window allows 378 px, and taller
    // content scrolls inside. With no window, 800 px is assumed, giving 336.
    const int limit = int((window() ? window()->height() : 800) * 0.42);
    focus_->setFixedHeight(std::min(want, limit));
}

void Explore::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fitFocus();
}

void Explore::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    fitFocus();
}

void Explore::sayExample() {
    // The example cuts off Play all: generation_ rises, the chip goes back to "Play all", and the
    // example plays without being awaited.
    ++generation_;
    if (playing_) {
        playing_ = false;
        refresh();
    }
    const Json& item = items_[size_t(selected_)];
    Voice::SpeakOptions o;
    o.audioPath = audioOf(item, "example_audio").value_or(QString());
    pmDetach(Voice::I().speak(itemText(item, "example"), o));
}

QCoro::Task<void> Explore::sayItem(int i, bool slow) {
    // Out-of-range indices are ignored.
    if (i < 0 || i >= int(items_.size())) co_return;
    // Raising generation_ makes a running Play all stop before its next item, and playing_ is
    // cleared for the refresh below.
    ++generation_;
    playing_ = false;
    const bool moved = selected_ != i;
    selected_ = i;
    heard_.insert(i);
    // The focus panel is rebuilt only when the selection moves, so replaying the same item keeps
    // it as it is.
    if (moved) buildFocus();
    refresh();
    const Json item = items_[size_t(i)];
    Voice::SpeakOptions o;
    o.audioPath = audioOf(item, "audio").value_or(QString());
    if (slow) o.speedOverride = slowRate();
    co_await Voice::I().speak(itemText(item, "say"), o);
}

QCoro::Task<void> Explore::playAll() {
    // A second press while playing acts as Stop: raising generation_ cuts the loop, and the voice
    // is stopped without waiting.
    if (playing_) {
        ++generation_;
        pmDetach(Voice::I().stop());
        playing_ = false;
        refresh();
        co_return;
    }
    QPointer<Explore> self(this);
    // g identifies this run. Any tap, example or Stop raises generation_, and the loop ends before
    // its next item.
    const int g = ++generation_;
    playing_ = true;
    refresh();
    const int n = int(items_.size());
    for (int i = 0; i < n; ++i) {
        // Checked before each item, so a superseded run neither selects nor speaks anything more.
        if (!self || generation_ != g) co_return;
        const bool moved = selected_ != i;
        selected_ = i;
        heard_.insert(i);
        if (moved) buildFocus();
        refresh();
        const Json item = items_[size_t(i)];
        Voice::SpeakOptions o;
        o.audioPath = audioOf(item, "audio").value_or(QString());
        co_await Voice::I().speak(itemText(item, "say"), o);
        if (!self) co_return;
        // The loop waits kPauseMs after each item; the generation is checked again at the top
        // after the pause, including after the last item.
        co_await QCoro::sleepFor(std::chrono::milliseconds(kPauseMs));
    }
    // Only a run that was not superseded clears playing_; otherwise the newer action has already
    // set it.
    if (!self || generation_ != g) co_return;
    playing_ = false;
    refresh();
}

}  // namespace basics
