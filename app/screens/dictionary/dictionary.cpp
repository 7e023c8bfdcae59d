#include "app/screens/dictionary/dictionary.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/speech/meaning.h"
#include "app/speech/say_clear.h"
#include "app/speech/voice.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/image.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/shadow.h"
#include "app/ui/kit/text.h"
#include "app/ui/runs_text.h"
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

QString DictionaryScreen::art(const Json& word) {
    const QString a = str(field(word, "article"));
    if (a.isEmpty()) return {};
    if (a == QLatin1String("l'")) return a;
    return a + QLatin1Char(' ');
}

QString DictionaryScreen::full(const Json& word) { return art(word) + str(field(word, "fr")); }

std::vector<Json> DictionaryScreen::search(const std::vector<Json>& themes, const QString& query) {
    const QString q = query.trimmed().toLower();
    std::vector<Json> out;
    if (q.isEmpty()) return out;
    for (const Json& t : themes)
        for (const Json& w : asMaps(field(t, "words"))) {
            if (int(out.size()) == kMaxResults) return out;
            if (str(field(w, "fr")).toLower().contains(q) || str(field(w, "en")).toLower().contains(q) ||
                str(field(w, "meaning")).toLower().contains(q))
                out.push_back(w);
        }
    return out;
}

namespace {

QColor genderColour(const QString& g) {
    if (g == QLatin1String("f")) return QColor::fromRgba(0xFFD6336C);
    if (g == QLatin1String("m")) return QColor::fromRgba(0xFF2F6FED);
    return Pm::ink;
}

constexpr int kTileH = 196;
constexpr int kGap = 10;

// One word: the picture (or its emoji) on a warm tint, the article and the word, the meaning.
class Tile : public Pressable {
public:
    Tile(const Json& w, bool open, std::function<void()> onTap) {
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
        top->setFixedHeight(118);
        auto* tl = new QVBoxLayout(top);
        tl->setContentsMargins(0, 0, 0, 0);
        auto* e = new PmText(emoji, Pm::text(46, {.height = 1.1}));
        e->setAlignment(Qt::AlignCenter);
        e->setObjectName(QStringLiteral("dictionary.emoji"));
        tl->addWidget(e);
        if (!image.isEmpty()) {
            auto* img = new PmImage(Api::I().url(image), {.emoji = emoji, .fit = PmFit::contain}, top);
            img->setObjectName(QStringLiteral("dictionary.image"));
            img->setAttribute(Qt::WA_TransparentForMouseEvents);
            e->hide();
            // The emoji stands in while the picture cannot be had.
            QObject::connect(img, &PmImage::failed, e, [e, img] {
                img->hide();
                e->show();
            });
            image_ = img;
        }
        col->addWidget(top);
        auto* word = new RunsText(Pm::display(17, {.weight = 700}), Qt::AlignLeft);
        word->setObjectName(QStringLiteral("dictionary.word"));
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
        PmShadow::attach(this, {.colour = Pm::alpha(Pm::ink, 0.08), .blur = 14, .offset = {0, 4}, .radius = 20});
    }
    void resizeEvent(QResizeEvent* e) override {
        Pressable::resizeEvent(e);
        if (image_) image_->setGeometry(0, 0, width() - 4, 118);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 20, 20);
        p.fillPath(box, Pm::white);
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

// Two tiles a row, 196 px high; only the rows in view are built.
class LazyGrid : public QWidget {
public:
    LazyGrid(std::vector<Json> words, QString openId, std::function<void(const Json&)> onOpen, QScrollArea* scroll)
        : words_(std::move(words)), openId_(std::move(openId)), onOpen_(std::move(onOpen)), scroll_(scroll) {
        setObjectName(QStringLiteral("dictionary.grid"));
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setSizePolicy(p);
        setFixedHeight(rows() == 0 ? 0 : rows() * (kTileH + kGap) - kGap);
        connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fill(); });
    }
    int rows() const { return (int(words_.size()) + 1) / 2; }
    int built() const { return int(tiles_.size()); }

protected:
    void resizeEvent(QResizeEvent*) override {
        for (auto it = tiles_.begin(); it != tiles_.end(); ++it) place(it.key(), it.value());
        fill();
    }
    void showEvent(QShowEvent*) override { fill(); }

private:
    void place(int i, QWidget* t) const {
        const int w = (width() - kGap) / 2;
        t->setGeometry((i % 2) * (w + kGap), (i / 2) * (kTileH + kGap), w, kTileH);
    }
    void fill() {
        if (!scroll_ || words_.empty()) return;
        const int top = scroll_->verticalScrollBar()->value() - mapTo(scroll_->widget(), QPoint(0, 0)).y();
        const int bottom = top + scroll_->viewport()->height();
        const int first = std::max(0, top / (kTileH + kGap) - 1);
        const int last = std::min(rows() - 1, bottom / (kTileH + kGap) + 1);
        for (int r = first; r <= last; ++r)
            for (int i = r * 2; i < std::min(int(words_.size()), r * 2 + 2); ++i) {
                if (tiles_.contains(i)) continue;
                const Json w = words_[size_t(i)];
                auto* t = new Tile(w, !openId_.isEmpty() && str(field(w, "id")) == openId_, [this, w] { if (onOpen_) onOpen_(w); });
                t->setParent(this);
                place(i, t);
                t->show();
                tiles_.insert(i, t);
            }
    }

