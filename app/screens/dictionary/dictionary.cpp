/*
 * Builds the picture dictionary screen. A GameFrame fetches /api/dictionary and hands the reply to
 * a Dictionary body, which keeps the themes and their words for the screen's life. Typing in the
 * search field or tapping a theme chip calls showWords, which passes either the chosen theme's
 * words or the ranked search results to a LazyGrid. The grid keys its tiles by word id and
 * occurrence, builds only the rows near the viewport and reuses tiles across lists. Tapping a tile
 * calls back into Dictionary::open, which replaces the Detail card above the list, marks the tile
 * open, scrolls it into view and speaks the word.
 */
#include "app/screens/dictionary/dictionary.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/speech/say_clear.h"
#include "app/speech/voice.h"
#include "app/ui/kit/chip_row.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/field.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/image.h"
#include "app/ui/kit/settle.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/shadow.h"
#include "app/ui/kit/text.h"
#include "app/ui/runs_text.h"
#include "app/ui/speech/meaning.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace kit;

// An empty or missing article gives an empty prefix, so full() is then the bare word.
QString DictionaryScreen::art(const Json& word) {
    QString a = str(field(word, "article"));
    if (a.isEmpty()) return {};
    // The elided article runs straight into the word: "l'" + "eau" reads "l'eau", while "le"
    // becomes "le " to give "le chat".
    if (a == QLatin1String("l'")) return a;
    return a + QLatin1Char(' ');
}

QString DictionaryScreen::full(const Json& word) { return art(word) + str(field(word, "fr")); }

// Decomposing first turns an accented letter into its base letter plus combining marks. The marks
// are non-spacing and are dropped below, so "é" folds to "e" and "Ç" to "c".
QString DictionaryScreen::fold(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        const QChar lower = c.toLower();
        // Each character is lowered, then œ and æ become two letters and the typographic
        // apostrophe becomes the plain one. So "L’Œuf" and "l'oeuf" both fold to "l'oeuf".
        if (lower == QChar(0x0153)) out += QStringLiteral("oe");
        else if (lower == QChar(0x00E6)) out += QStringLiteral("ae");
        else if (lower == QChar(0x2019)) out += QLatin1Char('\'');
        else out += lower;
    }
    return out;
}

// Each word is ranked by its best match over four texts. Rank 3 means no text matched, and the
// word is left out.
std::vector<Json> DictionaryScreen::search(const std::vector<Json>& themes, const QString& query) {
    // exact drops case but keeps accents, so rank 0 needs the accents as typed. q is the folded
    // form used for ranks 1 and 2.
    const QString exact = query.trimmed().toLower();
    const QString q = fold(query.trimmed());
    // A query of only blanks gives no results rather than matching every word.
    if (q.isEmpty()) return {};
    // 0: a field is the query as typed; 1: the same without accents or case; 2: holds it.
    std::vector<std::pair<int, Json>> found;
    for (const Json& t : themes)
        for (const Json& w : asMaps(field(t, "words"))) {
            // full(w) is compared too, so typing "le chat" with its article can still rank the
            // word as exact.
            const QStringList texts{str(field(w, "fr")), full(w), str(field(w, "en")), str(field(w, "meaning"))};
            int rank = 3;
            for (const QString& x : texts) {
                const QString folded = fold(x);
                // The checks run from strongest to weakest, and min keeps the best over all four
                // texts. For the query "Cafe", a word with fr "café" ranks 1 because the folded
                // forms are equal. A word whose meaning is "coffee or café au lait" ranks 2
                // because its folded meaning holds "cafe".
                if (x.toLower() == exact) rank = std::min(rank, 0);
                else if (folded == q) rank = std::min(rank, 1);
                else if (folded.contains(q)) rank = std::min(rank, 2);
            }
            if (rank < 3) found.emplace_back(rank, w);
        }
    // stable_sort keeps theme order, then list order, among words of equal rank.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Json> out;
    for (auto& [rank, w] : found) {
        // The list is cut after sorting, so the results kept are the best ranked, not the first
        // found.
        if (int(out.size()) == kMaxResults) break;
        out.push_back(std::move(w));
    }
    return out;
}

