/*
 * Runs the writing game as one widget whose visible page is worked out from three pieces of state:
 * the open task index, whether a correction is being sent, and the editor's reply. Opening a task,
 * going back, sending and the reply's arrival each change that state and then call rebuild, which
 * swaps the shown page. The task list is built once and only hidden while another page shows, so
 * going back finds it as it was. Drafts are kept per task index while the game lives, and a task's
 * draft is dropped only after its corrected page is left.
 */
#include "app/screens/games/newsroom/newsroom.h"

#include "app/screens/games/list_under.h"
#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/activity/editor.h"
#include "app/ui/speech/meaning.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/field.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/motion.h"
#include "app/ui/navigator.h"
#include "app/ui/retire.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace kit;

// The frame's body factory reads the loaded data's "tasks" as a list of maps and hands them to a
// Newsroom; the parent and the third callback are not used.
NewsroomGame::NewsroomGame(const GameEntry& entry)
    : GameFrame(entry.path, {.title = entry.title, .dark = entry.dark, .bare = entry.bare},
                [](QWidget*, const Json& data, std::function<void()>) -> QWidget* { return new Newsroom(asMaps(field(data, "tasks"))); }) {
    setObjectName(QStringLiteral("NewsroomGame"));
}

namespace {

// Body text of the sheets: display face at 16.5 with line height 1.6. The colour is optional, so
// the story's start can be printed muted.
Pm::TextStyle body(std::optional<QColor> colour = {}) { return Pm::display(16.5, {.color = colour, .height = 1.6, .weight = 400}); }

// The newspaper sheet: off-white, a thin beige border and a soft shadow, full width.
class Sheet : public QWidget {
public:
    Sheet() {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(18, 16, 18, 18);
        column_->setSpacing(8);
    }
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The box is inset 4 px at the bottom so the shadow, drawn 3 px lower, still falls inside
        // the widget.
        const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -4);
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::alpha(Pm::ink, 0.06));
        p.drawRoundedRect(box.translated(0, 3), 6, 6);
        p.setBrush(QColor::fromRgba(0xFFFFFDF7));
        p.setPen(QPen(QColor::fromRgba(0xFFE8DCC4), 1));
        p.drawRoundedRect(box, 6, 6);
    }

private:
    QVBoxLayout* column_;
};

// A 1 px ink rule, or two for the masthead's double rule.
class Rule : public QWidget {
public:
    // A double rule is 4 px high: lines at y 0 and y 3, with a 2 px gap between them.
    explicit Rule(bool twice = false) : twice_(twice) { setFixedHeight(twice ? 4 : 1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(0, 0, width(), 1, Pm::ink);
        if (twice_) p.fillRect(0, 3, width(), 1, Pm::ink);
    }

private:
    bool twice_;
};

// Two small grey capitals texts with a rule below (and above, when asked).
QWidget* meta(const QString& left, const QString& right, bool topLine = false) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    if (topLine) col->addWidget(new Rule);
    auto* row = new QHBoxLayout;
    // The left text takes the spare width (stretch 1) and is cut to one line; the right text keeps
    // its natural width.
    auto* l = pmText(left.toUpper(), Pm::text(10.5, {.color = Pm::muted, .weight = 700}));
    l->setWrap(false);
    l->setMaxLines(1);
    row->addWidget(l, 1);
    auto* r = pmText(right.toUpper(), Pm::text(10.5, {.color = Pm::muted, .weight = 700}));
    r->setWrap(false);
    row->addWidget(r);
    col->addLayout(row);
    col->addWidget(new Rule);
    return w;
}

// The writing hand rocking.
class Reading : public QWidget {
public:
    Reading() {
        setMinimumHeight(92);
        hand_ = new PmClock(this, 1100);
        connect(hand_, &PmClock::ticked, this, [this] { update(); });
        hand_->bounce();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // e runs 0 to 1 and back over 1100 ms. At e = 0 the hand is shifted −6 px and turned −10°;
        // at e = 1 it is shifted +8 px and turned +8°. It turns about a point 20% in from the left
        // and 80% down the box, so it rocks about its lower end.
        const double e = ease::inOut(hand_->value());
        const QRectF handBox(width() / 2.0 - 36, 10, 72, 72);
        const QPointF pivot(handBox.left() + 0.2 * handBox.width(), handBox.top() + 0.8 * handBox.height());
        p.translate(14 * e - 6, 0);
        p.translate(pivot);
        p.rotate(18 * e - 10);
        p.translate(-pivot);
        QFont f = Pm::text(58).font();
        p.setFont(f);
        p.drawText(handBox, Qt::AlignCenter, QStringLiteral("✍️"));
    }

private:
    PmClock* hand_;
};

