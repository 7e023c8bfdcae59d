#include "app/screens/notebook/notebook.h"

#include "app/base/async.h"
#include "app/base/json.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/say_practice.h"
#include "app/screens/frame/nav.h"
#include "app/ui/speech/meaning.h"
#include "app/speech/say_clear.h"
#include "app/speech/voice.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/chip_row.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/keyed_rows.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/shadow.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <optional>

using namespace kit;

QString NotebookScreen::kindLabel(const QString& key) {
    if (key == QLatin1String("grammar")) return QStringLiteral("Grammar");
    if (key == QLatin1String("vocabulary")) return QStringLiteral("Words");
    if (key == QLatin1String("pronunciation")) return QStringLiteral("Sounds");
    if (key == QLatin1String("register") || key == QLatin1String("politeness")) return QStringLiteral("Politeness");
    if (key == QLatin1String("naturalness")) return QStringLiteral("Sounding natural");
    return key;
}

namespace {

// What the learner said: red, semi-bold, struck through with a half-transparent red line.
class Struck : public PmText {
public:
    Struck(const QString& text, qreal size) : PmText(text, Pm::text(size, {.color = Pm::red, .weight = 600})) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        PmText::paintEvent(e);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Pm::alpha(Pm::red, 0.5), 1.5));
        const qreal lh = style().lineHeight();
        qreal y = lh / 2 + 1;
        for (const Line& line : lines(width())) {
            if (line.width > 0) p.drawLine(QPointF(0, y), QPointF(line.width, y));
            y += lh;
        }
    }
};

void hear(const Json& item) {
    const QString better = str(field(item, "better"));
    const QString audio = field(item, "audio").is_string() ? str(field(item, "audio")) : QString();
    if (!audio.isEmpty()) pmDetach(Voice::I().speak(better, {.audioPath = audio}));
    else sayClearLater(better);
}

// The key a card is kept by across reloads: the mistake's id, or its place in a reply
// without ids. A repeated id gets a key per repeat, so each of its items has a card.
QStringList keysOf(const std::vector<Json>& items) {
    QStringList keys;
    QHash<QString, int> seen;
    for (size_t i = 0; i < items.size(); ++i) {
        const QString id = str(field(items[i], "id"));
        QString key = id.isEmpty() ? QStringLiteral("#%1").arg(i) : QStringLiteral("id:") + id;
        if (const int n = seen[key]++; n > 0) key += QStringLiteral("/%1").arg(n);
        keys << key;
    }
    return keys;
}

// One mistake: its kind, where and when, what was said struck through, the better sentence
// with its meaning and why. A tap hears the better sentence.
class Card : public PmCard {
public:
    explicit Card(const Json& item) : PmCard(nullptr, {.onTap = [this] { hear(item_); }}) {
        QVBoxLayout* col = column();
        col->setSpacing(6);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        kind_ = new PmLabel(QString(), Pm::coral);
        kind_->setObjectName(QStringLiteral("notebook.kind"));
        kind_->setWrap(false);
        top->addWidget(kind_, 0, Qt::AlignVCenter);
        place_ = pmText(QString(), Pm::text(11.5, {.color = Pm::muted, .weight = 600}), QStringLiteral("notebook.where"));
        place_->setWrap(false);
        place_->setMaxLines(1);
        place_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        top->addWidget(place_, 1, Qt::AlignVCenter);
        col->addLayout(top);
        said_ = new Struck(QString(), 14);
        said_->setObjectName(QStringLiteral("notebook.said"));
        col->addWidget(said_);
        better_ = pmText(QString(), Pm::display(18), QStringLiteral("notebook.better"));
        col->addWidget(better_);
        // Made with the item's sentence and gloss, so the first render looks nothing up again.
        meaning_ = new Meaning({.text = str(field(item, "better")), .meaning = str(field(item, "meaning")), .padding = {0, 0, 0, 0}}, this);
        meaning_->setObjectName(QStringLiteral("notebook.meaning"));
        col->addWidget(meaning_);
        why_ = pmText(QString(), Pm::text(12.5, {.color = Pm::muted}), QStringLiteral("notebook.why"));
        col->addWidget(why_);
        // Named so that a card's going is seen to take its shadow along.
        if (PmShadow* shadow = PmShadow::of(this)) shadow->setObjectName(QStringLiteral("notebook.cardShadow"));
        render(item);
    }