namespace {

// Any gender other than "f" or "m", including none, draws the article in plain ink. The two tints
// are the same values the footer calls pink and blue.
QColor genderColour(const QString& g) {
    if (g == QLatin1String("f")) return QColor::fromRgba(0xFFD6336C);
    if (g == QLatin1String("m")) return QColor::fromRgba(0xFF2F6FED);
    return Pm::ink;
}

// kTileH and kGap drive both the tile height and every row offset in LazyGrid, so changing either
// moves every row.
constexpr int kTileH = 196;
constexpr int kGap = 10;

// One word: the picture (or its emoji) on a warm tint, the article and the word, the meaning.
class Tile : public Pressable {
public:
    // Always builds the emoji label. When the word names an image, the image is laid over the
    // label and the emoji stays hidden unless the image fails.
    Tile(const Json& w, bool open, std::function<void()> onTap) {
        // The object name carries the word id, and the shadow's name below is derived from it.
        setObjectName(QStringLiteral("dictionary.tile.") + str(field(w, "id")));
        setProperty("open", open);
        setAccessibleName(DictionaryScreen::full(w));
        setCursor(Qt::PointingHandCursor);
        setOnTap(std::move(onTap));
        open_ = open;
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(2, 2, 2, 10);
        col->setSpacing(6);
        const QString emoji = str(field(w, "emoji"), QStringLiteral("💬"));
        const QString image = str(field(w, "image"));
        auto* top = new QWidget;
        top->setObjectName(QStringLiteral("dictionary.picture"));
        // The picture band is 118 px high, the same height resizeEvent gives the image. The warm
        // tint painted behind it is 120 px.
        top->setFixedHeight(118);
        auto* tl = new QVBoxLayout(top);
        tl->setContentsMargins(0, 0, 0, 0);
        auto* e = new PmText(emoji, Pm::text(46, {.height = 1.1}));
        e->setAlignment(Qt::AlignCenter);
        e->setObjectName(QStringLiteral("dictionary.emoji"));
        tl->addWidget(e);
        if (!image.isEmpty()) {
            // The image is parented to top but not added to its layout, so resizeEvent has to size
            // it by hand.
            auto* img = new PmImage(Api::I().url(image), {.emoji = emoji, .fit = PmFit::contain}, top);
            img->setObjectName(QStringLiteral("dictionary.image"));
            // Mouse events pass through the image, so a press on the picture still reaches the
            // Pressable tile.
            img->setAttribute(Qt::WA_TransparentForMouseEvents);
            e->hide();
            // The emoji stands in while the picture cannot be had.
            QObject::connect(img, &PmImage::failed, e, [e, img] {
                img->hide();
                e->show();
            });
            // Held in a QPointer, so resizeEvent skips the image once it has been deleted.
            image_ = img;
        }
        col->addWidget(top);
        auto* word = new RunsText(Pm::display(17, {.weight = 700}), Qt::AlignLeft);
        word->setObjectName(QStringLiteral("dictionary.word"));
        // Two runs: the article in its gender colour, then the word in ink. With no article, the
        // first run is empty.
        word->setRuns({{DictionaryScreen::art(w), genderColour(str(field(w, "gender")))}, {str(field(w, "fr")), Pm::ink}});
        word->setMaxLines(2);
        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(12, 0, 12, 0);
        texts->setSpacing(2);
        texts->addWidget(word);
        auto* meaning = new PmText(str(field(w, "meaning")), Pm::text(12.5, {.color = Pm::muted}));
        meaning->setObjectName(QStringLiteral("dictionary.meaning"));
        meaning->setMaxLines(1);
        texts->addWidget(meaning);
        col->addLayout(texts);
        col->addStretch(1);
        // The shadow stands beside the tile in the grid: named after it, it goes with it.
        PmShadow::attach(this, {.colour = Pm::alpha(Pm::ink, 0.08), .blur = 14, .offset = {0, 4}, .radius = 20})->setObjectName(objectName() + QStringLiteral(".shadow"));
    }
    // Returns early when nothing changed, so the repeated calls from LazyGrid do not repaint every
    // built tile. Otherwise the dynamic property and the painted outline are updated together.
    void setOpen(bool open) {
        if (open == open_) return;
        open_ = open;
        setProperty("open", open);
        update();
    }
    // The geometry is in top's coordinates. width() - 4 equals top's width because the column has
    // 2 px side margins.
    void resizeEvent(QResizeEvent* e) override {
        Pressable::resizeEvent(e);
        if (image_) image_->setGeometry(0, 0, width() - 4, 118);
    }

protected:
    // Paints a white rounded card, then the warm band clipped to the card, so the band's top
    // corners follow the rounding. An open tile gets a 2 px purple outline on top.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 20, 20);
        p.fillPath(box, Pm::white);
        // The painter state is saved and restored so the clip does not cut the open outline
        // stroked afterwards.
        p.save();
        p.setClipPath(box);
        p.fillRect(QRectF(0, 0, width(), 120), QColor::fromRgba(0xFFFBF1DF));
        p.restore();
        if (open_) p.strokePath(box, QPen(Pm::purple, 2));
    }

private:
    bool open_ = false;
    QPointer<PmImage> image_;
};