// Three dots that swell and brighten one after the other, under the reading page's texts.
class ReadingDots : public QWidget {
public:
    ReadingDots() {
        setObjectName(QStringLiteral("newsroom.dots"));
        setFixedHeight(28);
        dots_ = new PmClock(this, 1200);
        connect(dots_, &PmClock::ticked, this, [this] { update(); });
        dots_->repeat();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::purple);
        for (int i = 0; i < 3; ++i) {
            // Each dot lags the one before by an eighth of the cycle. The +1.0 keeps fmod's
            // argument positive: at value 0.1, dot 2 gets 0.1 − 0.25 + 1 = 0.85.
            const double phase = std::fmod(dots_->value() - 0.125 * i + 1.0, 1.0);
            // Scale rises from 0.5 to 1 by phase 0.4, falls back to 0.5 by 0.8, then rests. Radius
            // goes from 2 px to 4 px.
            const double scale = keyframes({0, 0.4, 0.8, 1.0}, {0.5, 1.0, 0.5, 0.5}, phase);
            // Opacity follows scale: 0.4 at scale 0.5 and 1.0 at scale 1 (0.5 × 1.2 + 0.4).
            const double opacity = std::clamp((scale - 0.5) * 1.2 + 0.4, 0.0, 1.0);
            p.setOpacity(opacity);
            p.drawEllipse(QPointF(width() / 2.0 + (i - 1) * 16.0, height() / 2.0), 4 * scale, 4 * scale);
        }
    }

private:
    PmClock* dots_;
};

QAbstractTextDocumentLayout* doc(QPlainTextEdit* field) { return field->document()->documentLayout(); }

// The field grows with its text from its least height, inside the scrolling page that holds
// it: it never scrolls itself, and the page follows the caret.
void growWithText(QPlainTextEdit* field, int leastHeight, QScrollArea* page) {
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    field->setFixedHeight(leastHeight);
    auto fit = [field, leastHeight] {
        QTextDocument* doc = field->document();
        // The document's margin counts on both top and bottom, and each block adds its laid-out
        // height. The sum is the text's full height, whatever the field's current size.
        qreal textHeight = 2 * doc->documentMargin();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) textHeight += doc->documentLayout()->blockBoundingRect(b).height();
        // The frame, its padding and the text's margins; before the first layout, the style's.
        const int chrome = field->isVisible() && field->viewport()->height() > 0 ? field->height() - field->viewport()->height() : 18;
        // The field never shrinks below leastHeight. Setting the height only when it changes
        // avoids a needless relayout on every document size signal.
        const int want = std::max(leastHeight, int(std::ceil(textHeight)) + chrome);
        if (want != field->height()) field->setFixedHeight(want);
    };
    // The field is the context object, so the connection ends with the field.
    QObject::connect(doc(field), &QAbstractTextDocumentLayout::documentSizeChanged, field, fit);
    // A QPointer, so a scroll page deleted before the deferred call is seen as null rather than
    // used.
    QPointer<QScrollArea> area(page);
    QObject::connect(field, &QPlainTextEdit::cursorPositionChanged, field, [field, area] {
        // After the page has laid the grown field out.
        QTimer::singleShot(0, field, [field, area] {
            if (!area || !area->widget() || !field->hasFocus()) return;
            const QRect caret = field->cursorRect();
            const QPoint at = field->viewport()->mapTo(area->widget(), caret.topLeft());
            // The target point is the caret's middle in the page's content coordinates. The
            // vertical margin of half a caret plus 16 px keeps a little text visible below it.
            area->ensureVisible(at.x(), at.y() + caret.height() / 2, 0, caret.height() / 2 + 16);
        });
    });
}