    std::vector<Json> words_;
    QString openId_;
    std::function<void(const Json&)> onOpen_;
    QPointer<QScrollArea> scroll_;
    QHash<int, QWidget*> tiles_;
};

// The night card of the open word.
class Detail : public QWidget {
public:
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
        if (!g.isEmpty()) line += QStringLiteral(" · ") + (g == QLatin1String("m") ? QStringLiteral("masculine") : QStringLiteral("feminine"));
        auto* m = new PmText(line, Pm::text(13.5, {.color = Pm::alpha(Pm::white, 0.85)}));
        m->setObjectName(QStringLiteral("dictionary.detailMeaning"));
        col->addWidget(m);
        const QString example = str(field(w, "example"));
        if (!example.isEmpty()) {
            auto* ex = new PmText(QStringLiteral("▶ ") + example, Pm::display(16, {.color = Pm::amber, .weight = 700}));
            ex->setObjectName(QStringLiteral("dictionary.example"));
            auto* tap = new Pressable(ex, [example] { sayClearLater(example, {.skipEmpty = true}); });
            tap->setObjectName(QStringLiteral("dictionary.exampleTap"));
            tap->setCursor(Qt::PointingHandCursor);
            col->addWidget(tap);
            const bool given = str(field(w, "meaning")) == str(field(w, "en"));
            auto* gloss = new Meaning({.text = example, .meaning = given ? str(field(w, "example_en")) : QString(), .onDark = true, .fontSize = 13});
            gloss->setObjectName(QStringLiteral("dictionary.exampleMeaning"));
            col->addWidget(gloss);
        }
        row->addLayout(col, 1);
        auto* listen = new GmIconButton(new PmIcon(PmIcon::Kind::speaker, Pm::white, 20), {.onTap = [full] { sayClearLater(full, {.skipEmpty = true}); },
                                                                                            .colour = Pm::coral, .label = QStringLiteral("Listen")});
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
        field_ = new QLineEdit;
        field_->setObjectName(QStringLiteral("dictionary.search"));
        field_->setPlaceholderText(QStringLiteral("🔎 Search in French or English"));
        field_->setClearButtonEnabled(true);
        field_->setInputMethodHints(Qt::ImhNoPredictiveText);
        field_->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #ECE4D8; border-radius: 14px; padding: 10px 12px;"
                                             " font-size: 14px; color: #1B1437; } QLineEdit:focus { border: 2px solid #6C3BFF; }"));
        fl->addWidget(field_);
        page->column()->addWidget(fieldBox);
        QObject::connect(field_, &QLineEdit::textChanged, this, [this] { rebuild(); });
        holder_ = new QVBoxLayout;
        holder_->setContentsMargins(0, 0, 0, 0);
        page->column()->addLayout(holder_, 1);
        rebuild();
    }
    ~Dictionary() override { pmDetach(Voice::I().stop()); }