// Two tiles a row, 196 px high; only the rows in view are built. A new list keeps the
// tiles of the words it shares with the last one (moved to their new places) and builds
// the rest as they scroll into view.
class LazyGrid : public QWidget {
public:
    // Every change of the scroll value calls fill, so tiles are built as they scroll into view.
    LazyGrid(std::function<void(const Json&)> onOpen, QScrollArea* scroll) : onOpen_(std::move(onOpen)), scroll_(scroll) {
        setObjectName(QStringLiteral("dictionary.grid"));
        // A fixed vertical policy with a height set from the row count makes the scroll content as
        // tall as the whole list, even though most tiles are not built.
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setSizePolicy(p);
        setFixedHeight(0);
        connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fill(); });
    }
    // Rounds up: 5 words make 3 rows, the last one half full.
    int rows() const { return (int(words_.size()) + 1) / 2; }
    int built() const { return int(tiles_.size()); }
    // True when the list shown changed.
    bool setWords(std::vector<Json> words, const QString& openId) {
        QStringList keys;
        QHash<QString, int> seen;
        for (const Json& w : words) {
            // A word in two themes is found twice by a search: one tile each.
            const QString id = str(field(w, "id"));
            // A word with id "w1" found twice gets the keys "w1#0" and "w1#1". seen counts
            // occurrences within this list only.
            keys << id + QLatin1Char('#') + QString::number(seen[id]++);
        }
        const bool changed = keys != keys_;
        words_ = std::move(words);
        keys_ = keys;
        openId_ = openId;
        // Tiles whose key is not in the new list are hidden at once and deleted later, so they do
        // not show in the moment before deletion.
        for (auto it = tiles_.begin(); it != tiles_.end();) {
            if (keys_.contains(it.key())) {
                ++it;
                continue;
            }
            it.value()->hide();
            it.value()->deleteLater();
            it = tiles_.erase(it);
        }
        // The height covers the rows with gaps only between them: 3 rows give 3 × 206 − 10 = 608
        // px.
        setFixedHeight(rows() == 0 ? 0 : rows() * (kTileH + kGap) - kGap);
        // Each kept tile moves to its key's slot in the new list and has its open mark refreshed.
        // Empty slots are left for fill.
        for (int i = 0; i < int(keys_.size()); ++i)
            if (Tile* t = tiles_.value(keys_[i])) {
                place(i, t);
                t->setOpen(!openId_.isEmpty() && str(field(words_[size_t(i)], "id")) == openId_);
            }
        fill();
        return changed;
    }
    // Marks the open word's tile, in place.
    void setOpen(const QString& id) {
        openId_ = id;
        for (int i = 0; i < int(keys_.size()); ++i)
            if (Tile* t = tiles_.value(keys_[i])) t->setOpen(!id.isEmpty() && str(field(words_[size_t(i)], "id")) == id);
    }
    // Returns the first built tile with that id, or null while none of its tiles has been built.
    QWidget* tileOf(const QString& id) {
        for (int i = 0; i < int(keys_.size()); ++i)
            if (str(field(words_[size_t(i)], "id")) == id)
                if (Tile* t = tiles_.value(keys_[i])) return t;
        return nullptr;
    }