// The learner's words as they were: red, struck through by a half-transparent line.
class Struck : public PmText {
public:
    using PmText::PmText;

protected:
    void paintEvent(QPaintEvent* e) override {
        PmText::paintEvent(e);
        QPainter p(this);
        // One stroke is drawn per laid-out line, through its middle (plus 1 px) and only as wide
        // as that line's text. A short last line is therefore not struck across the whole width.
        p.setPen(QPen(Pm::alpha(Pm::red, 0.5), 1.6));
        const qreal lh = style().lineHeight();
        qreal top = 0;
        for (const auto& l : lines(width())) {
            p.drawLine(QPointF(0, top + lh / 2 + 1), QPointF(l.width, top + lh / 2 + 1));
            top += lh;
        }
    }
};

// The rows are shown in this order. Each key is looked up in the reply's "scores" map, and a
// missing key gives a score of 0 through scoreValue.
const struct {
    const char* key;
    const char* label;
} kScoreRows[] = {{"task", "Did what was asked"}, {"coherence", "Clear and well ordered"}, {"vocabulary", "Vocabulary"}, {"grammar", "Grammar"}};

}  // namespace

Newsroom::Newsroom(std::vector<Json> tasks, QWidget* parent) : QWidget(parent), tasks_(std::move(tasks)) {
    setObjectName(QStringLiteral("newsroom"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    slot_ = l;
    // The keyboard that waited on the loading page starts on the first task.
    setProperty(GameFrame::kArrival, QStringLiteral("newsroom.task.0"));
    rebuild();
}

void Newsroom::showEvent(QShowEvent* e) {
    // Registered on every show. The callback holds a QPointer, so it does nothing once this body
    // is gone.
    QWidget::showEvent(e);
    // On this body, not on the game's page: a body replaced by a reload takes its refusal with it.
    Navigator::refuseBack(this, [self = QPointer<Newsroom>(this)] {
        if (self) self->back();
    });
}

Newsroom::Page Newsroom::page() const {
    // Precedence: no open task gives the list; an open task being sent gives the reading page,
    // even if a reply is held; a reply gives the corrected page; otherwise the writing page.
    if (!open_) return Page::list;
    if (sending_) return Page::reading;
    if (result_) return Page::corrected;
    return Page::writing;
}

// Empty when no task is open or no draft has been kept for it.
QString Newsroom::draft() const { return open_ ? drafts_.value(*open_) : QString(); }

bool Newsroom::article() const { return open_ && str(field(task(), "type")) == QLatin1String("article"); }

void Newsroom::openTask(std::optional<int> index) {
    // Ignored while a correction is in flight, so the reply cannot land on another task.
    // Out-of-range indexes are ignored too, and nullopt goes back to the list.
    if (sending_) return;
    if (index && (*index < 0 || *index >= int(tasks_.size()))) return;
    open_ = index;
    // A reply belongs to one visit: opening any task, or the list, drops it.
    result_.reset();
    rebuild();
}

void Newsroom::back() {
    // On the writing page back keeps the draft, so reopening the task picks it up. On the reading
    // page back does nothing until the reply or failure comes.
    switch (page()) {
    case Page::list:
        closeGame();
        break;
    case Page::reading:
        break;
    case Page::corrected:
        if (open_) drafts_.remove(*open_);  // sent and corrected: the next text starts afresh
        openTask(std::nullopt);
        break;
    case Page::writing:
        openTask(std::nullopt);
        break;
    }
}

void Newsroom::closeGame() {
    // Walks up the parents to the enclosing NewsroomGame and asks its Navigator to close it. With
    // no such ancestor, or no navigator, nothing happens.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (w->inherits("NewsroomGame")) {
            if (Navigator* nav = Navigator::of(w)) nav->close(w);
            return;
        }
}

void Newsroom::rebuild() {
    // Leaving the list hides it and keeps the widget that had focus. Any other page is retired.
    if (shown_ && shown_ == list_) {
        // The list stays under the task: back shows it as it was.
        listFocus_ = hideListUnder(list_);
    } else {
        pmRetire(shown_);
    }
    // Pointers into the old page are cleared first, so updateCount and the text handler find null
    // unless the new page sets them again.
    field_ = nullptr;
    count_ = hint_ = nullptr;
    bar_ = nullptr;
    send_ = nullptr;
    QWidget* content = nullptr;
    switch (page()) {
    case Page::list:
        // Built lazily on the first list visit and reused afterwards.
        if (!list_) {
            list_ = listPage();
            slot_->addWidget(list_);
        }
        shown_ = list_;
        list_->show();
        // The kept focus is restored only if that widget is still visible.
        if (listFocus_ && listFocus_->isVisible()) listFocus_->setFocus(Qt::OtherFocusReason);
        listFocus_.clear();
        return;
    case Page::writing:
        content = writingPage();
        break;
    case Page::reading:
        content = readingPage();
        break;
    case Page::corrected:
        content = correctedPage();
        break;
    }
    shown_ = content;
    slot_->addWidget(content);
    content->show();
    // What is typed at once goes into the text.
    if (field_) field_->setFocus(Qt::OtherFocusReason);
}

QWidget* Newsroom::listPage() {
    auto* screen = new GmScreen(nullptr, {.dark = false});
    screen->setObjectName(QStringLiteral("newsroom.list"));
    screen->column()->addWidget(new GmTopBar(QStringLiteral("Newsroom"), {.onBack = [this] { closeGame(); }}));
    auto* scroll = new FillScroll({}, {.padding = QMargins(16, 4, 16, 24)});
    auto* col = scroll->column();
    col->setSpacing(10);
    col->addWidget(pmText(QStringLiteral("Write for the town newspaper. The editor corrects your French and tells you your level. "
                                         "Both tasks are the same as in the writing exam."),
                          Pm::text(14, {.color = Pm::muted})));
    if (tasks_.empty()) {
        auto* quiet = pmText(QStringLiteral("The newsroom is quiet today. Please come back soon."), Pm::text(14, {.color = Pm::muted}), QStringLiteral("newsroom.quiet"));
        quiet->setAlignment(Qt::AlignHCenter);
        col->addSpacing(40);
        col->addWidget(quiet);
    }
    // Two passes over the tasks: articles first, then reader letters. A group with no tasks gets
    // no heading.
    for (const bool stories : {true, false}) {
        std::vector<int> group;
        for (int i = 0; i < int(tasks_.size()); ++i)
            if ((str(field(tasks_[size_t(i)], "type")) == QLatin1String("article")) == stories) group.push_back(i);
        if (group.empty()) continue;
        col->addSpacing(8);
        col->addWidget(pmText(stories ? QStringLiteral("📰 Finish the story") : QStringLiteral("✉️ Answer a reader"), Pm::display(18)));
        col->addWidget(pmText(stories ? QStringLiteral("A news story has been started. You write the rest.")
                                      : QStringLiteral("A reader has a strong opinion. Say what you think, and why."),
                              Pm::text(13, {.color = Pm::muted})));
        for (int i : group) {
            const Json& t = tasks_[size_t(i)];
            // Each card opens its own index, and its object name carries the same index.
            auto* card = new PmCard(nullptr, {.padding = QMargins(16, 14, 14, 14), .onTap = [this, i] { openTask(i); }});
            card->setObjectName(QStringLiteral("newsroom.task.%1").arg(i));
            auto* row = new QHBoxLayout;
            auto* texts = new QVBoxLayout;
            texts->setSpacing(3);
            texts->addWidget(pmText(str(field(t, "title")), Pm::display(16)));
            texts->addWidget(
                pmText(QStringLiteral("At least %1 words").arg(asInt(field(t, "min_words"))), Pm::text(12.5, {.color = Pm::muted}), QStringLiteral("newsroom.target")));
            row->addLayout(texts, 1);
            row->addWidget(new GmChip(str(field(t, "level"))), 0, Qt::AlignVCenter);
            // Drawn, not a "›" glyph: a face's glyph sits below the middle of its line.
            auto* chevron = new PmIcon(PmIcon::Kind::chevron, Pm::muted, 20);
            chevron->setObjectName(QStringLiteral("newsroom.chevron"));
            row->addWidget(chevron, 0, Qt::AlignVCenter);
            card->column()->addLayout(row);
            col->addWidget(card);
        }
    }
    col->addStretch(1);
    screen->column()->addWidget(scroll, 1);
    return screen;
}

// Reads task() and *open_, so it is reached only through page() with a task open.
QWidget* Newsroom::writingPage() {
    const Json& t = task();
    auto* screen = new GmScreen(nullptr, {.dark = false});
    screen->setObjectName(QStringLiteral("newsroom.writing"));
    screen->column()->addWidget(new GmTopBar(str(field(t, "title")), {.chip = new GmChip(str(field(t, "level"))), .onBack = [this] { back(); }}));
    auto* scroll = new FillScroll({}, {.padding = QMargins(16, 4, 16, 16)});
    auto* col = scroll->column();
    col->setSpacing(12);

    auto* panel = new PmCard(nullptr, {.colour = Pm::lilac});
    panel->column()->addWidget(new PmLabel(article() ? QStringLiteral("Finish the story") : QStringLiteral("Answer a reader")));
    panel->column()->addWidget(pmText(str(field(t, "brief")), Pm::text(14)));
    col->addWidget(panel);

    auto* sheet = new Sheet;
    sheet->column()->addWidget(meta(article() ? QStringLiteral("The story so far") : QStringLiteral("A reader writes"), QStringLiteral("Le Journal"), true));
    // Articles show the story's start as it stands. Letters show the reader's statement wrapped in
    // French quotes; Meaning receives the unquoted text.
    const QString source = str(field(t, article() ? "start_fr" : "statement_fr"));
    sheet->column()->addWidget(pmText(article() ? source : QStringLiteral("« ") + source + QStringLiteral(" »"), body(), QStringLiteral("newsroom.source")));
    sheet->column()->addWidget(new Meaning({.text = source, .fontSize = 13}));
    col->addWidget(sheet);

    field_ = new PmTextArea({.hint = article() ? QStringLiteral("Continuez l’histoire en français…") : QStringLiteral("Écrivez votre réponse en français…")});
    field_->setObjectName(QStringLiteral("newsroom.text"));
    field_->setPlainText(drafts_.value(*open_));  // plain text only: pasted formatting never arrives
    // A kept draft goes on where it stopped: what is typed next comes after it.
    field_->moveCursor(QTextCursor::End);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        if (!field_ || !open_) return;
        // Every edit is stored at once, so leaving and reopening the task, or a failed send, keeps
        // the text.
        drafts_[*open_] = field_->toPlainText();
        updateCount();
    });
    col->addWidget(field_);
    // At least eight lines plus 24 px; growWithText raises the height from there.
    growWithText(field_, QFontMetrics(field_->font()).lineSpacing() * 8 + 24, scroll);

    auto* row = new QHBoxLayout;
    count_ = pmText(QString(), Pm::text(12.5, {.weight = 700}), QStringLiteral("newsroom.count"));
    count_->setWrap(false);
    row->addWidget(count_);
    row->addStretch(1);
    hint_ = pmText(QString(), Pm::text(12, {.color = Pm::muted}), QStringLiteral("newsroom.hint"));
    hint_->setAlignment(Qt::AlignRight);
    row->addWidget(hint_, 1);
    col->addLayout(row);
    bar_ = new PmBar(0, {.height = 6});
    bar_->setObjectName(QStringLiteral("newsroom.bar"));
    col->addWidget(bar_);
    col->addStretch(1);
    screen->column()->addWidget(scroll, 1);

    auto* footer = new QWidget;
    auto* fl = new QVBoxLayout(footer);
    fl->setContentsMargins(16, 8, 16, 14);
    send_ = new PmButton(QStringLiteral("Send to the editor"), {}, {.warm = true});
    send_->setObjectName(QStringLiteral("newsroom.send"));
    fl->addWidget(send_);
    screen->column()->addWidget(footer);
    updateCount();
    return screen;
}