    void render(const Json& item) {
        item_ = item;
        kind_->setLabel(NotebookScreen::kindLabel(str(field(item, "kind"))));
        place_->setText(str(field(item, "where")) + QStringLiteral(" · ") + str(field(item, "date")));
        said_->setText(str(field(item, "said")));
        const QString better = str(field(item, "better"));
        better_->setText(QStringLiteral("🔊 ") + better);
        meaning_->setText(better);
        meaning_->setMeaning(str(field(item, "meaning")));
        const QString why = str(field(item, "why"));
        why_->setText(why);
        why_->setVisible(!why.isEmpty());
    }

private:
    Json item_;
    PmLabel* kind_;
    PmText* place_;
    Struck* said_;
    PmText* better_;
    Meaning* meaning_;
    PmText* why_;
};

class Notebook : public QWidget {
public:
    Notebook(const Json& data, std::function<void()> reload, QWidget* parent = nullptr) : QWidget(parent), reload_(std::move(reload)) {
        setObjectName(QStringLiteral("notebook"));
        outer_ = new QVBoxLayout(this);
        outer_->setContentsMargins(0, 0, 0, 0);
        list_ = list();
        outer_->addWidget(list_);
        renew(data);
    }
    ~Notebook() override { pmDetach(Voice::I().stop()); }

    // A reply shown on the page that stays: the cards of the mistakes that stayed are
    // updated in place, so the scroll and the focused card stay too. The filter starts
    // again from "All", as on a page just opened, so that new mistakes of any kind show.
    void renew(const Json& data) {
        all_ = asMaps(field(data, "items"));
        kinds_ = asMap(field(data, "kinds"));
        filter_.reset();
        count_->setText(QString::number(all_.size()));
        renewChips();
        renewCards();
        render();
    }

private:
    std::vector<Json> filtered() const {
        if (!filter_) return all_;
        std::vector<Json> out;
        for (const Json& item : all_)
            if (str(field(item, "kind")) == *filter_) out.push_back(item);
        return out;
    }

