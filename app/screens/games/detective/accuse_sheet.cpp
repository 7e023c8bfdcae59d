/*
 * AccuseSheet is a layer over the visible phone frame's page, or over the whole parent when there
 * is none. It paints a dim fill and holds a cream Panel at its bottom, centred and at most 480
 * wide. Two clocks drive it: dim_ repaints the fill as it runs, and rise_ calls place(), which
 * sizes the panel to its content and slides it up by shownShare(). place() also runs from an event
 * filter on the list, for layout changes, and on the parent, for resizes, so the sheet follows
 * both its content and the window. setSuspects rebuilds the cards only when the list changes,
 * setAccusing switches their look, and present() shows or hides the layer and moves the focus.
 */
#include "app/screens/games/detective/accuse_sheet.h"

#include "app/screens/games/detective/detective.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/phone_frame.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/sheet_panel.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace kit;

namespace {

// This caps the sheet's width; on wider areas place() centres it.
constexpr int kMaxWidth = 480;

// The sheet's cream body with its rounded top corners.
class Panel : public QWidget {
public:
    Panel() { setObjectName(QStringLiteral("detective.sheet")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The path reaches 30 pixels below the widget, so its bottom rounded corners are clipped
        // away and only the top two are visible.
        const QRectF r = QRectF(rect()).adjusted(0, 0, 0, 30);  // only the top corners show
        path.addRoundedRect(r, 28, 28);
        p.fillPath(path, Pm::cream);
    }
};

}  // namespace

AccuseSheet::AccuseSheet(QWidget* parent, Actions actions) : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("detective.sheetLayer"));
    panel_ = new Panel;
    // panel_ is a plain child with no layout around it; only place() sets its geometry.
    panel_->setParent(this);
    auto* col = new QVBoxLayout(panel_);
    col->setContentsMargins(0, 10, 0, 0);
    col->setSpacing(0);
    col->addWidget(new SheetHandle, 0, Qt::AlignHCenter);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // The viewport, the area and the list do not fill their backgrounds, so the Panel's cream
    // shows through behind the cards.
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    pmThinScrollBars(scroll_, Pm::alpha(Pm::ink, 0.22));
    list_ = new QWidget;
    auto* ll = new QVBoxLayout(list_);
    ll->setContentsMargins(20, 14, 20, 22);
    ll->setSpacing(10);
    scroll_->setWidget(list_);
    list_->setAutoFillBackground(false);
    auto* title = new PmText(QStringLiteral("Who did it?"), Pm::display(22));
    title->setObjectName(QStringLiteral("detective.sheetTitle"));
    ll->addWidget(title);
    ll->addWidget(new PmText(QStringLiteral("Choose carefully. You only get one accusation."), Pm::text(13.5, {.color = Pm::muted})));
    ll->addSpacing(4);
    cardBox_ = new QVBoxLayout;
    cardBox_->setContentsMargins(0, 0, 0, 0);
    cardBox_->setSpacing(10);
    ll->addLayout(cardBox_);
    ll->addStretch(1);
    col->addWidget(scroll_);
    // The content's height decides the sheet's; the panel follows it.
    list_->installEventFilter(this);
    parent->installEventFilter(this);

    dim_ = new PmClock(this, kDimMs);
    rise_ = new PmClock(this, kRiseMs);
    connect(dim_, &PmClock::ticked, this, [this] { update(); });
    connect(rise_, &PmClock::ticked, this, [this] { place(); });
    // The layer stays hidden until present(true), so it neither paints nor takes presses before
    // then.
    hide();
}