void Newsroom::updateCount() {
    if (!count_ || !open_) return;
    const int n = countWords(draft());
    // The target is at least 1 word, so the ratio below never divides by zero.
    const int target = int(std::max<qint64>(1, asInt(field(task(), "min_words"), 1)));
    const bool enough = n >= target;
    // Example with min_words 120: at 60 words the count reads "60 of 120 words" in muted colour,
    // the hint says it can be sent but longer is better, and the bar is at 0.5. At 5 words the
    // hint is "Keep going" and the send button has no action. At 130 words a tick appears, the
    // colour turns green and the value passed to the bar is 130/120.
    count_->setText((enough ? QStringLiteral("✓ ") : QString()) + QStringLiteral("%1 of %2 words").arg(n).arg(target));
    count_->setColor(enough ? Pm::deepGreen : Pm::muted);
    hint_->setText(enough  ? QStringLiteral("Long enough. Send it when you are happy.")
                   : n < 8 ? QStringLiteral("Keep going")
                           : QStringLiteral("You can send it now, but longer is better."));
    bar_->setValue(double(n) / double(target));
    bar_->setColour(enough ? std::optional<QColor>(Pm::green) : std::nullopt);
    // Sending opens at 8 words, whatever the target. send() checks the same bound.
    send_->setAction(n >= 8 ? std::function<void()>([this] { send(); }) : std::function<void()>());
}