    // The list page shows the filter: the chips change colour, the cards of the kind
    // show (named by their place in the filtered list) and the others wait hidden.
    void render() {
        for (auto it = chips_.begin(); it != chips_.end(); ++it) {
            const bool on = filter_ ? it.key() == *filter_ : it.key().isEmpty();
            it.value()->setColours(on ? Pm::purple : Pm::lilac, on ? Pm::white : Pm::purple);
            it.value()->setProperty("selected", on);
        }
        int shown = 0;
        for (size_t i = 0; i < all_.size(); ++i) {
            const bool in = !filter_ || str(field(all_[i], "kind")) == *filter_;
            if (in) cards_.at(qsizetype(i))->setObjectName(QStringLiteral("notebook.card.%1").arg(shown++));
            else cards_.at(qsizetype(i))->setObjectName(QStringLiteral("notebook.card"));
            cards_.at(qsizetype(i))->setVisible(in);
        }
        // The button and the empty card come and go with the filtered items.
        if (shown > 0) {
            if (empty_) delete empty_.data();
            if (!practise_) {
                QPointer<Notebook> self(this);
                practise_ = new PmButton(QString(), [self] {
                    if (self) self->startPractice();
                });
                practise_->setObjectName(QStringLiteral("notebook.practise"));
                if (PmShadow* glow = PmShadow::of(practise_)) glow->setObjectName(QStringLiteral("notebook.practiseGlow"));
                column_->insertWidget(1, practise_);
            }
            practise_->setLabel(QStringLiteral("🎤 Practise the latest %1").arg(qMin(shown, NotebookScreen::kPracticeSize)));
        } else {
            if (practise_) delete practise_.data();
            if (!empty_) {
                empty_ = emptyCard();
                if (PmShadow* shadow = PmShadow::of(empty_)) shadow->setObjectName(QStringLiteral("notebook.emptyShadow"));
                column_->insertWidget(column_->count() - 1, empty_);
            }
        }
        column_->setStretch(0, shown > 0 ? 0 : 1);
        gap_->changeSize(0, shown > 0 ? 4 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        column_->invalidate();
        orderTabs();
    }

    // Tab goes down the page as shown: the filters, the button, then the cards. The button
    // and a renewed filter row are made after the cards, so their place is set here.
    void orderTabs() {
        QWidget* chip = lastControlOf(filters_);
        if (chip && practise_) QWidget::setTabOrder(chip, practise_);
        cards_.retab();
    }

    // The practice stands over the list, which waits hidden with its scroll and its focus;
    // the practice refuses back on its own page, so the refusal goes with it.
    void showRound(std::optional<Qt::FocusReason> takeFocus = std::nullopt) {
        const bool focusInside = takeFocus || (round_ && round_->isAncestorOf(QApplication::focusWidget()));
        const Qt::FocusReason why = takeFocus.value_or(pmHandReason());
        if (round_) {
            outer_->removeWidget(round_);
            round_->hide();
            round_->deleteLater();
        }
        round_ = round();
        outer_->addWidget(round_);
        round_->show();
        QPointer<Notebook> self(this);
        Navigator::refuseBack(round_, [self] {
            if (self) self->leavePractice();
        });
        // The keyboard goes on with the practice, on its microphone: the back arrow before it
        // would end the practice with one Return.
        if (!focusInside) return;
        auto* mic = round_->findChild<QWidget*>(QStringLiteral("sayPractice.mic"));
        QWidget* to = mic && mic->isVisibleTo(round_) ? mic : PmFocusHandoff::firstControl(round_);
        if (to) to->setFocus(why);
    }

    // The last control under root in the Tab order, or null.
    static QWidget* lastControlOf(QWidget* root) {
        QWidget* last = nullptr;
        if (!root) return last;
        for (QWidget* w = root->nextInFocusChain(); w && w != root && root->isAncestorOf(w); w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus) last = w;
        return last;
    }

    static QString chipLabel(const QString& key, const Json& count) { return NotebookScreen::kindLabel(key) + QStringLiteral(" · ") + str(count); }

    // The chips of the reply's kinds. The same kinds in the same order keep their chips
    // and take the new counts; other kinds, or another order, get a row of their own.
    void renewChips() {
        QStringList keys{QString()};
        for (auto it = kinds_.begin(); it != kinds_.end(); ++it) keys << qs(it.key());
        if (filters_ && keys == chipKeys_) {
            for (auto it = kinds_.begin(); it != kinds_.end(); ++it) chips_.value(qs(it.key()))->setText(chipLabel(qs(it.key()), it.value()));
            return;
        }
        PmChipRow* row = filterRow();
        if (filters_) {
            head_->insertWidget(head_->indexOf(filters_), row);
            delete filters_.data();
        } else {
            head_->addWidget(row);
        }
        filters_ = row;
        chipKeys_ = keys;
    }

    PmChipRow* filterRow() {
        auto* row = new PmChipRow({.page = Pm::cream, .margins = {16, 4, 16, 4}, .spacing = 8});
        row->setObjectName(QStringLiteral("notebook.filters"));
        chips_.clear();
        QPointer<Notebook> self(this);
        auto add = [&](const QString& label, std::optional<QString> key, const QString& name) {
            auto* chip = new GmChip(label, {.background = Pm::lilac, .ink = Pm::purple, .onTap = [self, key] {
                                                if (!self) return;
                                                self->filter_ = key;
                                                self->render();
                                            }});
            chip->setObjectName(name);
            row->addChip(chip);
            chips_.insert(key.value_or(QString()), chip);
        };
        add(QStringLiteral("All"), std::nullopt, QStringLiteral("notebook.filter.all"));
        for (auto it = kinds_.begin(); it != kinds_.end(); ++it) {
            const QString key = qs(it.key());
            add(chipLabel(key, it.value()), key, QStringLiteral("notebook.filter.") + key);
        }
        return row;
    }

    // Cards kept by their mistake's key: one that stayed shows its item as the reply has
    // it now, a new one gets a card, and the card of one that went goes; then the cards
    // stand in the reply's order.
    void renewCards() {
        cards_.sync(
            keysOf(all_), [&](qsizetype i) { return new Card(all_[size_t(i)]); }, [&](Card* card, qsizetype i) { card->render(all_[size_t(i)]); });
    }

    QWidget* emptyCard() {
        auto* card = new PmCard(nullptr, {.padding = {22, 24, 22, 22}});
        card->setObjectName(QStringLiteral("notebook.empty"));
        QVBoxLayout* col = card->column();
        col->setSpacing(8);
        auto centred = [](PmText* t) {
            t->setAlignment(Qt::AlignHCenter);
            return t;
        };
        col->addWidget(centred(pmText(QStringLiteral("📓"), Pm::text(44, {.height = 1.2}), QStringLiteral("notebook.emptyEmoji"))));
        col->addWidget(centred(pmText(QStringLiteral("Your notebook is empty"), Pm::text(17, {.weight = 800}), QStringLiteral("notebook.emptyTitle"))));
        col->addWidget(centred(pmText(QStringLiteral("After each conversation in town, the sentences you could say better are kept here, "
                                                     "and come back in your review."),
                                      Pm::text(13, {.color = Pm::muted}), QStringLiteral("notebook.emptyText"))));
        col->addSpacing(6);
        QPointer<Notebook> self(this);
        auto* talk = new PmButton(QStringLiteral("Talk to your tutor"), [self] {
            if (self) self->startTalk();
        });
        talk->setObjectName(QStringLiteral("notebook.talk"));
        col->addWidget(talk);
        return card;
    }

    QWidget* list() {
        auto* screen = new GmScreen(nullptr, {.dark = false});
        screen->setObjectName(QStringLiteral("notebook.list"));
        count_ = new GmChip(QString(), {.background = Pm::lilac, .ink = Pm::purple});
        count_->setObjectName(QStringLiteral("notebook.count"));
        screen->column()->addWidget(new GmTopBar(QStringLiteral("My mistakes"), {.chip = count_}));
        // The filter row goes here (renewChips).
        head_ = new QVBoxLayout;
        head_->setContentsMargins(0, 0, 0, 0);
        head_->setSpacing(0);
        screen->column()->addLayout(head_);

        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("notebook.scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pmThinScrollBars(scroll, Pm::alpha(Pm::ink, 0.22));
        auto* content = new QWidget;
        column_ = new QVBoxLayout(content);
        column_->setContentsMargins(16, 8, 16, 24);
        column_->setSpacing(8);
        // Above the empty card a stretch, the button, a gap; then every card; the stretch.
        column_->addStretch(0);
        gap_ = new QSpacerItem(0, 4, QSizePolicy::Minimum, QSizePolicy::Fixed);
        column_->addSpacerItem(gap_);
        cards_ = PmKeyedRows<Card>(column_, gap_);
        column_->addStretch(1);
        scroll->setWidget(content);
        content->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        screen->column()->addWidget(scroll, 1);
        return screen;
    }

    void startPractice() {
        if (practice_) return;
        std::vector<Json> items = filtered();
        if (items.empty()) return;
        if (items.size() > size_t(NotebookScreen::kPracticeSize)) items.resize(size_t(NotebookScreen::kPracticeSize));
        pmDetach(Voice::I().stop());
        practice_ = std::move(items);
        at_ = 0;
        QWidget* focused = QApplication::focusWidget();
        opener_ = list_ && list_->isAncestorOf(focused) ? focused : nullptr;
        const Qt::FocusReason why = pmHandReason();
        if (list_) list_->hide();
        showRound(opener_ ? std::optional(why) : std::nullopt);
    }

    void leavePractice() {
        if (!practice_) return;
        pmDetach(Voice::I().stop());
        practice_.reset();
        at_ = 0;
        const bool focusInside = round_ && round_->isAncestorOf(QApplication::focusWidget());
        const Qt::FocusReason why = pmHandReason();
        if (round_) {
            outer_->removeWidget(round_);
            round_->hide();
            round_->deleteLater();
        }
        if (list_) list_->show();
        // Back where the learner left the list: its scroll was kept while hidden; the focus
        // goes back to what opened the practice.
        if (opener_ && (focusInside || !QApplication::focusWidget())) opener_->setFocus(why);
        opener_ = nullptr;
    }

    QWidget* practiceHeader(const Json& item, int n) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("notebook.practiceHeader"));
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        auto* row = new QHBoxLayout;
        auto* chip = new GmChip(QStringLiteral("%1 of %2").arg(at_ + 1).arg(n), {.background = Pm::lilac, .ink = Pm::purple});
        chip->setObjectName(QStringLiteral("notebook.practiceChip"));
        row->addWidget(chip, 0, Qt::AlignVCenter);
        auto* meaning = pmText(str(field(item, "meaning")), Pm::text(12.5, {.color = Pm::muted}), QStringLiteral("notebook.practiceMeaning"));
        meaning->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(meaning, 1, Qt::AlignVCenter);
        col->addLayout(row);
        auto* said = new QHBoxLayout;
        said->setSpacing(0);
        auto* label = new PmText(QStringLiteral("You said: "), Pm::text(12.5, {.color = Pm::red, .weight = 600}));
        label->setWrap(false);
        said->addWidget(label, 0, Qt::AlignTop);
        auto* struck = new Struck(str(field(item, "said")), 12.5);
        struck->setObjectName(QStringLiteral("notebook.practiceSaid"));
        said->addWidget(struck, 1, Qt::AlignTop);
        col->addLayout(said);
        return box;
    }