private:
    QString shownTheme() const {
        for (const Json& t : themes_)
            if (selected_ && str(field(t, "id")) == *selected_) return *selected_;
        return themes_.empty() ? QString() : str(field(themes_.front(), "id"));
    }

    void open(const Json& w) {
        if (QWidget* f = window() ? window()->focusWidget() : nullptr) f->clearFocus();
        field_->clearFocus();
        open_ = w;
        rebuild();
        sayClearLater(DictionaryScreen::full(w), {.skipEmpty = true});
    }

    void rebuild() {
        if (view_) {
            view_->hide();
            view_->deleteLater();
        }
        const QString query = field_->text().trimmed().toLower();
        auto* view = new QWidget;
        view->setObjectName(QStringLiteral("dictionary.view"));
        auto* col = new QVBoxLayout(view);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        QPointer<Dictionary> self(this);
        const QString shown = shownTheme();
        if (query.isEmpty()) {
            auto* chips = new QScrollArea;
            chips->setObjectName(QStringLiteral("dictionary.themes"));
            chips->setFixedHeight(44);
            chips->setFrameShape(QFrame::NoFrame);
            chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            chips->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto* row = new QWidget;
            auto* rl = new QHBoxLayout(row);
            rl->setContentsMargins(16, 2, 16, 2);
            rl->setSpacing(6);
            for (const Json& t : themes_) {
                const QString id = str(field(t, "id"));
                const bool on = id == shown;
                auto* c = new GmChip(str(field(t, "emoji")) + QLatin1Char(' ') + str(field(t, "name")),
                                     {.background = on ? Pm::purple : Pm::lilac, .ink = on ? Pm::white : Pm::purple, .onTap = [self, id] {
                                         if (!self) return;
                                         self->selected_ = id;
                                         self->open_.reset();
                                         self->rebuild();
                                     }});
                c->setObjectName(QStringLiteral("dictionary.theme.") + id);
                c->setProperty("selected", on);
                rl->addWidget(c);
            }
            rl->addStretch(1);
            chips->setWidget(row);
            row->setAutoFillBackground(false);
            chips->viewport()->setAutoFillBackground(false);
            col->addWidget(chips);
        }
        if (open_) {
            auto* pop = new Pop(new Detail(*open_), 0);
            pop->setObjectName(QStringLiteral("dictionary.detailPop"));
            auto* holder = new QWidget;
            auto* hl = new QVBoxLayout(holder);
            hl->setContentsMargins(16, 0, 16, 0);
            hl->addWidget(pop);
            col->addWidget(holder);
        }
        const std::vector<Json> words = query.isEmpty() ? words_.value(shown) : DictionaryScreen::search(themes_, query);
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("dictionary.scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        pmThinScrollBars(scroll, Pm::alpha(Pm::ink, 0.22));
        auto* content = new QWidget;
        auto* cl = new QVBoxLayout(content);
        cl->setContentsMargins(16, 4, 16, 24);
        cl->setSpacing(12);
        if (words.empty()) {
            auto* none = new PmText(QStringLiteral("No word found."), Pm::text(13.5, {.color = Pm::muted, .weight = 600}));
            none->setAlignment(Qt::AlignHCenter);
            none->setObjectName(QStringLiteral("dictionary.none"));
            cl->addWidget(none);
        }
        const QString openId = open_ ? str(field(*open_, "id")) : QString();
        cl->addWidget(new LazyGrid(words, openId, [self](const Json& w) { if (self) self->open(w); }, scroll));
        auto* foot = new RunsText(Pm::text(12.5, {.color = Pm::muted, .weight = 600}), Qt::AlignHCenter);
        foot->setObjectName(QStringLiteral("dictionary.footer"));
        foot->setRuns({{.text = QStringLiteral("Blue"), .color = QColor::fromRgba(0xFF2F6FED), .weight = 800},
                       {QStringLiteral(" articles are masculine, "), Pm::muted},
                       {.text = QStringLiteral("pink"), .color = QColor::fromRgba(0xFFD6336C), .weight = 800},
                       {QStringLiteral(" are feminine."), Pm::muted}});
        cl->addWidget(foot);
        cl->addStretch(1);
        scroll->setWidget(content);
        content->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        col->addWidget(scroll, 1);
        view_ = view;
        holder_->addWidget(view);
        view->show();
    }

    std::vector<Json> themes_;
    QHash<QString, std::vector<Json>> words_;
    qint64 total_ = 0;
    std::optional<QString> selected_;
    std::optional<Json> open_;
    QLineEdit* field_;
    QVBoxLayout* holder_;
    QPointer<QWidget> view_;
};

}  // namespace

DictionaryScreen::DictionaryScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dictionaryScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new GameFrame(QStringLiteral("/api/dictionary"), {.title = QStringLiteral("Picture dictionary"), .dark = false, .bare = true},
                           [](QWidget*, const Json& data, std::function<void()>) -> QWidget* { return new Dictionary(data); }, this);
    layout->addWidget(frame_);
}