QWidget* Newsroom::readingPage() {
    auto* screen = new GmScreen(nullptr, {.dark = false});
    screen->setObjectName(QStringLiteral("newsroom.reading"));
    // What a screen reader says while the keyboard waits here.
    screen->setAccessibleName(QStringLiteral("The editor is reading…"));
    auto* col = screen->column();
    col->addStretch(1);
    col->addWidget(new Reading);
    auto* title = pmText(QStringLiteral("The editor is reading…"), Pm::display(22));
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);
    auto* line = pmText(QStringLiteral("Your text is being corrected line by line. This takes a few seconds."), Pm::text(14, {.color = Pm::muted}));
    line->setAlignment(Qt::AlignHCenter);
    line->setContentsMargins(32, 6, 32, 0);
    col->addWidget(line);
    col->addSpacing(10);
    col->addWidget(new ReadingDots);
    col->addStretch(2);
    return screen;
}

void Newsroom::send() {
    // These guards hold even if send is reached another way than the button.
    if (!open_ || sending_ || countWords(draft()) < 8) return;
    // The keyboard stays in the game while the editor reads: on the reading page, then on
    // the corrected page's first control (or the draft's field again after a failure).
    QWidget* focused = QApplication::focusWidget();
    const bool held = focused && isAncestorOf(focused);
    // A focus ring on the focused widget means keyboard use, so later moves use Tab as the reason
    // and the ring keeps showing.
    const Qt::FocusReason reason = held && pmFocusRing(focused) ? Qt::TabFocusReason : Qt::OtherFocusReason;
    // Parked here first: the page that goes would pass a focus on along the tab chain.
    if (held) setFocus(Qt::OtherFocusReason);
    sending_ = true;
    rebuild();
    // The reading screen holds the focus, so its accessible name is what gets announced while
    // waiting.
    if (held && shown_) shown_->setFocus(Qt::OtherFocusReason);
    // The draft text is taken now. Later edits cannot happen, since the writing page is gone.
    CorrectionRequest request{.taskId = field(task(), "id"), .text = draft()};
    // Corrected or not, the editor has stopped reading: a failure goes back to the draft.
    auto read = [this, reason](std::optional<Json> reply) {
        QWidget* waiting = QApplication::focusWidget();
        const bool still = waiting && isAncestorOf(waiting);
        if (still) setFocus(Qt::OtherFocusReason);
        sending_ = false;
        result_ = std::move(reply);
        rebuild();
        // Only after a real reply, and only if the keyboard was still in the game. Focus goes to
        // the first control in the corrected scroll, or else to "Write another".
        if (still && result_ && shown_) {
            auto* scroll = shown_->findChild<QScrollArea*>(QStringLiteral("newsroom.correctedScroll"));
            QWidget* first = scroll && scroll->widget() ? PmFocusHandoff::firstControl(scroll->widget()) : nullptr;
            if (!first) first = shown_->findChild<QWidget*>(QStringLiteral("newsroom.another"));
            if (first) first->setFocus(reason);
        }
    };
    // With this as context, no callback runs once the game is gone.
    pmStart<Json>(
        this, requestCorrection(std::move(request)), [read](Json reply) { read(std::move(reply)); },
        [this, read](const QString& message) {
            pmToast(this, message, true);
            read(std::nullopt);
        });
}