    QWidget* round() {
        const int n = int(practice_->size());
        const Json& item = (*practice_)[size_t(at_)];
        auto* screen = new GmScreen(nullptr, {.dark = false});
        screen->setObjectName(QStringLiteral("notebook.practice"));
        QPointer<Notebook> self(this);
        screen->column()->addWidget(new GmTopBar(QStringLiteral("Say it better"), {.onBack = [self] {
                                                     if (self) self->leavePractice();
                                                 }}));
        const int at = at_;
        auto* say = new SayPractice({
            .text = str(field(item, "better")),
            .audio = field(item, "audio").is_string() ? str(field(item, "audio")) : QString(),
            .header = practiceHeader(item, n),
            .tip = {},
            .nextLabel = at + 1 < n ? QStringLiteral("Next") : QStringLiteral("Done"),
            .selfGrade = false,
            .onNext = [self, at](std::optional<int>) -> QCoro::Task<void> {
                if (self) self->afterItem(at);
                co_return;
            },
        });
        say->setObjectName(QStringLiteral("notebook.say.%1").arg(at));
        screen->column()->addWidget(say, 1);
        return screen;
    }

    void afterItem(int at) {
        if (!practice_ || at != at_) return;  // a late tap of an item already left
        if (at_ + 1 < int(practice_->size())) {
            ++at_;
            showRound();
        } else {
            leavePractice();
        }
    }