protected:
    // The column width follows the grid width, so every built tile is placed again and fill builds
    // whatever the new size brings into view.
    void resizeEvent(QResizeEvent*) override {
        for (int i = 0; i < int(keys_.size()); ++i)
            if (Tile* t = tiles_.value(keys_[i])) place(i, t);
        fill();
    }
    void showEvent(QShowEvent*) override { fill(); }

private:
    // The two columns share the width less one gap. At width 410 each tile is 200 wide, and index
    // 3 lands at x 210, y 206.
    void place(int i, QWidget* t) const {
        const int w = (width() - kGap) / 2;
        t->setGeometry((i % 2) * (w + kGap), (i / 2) * (kTileH + kGap), w, kTileH);
    }
    void fill() {
        // Does nothing until the grid sits inside the scroll area's content widget, because the
        // visible span is measured from that widget.
        if (!scroll_ || words_.empty() || !scroll_->widget() || !scroll_->widget()->isAncestorOf(this)) return;
        // top is the scroll position less the grid's offset in the content, which gives the
        // visible span in grid coordinates. It is negative while the grid starts below the
        // viewport's top.
        const int top = scroll_->verticalScrollBar()->value() - mapTo(scroll_->widget(), QPoint(0, 0)).y();
        const int bottom = top + scroll_->viewport()->height();
        // One extra row is built above and below the visible ones. With top 500 and a 600 px
        // viewport, rows 500/206 − 1 = 1 through 1100/206 + 1 = 6 are built, capped at rows() − 1.
        const int first = std::max(0, top / (kTileH + kGap) - 1);
        const int last = std::min(rows() - 1, bottom / (kTileH + kGap) + 1);
        for (int r = first; r <= last; ++r)
            for (int i = r * 2; i < std::min(int(words_.size()), r * 2 + 2); ++i) {
                // A key that already has a tile keeps it.
                if (tiles_.contains(keys_[i])) continue;
                const Json w = words_[size_t(i)];
                // The word is copied into the callback, so a tap reports its word even after
                // words_ has been replaced.
                auto* t = new Tile(w, !openId_.isEmpty() && str(field(w, "id")) == openId_, [this, w] {
                    if (onOpen_) onOpen_(w);
                });
                t->setParent(this);
                place(i, t);
                t->show();
                tiles_.insert(keys_[i], t);
            }
        // Runs after every fill, so the stacking follows list order whatever order the tiles were
        // built in.
        restack();
    }
    // Each tile over the shadows of those before it, as when the list is built in order.
    void restack() {
        for (const QString& key : std::as_const(keys_))
            if (Tile* t = tiles_.value(key)) {
                t->raise();
                // The shadow may stand on a page further up: under the branch that holds the tile.
                PmShadow* shadow = PmShadow::of(t);
                // stackUnder only orders siblings. The walk climbs from the tile to its ancestor
                // that shares the shadow's parent. If none is found, branch ends null and that
                // shadow is left where it is.
                QWidget* branch = t;
                while (shadow && branch && branch->parentWidget() != shadow->parentWidget()) branch = branch->parentWidget();
                if (shadow && branch) shadow->stackUnder(branch);
            }
    }

    std::vector<Json> words_;
    QStringList keys_;  // the word's id and which of the list's tiles of that id it is
    QString openId_;
    std::function<void(const Json&)> onOpen_;
    // Held in a QPointer, so fill returns early once the scroll area is gone.
    QPointer<QScrollArea> scroll_;
    // Keyed like keys_, and only built tiles are present.
    QHash<QString, Tile*> tiles_;
};