double Newsroom::scoreValue(const Json& v) {
    double d = 0;
    // Numbers are taken as they are. Strings are trimmed and parsed, so " 4 " gives 4 and "abc"
    // gives 0. Any other kind of value gives 0.
    if (v.is_number()) d = v.get<double>();
    else if (v.is_string()) {
        bool ok = false;
        d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
        if (!ok) d = 0;
    }
    if (!std::isfinite(d)) d = 0;  // "NaN" and "Infinity" parse, and would pass the clamp
    // Example: 7 gives 5, −1 gives 0, 3.5 stays 3.5.
    return std::clamp(d, 0.0, 5.0);
}

QString Newsroom::scoreText(double v) {
    // Whole values print without a decimal point (4 gives "4"). Others use up to six significant
    // digits (3.5 gives "3.5", 10/3 gives "3.33333").
    if (v == std::floor(v)) return QString::number(qint64(v));
    return QString::number(v, 'g', 6);
}

QString Newsroom::firstGrapheme(const QString& s) {
    if (s.isEmpty()) return {};
    // Cut at a grapheme boundary, so a letter with a combining accent, or a multi-code-unit emoji,
    // stays whole. If no boundary comes after the start, the whole string is used.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    const qsizetype end = finder.toNextBoundary();
    return s.left(end > 0 ? end : s.size());
}