void AccuseSheet::setSuspects(const std::vector<Json>& suspects) {
    // The same suspects keep their cards.
    if (suspects == suspects_) return;
    suspects_ = suspects;
    // The title and its line stay; the cards go.
    while (QLayoutItem* item = cardBox_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    cards_.clear();
    for (int pos = 0; pos < int(suspects.size()); ++pos) {
        const Json& s = suspects[size_t(pos)];
        // "i" is the suspect's own number, not its position. A card at position 0 whose "i" is 3
        // calls onAccuse(3).
        const qint64 i = asInt(field(s, "i"));
        auto* card = new PmCard(nullptr, {.padding = QMargins(14, 12, 14, 12),
                                          .onTap =
                                              [this, i] {
                                                  if (actions_.onAccuse) actions_.onAccuse(int(i));
                                              },
                                          .radius = 18});
        card->setObjectName(QStringLiteral("detective.accuse.%1").arg(pos));
        card->setAccessibleName(QStringLiteral("Accuse ") + str(field(s, "name")));
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* avatar = new PmText(Detective::avatarFor(i), Pm::text(26, {.height = 1.0}));
        avatar->setWrap(false);
        row->addWidget(avatar, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new PmText(str(field(s, "name")), Pm::text(15, {.weight = 800})));
        texts->addWidget(new PmText(str(field(s, "role")), Pm::text(12.5, {.color = Pm::muted})));
        row->addLayout(texts, 1);
        auto* chip = new PmChip(QStringLiteral("Accuse"), {.colour = Pm::coral});
        // The chip ignores the mouse, so a press on it reaches the card's onTap.
        chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        chip->setObjectName(QStringLiteral("detective.accuseChip"));
        row->addWidget(chip, 0, Qt::AlignVCenter);
        // The spinner stays hidden until setAccusing names this card's "i".
        auto* spinner = new PmSpinner(Pm::coral, 22, 2.5);
        spinner->setObjectName(QStringLiteral("detective.accuseSpinner"));
        spinner->hide();
        row->addWidget(spinner, 0, Qt::AlignVCenter);
        card->column()->addLayout(row);
        cardBox_->addWidget(card);
        cards_.push_back({card, chip, spinner, i});
    }
    // Refitting after the rebuild sizes the panel to the new number of cards.
    place();
}

void AccuseSheet::present(bool shown) {
    // A call that matches the current visibility returns, so it neither restarts the clocks nor
    // moves the focus.
    if (shown == isVisible()) return;
    QWidget* focused = QApplication::focusWidget();
    if (!shown) {
        // The focus is cleared only when it sits inside the sheet; focus elsewhere is left where
        // it is.
        const bool held = focused && isAncestorOf(focused);
        if (held) focused->clearFocus();
        hide();
        // Back where the learner was before the sheet.
        if (held && opener_ && opener_->isVisible()) opener_->setFocus(Qt::OtherFocusReason);
        opener_.clear();
        return;
    }
    // Only a widget inside the parent is remembered as the opener.
    opener_ = focused && parentWidget()->isAncestorOf(focused) ? focused : nullptr;
    // The geometry is set before show(), so the layer first appears over the right area.
    setGeometry(area());
    raise();
    show();
    // Each showing starts with the list scrolled to the top.
    scroll_->verticalScrollBar()->setValue(0);
    dim_->forward();
    rise_->forward();
    place();
    // The first suspect takes the keys: Tab goes on to the others.
    if (!cards_.empty() && cards_.front().card) cards_.front().card->setFocus(Qt::TabFocusReason);
}

// This always returns true, so Qt never moves the focus on its own to the page under the layer.
bool AccuseSheet::focusNextPrevChild(bool next) {
    // Tab goes round the cards and never to the page under the dim layer.
    QList<QWidget*> stops;
    for (const Card& c : cards_)
        if (c.card && c.card->isVisibleTo(this) && (c.card->focusPolicy() & Qt::TabFocus)) stops << c.card;
    // With no focusable card, Tab leaves the focus where it is.
    if (stops.isEmpty()) return true;
    const qsizetype n = stops.size();
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    // With three cards and the focus on the last (at 2), Tab gives (2 + 1) % 3 = 0 and Shift+Tab
    // from the first gives (0 + 2) % 3 = 2. Focus outside the cards (at -1) goes to the first card
    // on Tab and to the last on Shift+Tab.
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    scroll_->ensureWidgetVisible(stops[to]);
    return true;
}

// The rise clock's raw value goes through a cubic ease-out; a hidden layer counts as 0 whatever
// the clock holds.
double AccuseSheet::shownShare() const { return isVisible() ? ease::outCubic(rise_->value()) : 0.0; }

void AccuseSheet::setAccusing(std::optional<int> suspect) {
    for (const Card& c : cards_) {
        if (!c.card) continue;
        const bool accused = suspect && c.i == *suspect;
        // Any accusation in progress disables taps on every card, the accused one included.
        // nullopt enables them all again.
        c.card->setTapEnabled(!suspect);
        // While an accusation is in progress, every card except the accused one is drawn at half
        // opacity.
        PmEffect::of(c.card)->setOpacity(suspect && !accused ? 0.5 : 1.0);
        c.chip->setVisible(!accused);
        c.spinner->setVisible(accused);
    }
}

PmCard* AccuseSheet::card(int position) const {
    if (position < 0 || position >= int(cards_.size())) return nullptr;
    return cards_[size_t(position)].card;
}

QRect AccuseSheet::area() const {
    QWidget* parent = parentWidget();
    if (!parent) return {};
    // The page of the phone frame shown: in the wide layout it is narrower than the window.
    if (!frame_ || !frame_->isVisible() || !frame_->page()) {
        frame_ = nullptr;
        for (PhoneFrame* f : parent->findChildren<PhoneFrame*>())
            if (f->isVisible() && f->page()) {
                frame_ = f;
                break;
            }
    }
    // Without a phone frame, the layer covers the whole parent.
    if (!frame_) return parent->rect();
    // The page's top-left corner is mapped into the parent's coordinates, so the layer lies
    // exactly over the page.
    return QRect(frame_->page()->mapTo(parent, QPoint(0, 0)), frame_->page()->size());
}

void AccuseSheet::place() {
    if (!parentWidget()) return;
    const QRect a = area();
    if (geometry() != a) setGeometry(a);
    // The wide frame's rounded corners hold the dim layer and the sheet too.
    const bool round = frame_ && frame_->isWideLayout();
    // The rounded mask is built again only when there is none or the size has changed since the
    // last one was built.
    if (round && (mask().isEmpty() || maskedSize_ != size())) {
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), kFrameRadius, kFrameRadius);
        // The region comes from the path's fill polygon, so the corners are straight-edged
        // approximations of the 28-pixel radius.
        setMask(QRegion(box.toFillPolygon().toPolygon()));
        maskedSize_ = size();
    } else if (!round && !mask().isEmpty()) {
        clearMask();
    }
    const int w = std::min(width(), kMaxWidth);
    // heightForWidth returns -1 for a layout without a height-for-width rule; in that case the
    // list's size hint gives the height.
    const int content = list_->layout()->heightForWidth(w) > 0 ? list_->layout()->heightForWidth(w) : list_->sizeHint().height();
    // For example, a layer 800 high caps the sheet at int(800 * 0.88) = 704; content of 300 gives
    // h = 315.
    const int h = std::clamp(content + 15, 0, int(height() * kMaxShare));
    // For example, with h = 315 and the layer 800 high, a share of 0 puts the sheet at y = 800,
    // just below the bottom; 1 puts it at 485; 0.5 gives 800 - lround(157.5) = 642.
    const int y = height() - int(std::lround(h * shownShare()));
    panel_->setGeometry((width() - w) / 2, y, w, h);
    update();
}

void AccuseSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The dim grows with the dim clock up to half-opaque night.
    p.fillRect(rect(), Pm::alpha(Pm::night, 0.5 * dim_->value()));
}

void AccuseSheet::mousePressEvent(QMouseEvent* e) {
    // Only the dim layer reaches here: the sheet's own widgets take their presses.
    e->accept();
    // The press is always accepted, so it never reaches the page below. Only a press outside the
    // panel's rectangle calls onDim.
    if (!panel_->geometry().contains(e->position().toPoint()) && actions_.onDim) actions_.onDim();
}

bool AccuseSheet::eventFilter(QObject* watched, QEvent* e) {
    if ((watched == list_ && (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Resize)) || (watched == parentWidget() && e->type() == QEvent::Resize)) {
        place();
        // The frame lays its page out after its parent's resize: fit to it once that is done.
        if (watched == parentWidget()) QTimer::singleShot(0, this, [this] { place(); });
    }
    return QWidget::eventFilter(watched, e);
}