// The night card of the open word.
class Detail : public QWidget {
public:
    // Lays out the full word, its meaning with the gender spelt out, an optional tappable example
    // with its gloss, and a listen button that says the full word.
    explicit Detail(const Json& w) {
        setObjectName(QStringLiteral("dictionary.detail"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(18, 16, 16, 16);
        row->setSpacing(12);
        auto* col = new QVBoxLayout;
        col->setSpacing(4);
        const QString full = DictionaryScreen::full(w);
        auto* title = new PmText(full, Pm::display(26, {.color = Pm::white}));
        title->setObjectName(QStringLiteral("dictionary.detailTitle"));
        col->addWidget(title);
        QString line = str(field(w, "meaning"));
        const QString g = str(field(w, "gender"));
        // Any non-empty gender other than "m" is written as feminine.
        if (!g.isEmpty()) line += QStringLiteral(" · ") + (g == QLatin1String("m") ? QStringLiteral("masculine") : QStringLiteral("feminine"));
        auto* m = new PmText(line, Pm::text(13.5, {.color = Pm::alpha(Pm::white, 0.85)}));
        m->setObjectName(QStringLiteral("dictionary.detailMeaning"));
        col->addWidget(m);
        const QString example = str(field(w, "example"));
        if (!example.isEmpty()) {
            auto* ex = new PmText(QStringLiteral("▶ ") + example, Pm::display(16, {.color = Pm::amber, .weight = 700}));
            ex->setObjectName(QStringLiteral("dictionary.example"));
            // Tapping the example says it aloud. Empty text is skipped.
            auto* tap = new Pressable(ex, [example] { sayClearLater(example, {.skipEmpty = true}); });
            tap->setObjectName(QStringLiteral("dictionary.exampleTap"));
            tap->setCursor(Qt::PointingHandCursor);
            col->addWidget(tap);
            // The gloss gets the English example only when the word's meaning is the same as its
            // "en" text. Otherwise it is given an empty meaning.
            const bool given = str(field(w, "meaning")) == str(field(w, "en"));
            auto* gloss = new Meaning({.text = example, .meaning = given ? str(field(w, "example_en")) : QString(), .onDark = true, .fontSize = 13}, this);
            gloss->setObjectName(QStringLiteral("dictionary.exampleMeaning"));
            col->addWidget(gloss);
        }
        row->addLayout(col, 1);
        auto* listen = new GmIconButton(new PmIcon(PmIcon::Kind::speaker, Pm::white, 20),
                                        {.onTap = [full] { sayClearLater(full, {.skipEmpty = true}); }, .colour = Pm::coral, .label = QStringLiteral("Listen")});
        listen->setObjectName(QStringLiteral("dictionary.listen"));
        row->addWidget(listen, 0, Qt::AlignTop);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 22, 22);
        p.fillPath(box, Pm::night);
    }
};

class Dictionary : public QWidget {
public:
    // Indexes each theme's words by theme id for showWords. If two themes share an id, the later
    // theme's words win.
    explicit Dictionary(const Json& data) {
        setObjectName(QStringLiteral("dictionary.body"));
        themes_ = asMaps(field(data, "themes"));
        for (const Json& t : themes_) words_.insert(str(field(t, "id")), asMaps(field(t, "words")));
        total_ = asInt(field(data, "total"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* page = new GmScreen(nullptr, {.dark = false});
        outer->addWidget(page);
        auto* chip = new GmChip(QStringLiteral("%1 words").arg(total_));
        chip->setObjectName(QStringLiteral("dictionary.count"));
        page->column()->addWidget(new GmTopBar(QStringLiteral("Picture dictionary"), {.chip = chip}));
        auto* fieldBox = new QWidget;
        auto* fl = new QHBoxLayout(fieldBox);
        fl->setContentsMargins(16, 0, 16, 8);
        field_ = new PmField({.hint = QStringLiteral("🔎 Search in French or English"),
                              .style = Pm::text(14),
                              .height = 42,
                              .radius = 14,
                              .outline = 1,
                              .focusOutline = 2,
                              .margins = {12, 0, 12, 0}});
        field_->setObjectName(QStringLiteral("dictionary.search"));
        field_->setClearButtonEnabled(true);
        field_->setInputMethodHints(Qt::ImhNoPredictiveText);
        fl->addWidget(field_);
        page->column()->addWidget(fieldBox);
        // Every edit, including one from the clear button, recomputes the list shown.
        QObject::connect(field_, &QLineEdit::textChanged, this, [this] { showWords(); });

        // The parts stay for the screen's life and change in place: the theme row keeps
        // where it was scrolled to, the open card does not pop again at each keystroke.
        auto* view = new QWidget;
        view->setObjectName(QStringLiteral("dictionary.view"));
        auto* col = new QVBoxLayout(view);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        chips_ = new PmChipRow({.page = Pm::cream});
        chips_->setObjectName(QStringLiteral("dictionary.themes"));
        // The chips hold a QPointer, so a tap that arrives after the body has gone does nothing.
        QPointer<Dictionary> self(this);
        for (const Json& t : themes_) {
            const QString id = str(field(t, "id"));
            auto* c = new GmChip(str(field(t, "emoji")) + QLatin1Char(' ') + str(field(t, "name")), {.onTap = [self, id] {
                                     if (self) self->chooseTheme(id);
                                 }});
            c->setObjectName(QStringLiteral("dictionary.theme.") + id);
            chips_->addChip(c);
            themeChips_.insert(id, c);
        }
        paintChips();
        col->addWidget(chips_);
        detailBox_ = new QWidget;
        detailBox_->setObjectName(QStringLiteral("dictionary.detailBox"));
        auto* dl = new QVBoxLayout(detailBox_);
        dl->setContentsMargins(16, 0, 16, 0);
        detailBox_->hide();
        col->addWidget(detailBox_);
        scroll_ = new QScrollArea;
        scroll_->setObjectName(QStringLiteral("dictionary.scroll"));
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        pmThinScrollBars(scroll_, Pm::alpha(Pm::ink, 0.22));
        scroll_->viewport()->setAutoFillBackground(false);
        col->addWidget(scroll_, 1);
        page->column()->addWidget(view, 1);
        buildList();
        showWords();
    }
    // Any speech still playing is stopped when the body is destroyed.
    ~Dictionary() override { pmDetach(Voice::I().stop()); }

private:
    // Returns the chosen theme if it is still among themes_, else the first theme, else an empty
    // id. So the first theme shows before any chip is tapped.
    QString shownTheme() const {
        for (const Json& t : themes_)
            if (selected_ && str(field(t, "id")) == *selected_) return *selected_;
        return themes_.empty() ? QString() : str(field(themes_.front(), "id"));
    }

    void paintChips() {
        const QString shown = shownTheme();
        for (auto it = themeChips_.begin(); it != themeChips_.end(); ++it) {
            const bool on = it.key() == shown;
            it.value()->setColours(on ? Pm::purple : Pm::lilac, on ? Pm::white : Pm::purple);
            it.value()->setProperty("selected", on);
        }
    }

    // Closes any open card before showing the new theme's words.
    void chooseTheme(const QString& id) {
        selected_ = id;
        paintChips();
        showDetail(std::nullopt);
        showWords();
    }

    void open(const Json& w) {
        // Focus is taken from whichever widget holds it and from the search field before the card
        // opens.
        if (QWidget* f = window() ? window()->focusWidget() : nullptr) f->clearFocus();
        field_->clearFocus();
        const QString id = str(field(w, "id"));
        showDetail(w);
        grid_->setOpen(id);
        // The card above the list takes room from it: the tile just tapped stays in view.
        if (QWidget* tile = grid_->tileOf(id)) {
            // pmSettle runs before the scroll, so ensureWidgetVisible measures the tile after the
            // card has taken its room.
            pmSettle(this);
            scroll_->ensureWidgetVisible(tile, 0, 8);
        }
        // The word is said with its article every time it is tapped, even when its card is already
        // showing.
        sayClearLater(DictionaryScreen::full(w), {.skipEmpty = true});
    }

    // The open word's card; a new word's card makes its entrance, the same word's stays.
    void showDetail(const std::optional<Json>& w) {
        // Returns early when the same word is already open, so its card keeps its place and does
        // not replay its entrance. A null word always goes on and closes the card.
        const QString id = w ? str(field(*w, "id")) : QString();
        if (open_ && w && str(field(*open_, "id")) == id) return;
        open_ = w;
        if (detail_) {
            detail_->hide();
            // Detaching removes the old card from detailBox_ at once, so the new card never shares
            // the layout with it while the delete is pending.
            detail_->setParent(nullptr);
            detail_->deleteLater();
        }
        if (!w) {
            detailBox_->hide();
            return;
        }
        auto* pop = new Pop(new Detail(*w), 0);
        pop->setObjectName(QStringLiteral("dictionary.detailPop"));
        detail_ = pop;
        detailBox_->layout()->addWidget(pop);
        detailBox_->show();
        pop->show();
    }

    // The list of the search or of the theme shown, built once and given its words.
    void buildList() {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("dictionary.content"));
        auto* cl = new QVBoxLayout(content);
        cl->setContentsMargins(16, 4, 16, 24);
        cl->setSpacing(12);
        none_ = new PmText(QStringLiteral("No word found."), Pm::text(13.5, {.color = Pm::muted, .weight = 600}));
        none_->setAlignment(Qt::AlignHCenter);
        none_->setObjectName(QStringLiteral("dictionary.none"));
        none_->hide();
        cl->addWidget(none_);
        QPointer<Dictionary> self(this);
        grid_ = new LazyGrid(
            [self](const Json& w) {
                if (self) self->open(w);
            },
            scroll_);
        cl->addWidget(grid_);
        auto* foot = new RunsText(Pm::text(12.5, {.color = Pm::muted, .weight = 600}), Qt::AlignHCenter);
        foot->setObjectName(QStringLiteral("dictionary.footer"));
        foot->setRuns({{.text = QStringLiteral("Blue"), .color = QColor::fromRgba(0xFF2F6FED), .weight = 800},
                       {QStringLiteral(" articles are masculine, "), Pm::muted},
                       {.text = QStringLiteral("pink"), .color = QColor::fromRgba(0xFFD6336C), .weight = 800},
                       {QStringLiteral(" are feminine."), Pm::muted}});
        cl->addWidget(foot);
        cl->addStretch(1);
        // The scroll area is set to resize its widget, so the content and the grid follow the
        // viewport's width.
        scroll_->setWidget(content);
        content->setAutoFillBackground(false);
    }

    // The words of the search, or of the theme shown; another list starts from its top.
    void showWords() {
        const QString query = field_->text().trimmed();
        chips_->setVisible(query.isEmpty());
        // words_.value gives an empty list when there are no themes, which shows "No word found."
        std::vector<Json> words = query.isEmpty() ? words_.value(shownTheme()) : DictionaryScreen::search(themes_, query);
        none_->setVisible(words.empty());
        const QString openId = open_ ? str(field(*open_, "id")) : QString();
        // Only a changed list scrolls back to the top. A keystroke that leaves the same results
        // keeps the scroll position.
        if (grid_->setWords(std::move(words), openId)) scroll_->verticalScrollBar()->setValue(0);
    }

    std::vector<Json> themes_;
    QHash<QString, std::vector<Json>> words_;
    qint64 total_ = 0;
    // Stays unset until a chip is tapped; shownTheme falls back to the first theme meanwhile.
    std::optional<QString> selected_;
    // The word whose card is shown. showWords reads it to keep that word's tile marked in a new
    // list.
    std::optional<Json> open_;
    QLineEdit* field_;
    PmChipRow* chips_;
    QHash<QString, GmChip*> themeChips_;
    QWidget* detailBox_;
    QPointer<QWidget> detail_;
    QScrollArea* scroll_;
    PmText* none_ = nullptr;
    LazyGrid* grid_ = nullptr;
};

}  // namespace

// The GameFrame loads /api/dictionary and builds the Dictionary body from the reply. The factory
// ignores the extra callback it is given.
DictionaryScreen::DictionaryScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dictionaryScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new GameFrame(
        QStringLiteral("/api/dictionary"), {.title = QStringLiteral("Picture dictionary"), .dark = false, .bare = true},
        [](QWidget*, const Json& data, std::function<void()>) -> QWidget* { return new Dictionary(data); }, this);
    layout->addWidget(frame_);
}