    // The talk may add mistakes: the notebook is fetched again after it.
    void startTalk() {
        if (talking_) return;
        talking_ = true;
        pmStart(
            this, Nav::tutorCall(this), [this] { afterTalk(); },
            [this](const QString& message) {
                pmToast(this, message, true);
                afterTalk();
            });
    }

    void afterTalk() {
        talking_ = false;
        if (reload_) reload_();
    }

    std::vector<Json> all_;
    Json kinds_;
    GmChip* count_ = nullptr;
    QVBoxLayout* head_ = nullptr;  // holds the filter row
    QPointer<PmChipRow> filters_;
    QStringList chipKeys_;           // the kinds of the chips, "" for "All" first
    QHash<QString, GmChip*> chips_;  // by kind; "" for "All"
    PmKeyedRows<Card> cards_;        // one per item, in the reply's order, under gap_
    QVBoxLayout* column_ = nullptr;
    QSpacerItem* gap_ = nullptr;
    QPointer<PmButton> practise_;
    QPointer<QWidget> empty_;
    std::function<void()> reload_;
    std::optional<QString> filter_;
    std::optional<std::vector<Json>> practice_;
    int at_ = 0;
    bool talking_ = false;
    QVBoxLayout* outer_;
    QPointer<QWidget> list_;
    QPointer<QWidget> round_;
    QPointer<QWidget> opener_;  // what had the focus on the list when the practice began
};

}  // namespace

NotebookScreen::NotebookScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("notebookScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A reload after a talk with the tutor shows the new reply on the same body.
    GameFrameOptions options{.title = QStringLiteral("My mistakes"), .dark = false, .bare = true};
    options.renew = [](QWidget* body, const Json& data) {
        static_cast<Notebook*>(body)->renew(data);
        return true;
    };
    frame_ = new GameFrame(
        QStringLiteral("/api/notebook"), options,
        [](QWidget*, const Json& data, std::function<void()> reload) -> QWidget* { return new Notebook(data, std::move(reload)); }, this);
    layout->addWidget(frame_);
}