QWidget* Newsroom::correctedPage() {
    auto* screen = new GmScreen(nullptr, {.dark = false});
    screen->setObjectName(QStringLiteral("newsroom.corrected"));
    screen->column()->addWidget(new GmTopBar(QStringLiteral("From the editor"), {.onBack = [this] { back(); }}));
    auto* scroll = new FillScroll({}, {.padding = QMargins(16, 4, 16, 16)});
    // Named so send() can find this scroll and put the focus on its first control.
    scroll->setObjectName(QStringLiteral("newsroom.correctedScroll"));
    auto* col = scroll->column();
    col->setSpacing(12);

    correctedScores(col, scroll->content());
    correctedChanges(col);
    correctedPrint(col);
    col->addStretch(1);
    screen->column()->addWidget(scroll, 1);

    screen->column()->addWidget(correctedFooter());
    return screen;
}

// The editor's comment, the four scores and the estimated level.
void Newsroom::correctedScores(QVBoxLayout* col, QWidget* content) {
    const Json& t = task();
    const Json& r = *result_;
    auto* comment = new PmCard;
    auto* crow = new QHBoxLayout;
    auto* who = pmText(QStringLiteral("🧑‍💼"), Pm::text(28));
    who->setWrap(false);
    crow->addWidget(who, 0, Qt::AlignTop);
    crow->addWidget(pmText(str(field(r, "comment")), Pm::text(14), QStringLiteral("newsroom.comment")), 1);
    comment->column()->addLayout(crow);

    auto* scores = new QWidget;
    auto* sl = new QVBoxLayout(scores);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(6);
    sl->addWidget(new PmLabel(QStringLiteral("Your scores")));
    const Json scoreMap = asMap(field(r, "scores"));
    // Colours by score: 4 or more is green, below 3 is coral, and anything between keeps the bar's
    // default. A 3.5 gives "3.5 / 5" and a default-coloured bar at 0.7.
    for (const auto& row : kScoreRows) {
        const double v = scoreValue(field(scoreMap, row.key));
        auto* rr = new ResultRow(QString::fromLatin1(row.label), {.value = scoreText(v) + QStringLiteral(" / 5")});
        rr->setObjectName(QStringLiteral("newsroom.score.") + QLatin1String(row.key));
        sl->addWidget(rr);
        std::optional<QColor> colour;
        if (v >= 4) colour = Pm::green;
        else if (v < 3) colour = Pm::coral;
        sl->addWidget(new PmBar(v / 5.0, {.colour = colour, .height = 7}));
    }
    sl->addSpacing(6);
    sl->addWidget(new Rule);
    const Json& nclc = field(r, "nclc");
    sl->addWidget(
        pmText(QStringLiteral("Estimated writing level: NCLC ") + (nclc.is_null() ? QStringLiteral("–") : str(nclc)), Pm::display(16), QStringLiteral("newsroom.nclc")));
    sl->addWidget(pmText(QStringLiteral("An estimate from this one text, not an official result."), Pm::text(12, {.color = Pm::muted})));
    const Json& words = field(r, "words");
    // With no word count in the reply, the kept draft is counted. It is still there, since it is
    // only removed when this page is left.
    const qint64 w = words.is_null() ? countWords(draft()) : asInt(words);
    const Json& minWords = field(r, "min_words");
    // With no minimum in the reply, the task's own min_words is used.
    const qint64 m = minWords.is_null() ? asInt(field(t, "min_words")) : asInt(minWords);
    sl->addWidget(
        pmText(QStringLiteral("You wrote %1 words. The task asks for at least %2.").arg(w).arg(m), Pm::text(13, {.color = Pm::muted}), QStringLiteral("newsroom.words")));
    // The comment card and the score block are wrapped so they rise in over the scroll content.
    for (Pop* p : rise({comment, scores}, content)) col->addWidget(p);
}

