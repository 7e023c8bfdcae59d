/*
 * Meaning shows the gloss of a French line: a given meaning comes first, then a gloss cached by
 * Meanings, then one it asks Meanings for, shown only if it is still current. It stays hidden
 * while it has no gloss. LiveText rebuilds its content through a builder on each change of Live's
 * transcript. LiveWords colours a target against the heard text through compareWords and lights up
 * a partly said word letter by letter.
 */
#include "app/ui/speech/meaning.h"

#include "app/speech/live.h"
#include "app/speech/match.h"
#include "app/ui/kit/text.h"
#include "app/ui/theme.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

// ---- Meaning ----

Meaning::Meaning(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)), label_(nullptr) {
    setObjectName(QStringLiteral("meaning"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(options_.padding);
    // On a dark background the text is white at 78% opacity; otherwise it uses the muted colour.
    const QColor color = options_.onDark ? Pm::alpha(Pm::white, 0.78) : Pm::muted;
    label_ = new PmText(QString(), Pm::text(options_.fontSize, {.color = color, .weight = 500}), this);
    label_->setAlignment(options_.centered ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    label_->setObjectName(QStringLiteral("meaningText"));
    layout->addWidget(label_);
    // Hidden until a gloss arrives, so it takes no space in its layout.
    setVisible(false);
    load();
}

void Meaning::setText(const QString& text) {
    // The same text does nothing, so a gloss already shown is not cleared and asked for again.
    if (text == options_.text) return;
    options_.text = text;
    load();
}

void Meaning::setMeaning(const QString& meaning) {
    if (meaning == options_.meaning) return;
    options_.meaning = meaning;
    load();
}

void Meaning::showGloss(const QString& gloss) {
    shown_ = gloss;
    label_->setText(gloss);
    // Made before it is put in its page (a gloss already known), it waits for its page:
    // shown without a parent, it would open as a window of its own and take the window's
    // activation with it.
    if (parentWidget()) setVisible(!gloss.isEmpty());
}

bool Meaning::event(QEvent* e) {
    // Once it has a parent, it shows the gloss that showGloss held back.
    if (e->type() == QEvent::ParentChange && parentWidget()) setVisible(!shown_.isEmpty());
    return QWidget::event(e);
}

void Meaning::load() {
    const QString t = options_.text.trimmed();
    // key_ marks the current request; an answer given for any other key is ignored.
    key_ = Meanings::keyFor(t);
    if (!options_.meaning.isEmpty()) {
        showGloss(options_.meaning);
        return;
    }
    // An empty text is never looked up and shows nothing.
    const auto hit = t.isEmpty() ? std::nullopt : Meanings::cached(key_);
    // Clears the old gloss at once, or shows the cached one, while a new one may still be asked
    // for.
    showGloss(hit.value_or(QString()));
    if (t.isEmpty() || hit) return;
    // The QPointer lets the answer find out whether the widget was destroyed while the lookup was
    // running.
    QPointer<Meaning> self(this);
    const QString key = key_;
    Meanings::ask(key, t, [self, key](const QString& gloss) {
        // A gloss given meanwhile wins over the one looked up.
        if (!self || self->key_ != key || !self->options_.meaning.isEmpty()) return;
        self->showGloss(gloss);
    });
}

// ---- LiveText ----

LiveText::LiveText(Builder builder, QWidget* parent) : QWidget(parent), builder_(std::move(builder)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&Live::I(), &Live::textChanged, this, &LiveText::rebuild);
    rebuild(Live::I().text());
}

void LiveText::rebuild(const QString& transcript) {
    // content_ is a QPointer, so it reads null when there is no content or the content was
    // destroyed elsewhere, and deleting null does nothing.
    delete content_.data();
    // A builder that is empty or that returns null leaves the widget with no content.
    content_ = builder_ ? builder_(this, transcript) : nullptr;
    if (content_) layout_->addWidget(content_);
}

// ---- LiveWords ----

namespace {
const QColor kFaint = Pm::alpha(Pm::ink, 0x52 / 255.0);

bool isLetter(const QString& grapheme) {
    // A grapheme counts when it holds a letter or digit of any script; an apostrophe or a hyphen
    // does not.
    static const QRegularExpression letter(QStringLiteral("[\\p{L}\\p{N}]"));
    return letter.match(grapheme).hasMatch();
}
}  // namespace

QString LiveWords::litPart(const QString& word, int p) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    int count = 0;
    qsizetype from = 0;
    // Walks grapheme boundaries, so an accent stays with its letter: "l'été" with p 2 counts l and
    // é, skips the apostrophe, and returns "l'é". A word with fewer than p letters comes back
    // whole.
    for (qsizetype to = finder.toNextBoundary(); to != -1; to = finder.toNextBoundary()) {
        if (isLetter(word.mid(from, to - from))) ++count;
        from = to;
        if (count >= p) return word.left(to);
    }
    return word;
}

QVector<RunsText::Run> LiveWords::runs(const QString& target, const QString& heard) {
    const WordMatch m = compareWords(target, heard);
    QVector<Run> out;
    for (qsizetype i = 0; i < m.marks.size(); ++i) {
        const WordMark& w = m.marks[i];
        // Every word but the last carries its trailing space inside its own run.
        const QString space = i + 1 < m.marks.size() ? QStringLiteral(" ") : QString();
        if (w.ok) {
            out.push_back({w.text + space, Pm::green});
        } else if (w.partial < 1) {
            out.push_back({w.text + space, kFaint});
        } else {
            const QString lit = litPart(w.text, w.partial);
            out.push_back({lit, Pm::amber});
            // The faint remainder is added only when letters are left or there is a space to
            // carry: "bonjour" with partial 3 gives "bon" in amber and "jour " faint.
            if (lit.size() < w.text.size() || !space.isEmpty()) out.push_back({w.text.mid(lit.size()) + space, kFaint});
        }
    }
    return out;
}

LiveWords::LiveWords(const QString& target, const QString& heard, qreal fontSize, Qt::Alignment align, QWidget* parent)
    : RunsText(Pm::display(fontSize, {.height = 1.35, .weight = 700}), align, parent), target_(target), heard_(heard) {
    setObjectName(QStringLiteral("liveWords"));
    setRuns(runs(target_, heard_));
}

// Each change recomputes all the runs; setRuns skips the relayout when they come out the same.
void LiveWords::setHeard(const QString& heard) {
    heard_ = heard;
    setRuns(runs(target_, heard_));
}

void LiveWords::setTarget(const QString& target) {
    target_ = target;
    setRuns(runs(target_, heard_));
}
