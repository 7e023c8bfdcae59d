/*
 * Builds the verdict card and the coloured target sentence for a Check. MatchNote picks a band
 * from the score and fills a NoteCard, placed through a Pop, with a title row holding the emoji,
 * the title and a MatchChip, then the band's line and what was heard. Words turns the Check's word
 * marks into RunsText runs. When the Check has no marks, it splits the text itself and gives every
 * word the overall verdict.
 */
#include "app/ui/speech/match_note.h"

#include "app/ui/kit/effects.h"
#include "app/ui/kit/text.h"
#include "app/ui/theme.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

using namespace kit;

// ---- verdict card ----

MatchNote::Band MatchNote::bandFor(int score) {
    // Three bands by score: 80 and above, 55 to 79, and below 55; a score of 54 gets the third.
    if (score >= 80) return {QStringLiteral("🎉"), QStringLiteral("Très bien !"), QStringLiteral("Every word came through clearly."), Pm::mint};
    if (score >= 55)
        return {QStringLiteral("👍"), QStringLiteral("Almost there"), QStringLiteral("The red words were not heard clearly. Listen once more and try again."), Pm::butter};
    return {QStringLiteral("🌱"), QStringLiteral("Let's try again"), QStringLiteral("Listen to it slowly, then say it once more. There is no rush."), Pm::lilac};
}

QString MatchNote::heardLine(const QString& heard) {
    // An empty transcript reads "We heard: nothing clear"; otherwise the words are set between
    // French quotation marks.
    return QStringLiteral("We heard: ") + (heard.isEmpty() ? QStringLiteral("nothing clear") : QStringLiteral("« ") + heard + QStringLiteral(" »"));
}

namespace {
// The white "Match n%" chip at the end of the title row.
class MatchChip : public QWidget {
public:
    MatchChip(const QString& text, QWidget* parent) : QWidget(parent), text_(text), style_(Pm::text(12, {.weight = 800})) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(style_.font());
        // The text's width plus 10 on each side and the line height plus 4 above and below.
        return {int(std::ceil(fm.horizontalAdvance(text_))) + 20, int(std::ceil(style_.lineHeight())) + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::white);
        // A radius of half the height gives a pill at any width.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setPen(Pm::ink);
        p.setFont(style_.font());
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    Pm::TextStyle style_;
};

// The card itself, in its band's colour, 12 below its top.
class NoteCard : public QWidget {
public:
    NoteCard(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        // The top 12 pixels stay unpainted and form a clear strip above the card.
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 12, 0, 0), 22, 22);
    }

private:
    QColor colour_;
};
}  // namespace

MatchNote::MatchNote(const Check& check, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("matchNote"));
    const Band band = bandFor(check.score);
    auto* card = new NoteCard(band.card, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* pop = new Pop(card, 0, this);
    pop->setObjectName(QStringLiteral("matchNote.pop"));
    outer->addWidget(pop);
    auto* column = new QVBoxLayout(card);
    // The top margin is the card's 12-pixel clear strip plus 14 of padding, so the text sits as
    // far inside the painted card as the bottom margin.
    column->setContentsMargins(16, 12 + 14, 16, 14);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* title = new PmText(band.emoji + QStringLiteral("  ") + band.title, Pm::text(15, {.weight = 800}), card);
    title->setObjectName(QStringLiteral("matchTitle"));
    row->addWidget(title, 1);
    auto* chip = new MatchChip(QStringLiteral("Match ") + QString::number(check.score) + QStringLiteral("%"), card);
    chip->setObjectName(QStringLiteral("matchChip"));
    // Screen readers get the same text the chip paints.
    chip->setAccessibleName(QStringLiteral("Match ") + QString::number(check.score) + QStringLiteral("%"));
    row->addWidget(chip, 0, Qt::AlignVCenter);
    column->addLayout(row);
    auto* line = new PmText(band.line, Pm::text(12.5, {.weight = 600}), card);
    line->setObjectName(QStringLiteral("matchLine"));
    column->addWidget(line);
    auto* heard = new PmText(heardLine(check.heard), Pm::text(12.5, {.color = Pm::muted}), card);
    heard->setObjectName(QStringLiteral("matchHeard"));
    column->addWidget(heard);
}

// ---- target coloured by a verdict ----

QVector<RunsText::Run> Words::runs(const QString& text, const Check& check) {
    QVector<Check::Word> items = check.words;
    if (items.isEmpty()) {
        // Without marks per word, every word takes the overall verdict: all green at 80 or above,
        // all red below.
        const bool ok = check.score >= 80;
        // Splits on runs of whitespace and skips empty pieces, so the text's own spacing is not
        // kept.
        for (const QString& w : text.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) items.push_back({ok, w});
    }
    QVector<Run> out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Words are joined by single spaces in ink with no underline, so the wave never bridges
        // two words.
        if (i > 0) out.push_back({QStringLiteral(" "), Pm::ink, false});
        // A word not heard is red and gets a wavy underline.
        out.push_back({items[i].text, items[i].ok ? Pm::green : Pm::red, !items[i].ok});
    }
    return out;
}

Words::Words(const QString& text, const Check& check, QWidget* parent) : RunsText(Pm::display(26, {.height = 1.3, .weight = 700}), Qt::AlignHCenter, parent) {
    setObjectName(QStringLiteral("checkWords"));
    setRuns(runs(text, check));
}