// What the editor changed, one card per change.
void Newsroom::correctedChanges(QVBoxLayout* col) {
    const Json& r = *result_;
    const auto changes = asMaps(field(r, "changes"));
    // The heading appears only when the reply lists at least one change.
    if (!changes.empty()) {
        col->addWidget(new PmLabel(QStringLiteral("What the editor changed")));
        for (const Json& c : changes) {
            auto* card = new PmCard(nullptr, {.padding = QMargins(14, 12, 14, 12)});
            card->setObjectName(QStringLiteral("newsroom.change"));
            card->column()->setSpacing(3);
            card->column()->addWidget(new Struck(str(field(c, "from")), Pm::text(14, {.color = Pm::red, .weight = 600})));
            card->column()->addWidget(pmText(QStringLiteral("→ ") + str(field(c, "to")), Pm::display(16, {.color = Pm::deepGreen})));
            card->column()->addWidget(pmText(str(field(c, "why")), Pm::text(12, {.color = Pm::muted})));
            col->addWidget(card);
        }
    }
}

// The corrected text printed in the paper, after the story's start or with a drop capital.
void Newsroom::correctedPrint(QVBoxLayout* col) {
    const Json& t = task();
    const Json& r = *result_;
    col->addWidget(new PmLabel(QStringLiteral("Your text, ready to print")));
    auto* sheet = new Sheet;
    sheet->setObjectName(QStringLiteral("newsroom.printed"));
    auto* mast = pmText(QStringLiteral("Le Journal de Parlemontier"), Pm::display(22));
    mast->setAlignment(Qt::AlignHCenter);
    sheet->column()->addWidget(mast);
    sheet->column()->addWidget(new Rule(true));
    sheet->column()->addWidget(meta(article() ? QStringLiteral("Actualités") : QStringLiteral("Courrier des lecteurs"), QStringLiteral("Édition du jour")));
    sheet->column()->addWidget(pmText(str(field(t, "title")), Pm::display(20)));
    const QString start = str(field(t, "start_fr"));
    const QString corrected = str(field(r, "corrected"));
    // A story's given start is printed muted above the learner's continuation.
    if (!start.isEmpty()) sheet->column()->addWidget(pmText(start, body(Pm::muted), QStringLiteral("newsroom.start")));
    // The drop capital is used only where there is no given start, as with letters. The rest of
    // the text starts right after the capital's UTF-16 length, so no code unit is shown twice.
    if (start.isEmpty() && !corrected.isEmpty()) {
        const QString cap = firstGrapheme(corrected);
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        auto* capText = pmText(cap, Pm::display(34, {.color = Pm::coral}), QStringLiteral("newsroom.dropCap"));
        capText->setWrap(false);
        row->addWidget(capText, 0, Qt::AlignTop);
        row->addWidget(pmText(corrected.mid(cap.size()), body(), QStringLiteral("newsroom.printedText")), 1);
        sheet->column()->addLayout(row);
    } else if (!corrected.isEmpty()) {
        sheet->column()->addWidget(pmText(corrected, body(), QStringLiteral("newsroom.printedText")));
    }
    col->addWidget(sheet);
}

// "Write another" and "Done".
QWidget* Newsroom::correctedFooter() {
    auto* footer = new QWidget;
    auto* fl = new QHBoxLayout(footer);
    fl->setContentsMargins(16, 8, 16, 14);
    fl->setSpacing(10);
    // On this page back() removes the task's draft and returns to the list. Done closes the whole
    // game.
    auto* another = new PmButton(QStringLiteral("Write another"), [this] { back(); }, {.ghost = true});
    another->setObjectName(QStringLiteral("newsroom.another"));
    auto* done = new PmButton(QStringLiteral("Done"), [this] { closeGame(); });
    done->setObjectName(QStringLiteral("newsroom.done"));
    fl->addWidget(another, 1);
    fl->addWidget(done, 1);
    return footer;
}
