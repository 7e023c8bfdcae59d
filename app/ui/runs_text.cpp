/*
 * Lays out and paints RunsText's coloured runs with one QTextLayout over the joined text, each run
 * a format range, with lines stacked at the style's fixed line height. fitted cuts the runs to the
 * line limit with a trailing ellipsis. heightForWidth, paintEvent and shownRuns all pass through
 * fitted and then layOut at the same width, so the measured height matches what is painted. Wavy
 * underlines are drawn line by line after the layout has drawn the glyphs.
 */
#include "app/ui/runs_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

// Owns the layout, whose lines are still needed after drawing to place the underlines, and the
// total height, one lineHeight per line.
struct Laid {
    std::unique_ptr<QTextLayout> layout;
    qreal height = 0;
};

// Lays the runs out in width with the style's line height.
Laid layOut(const QString& text, const QVector<RunsText::Run>& runs, const Pm::TextStyle& style, Qt::Alignment align, qreal width) {
    Laid out;
    out.layout = std::make_unique<QTextLayout>(text, style.font());
    QTextOption option;
    option.setAlignment(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WordWrap);
    out.layout->setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    // Runs sit end to end in the joined text, so each range starts where the previous one ended; a
    // run with empty text gives a range of length zero.
    int at = 0;
    for (const auto& r : runs) {
        QTextLayout::FormatRange f;
        f.start = at;
        f.length = int(r.text.size());
        f.format.setForeground(r.color);
        // A weight of 0 keeps the style font's own weight.
        if (r.weight > 0) f.format.setFontWeight(r.weight);
        formats.push_back(f);
        at += int(r.text.size());
    }
    out.layout->setFormats(formats);
    const qreal lineHeight = style.lineHeight();
    out.layout->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = out.layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // Centre the glyphs in the line box, as a proportional line height does.
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        // Each line advances by exactly lineHeight: with a lineHeight of 24 and a natural line of
        // 18, line one sits at 3, line two at 27, and two lines give a height of 48.
        y += lineHeight;
    }
    out.layout->endLayout();
    out.height = y;
    return out;
}

// The runs cut so that they fill at most maxLines lines in width, the last ending in "…".
QVector<RunsText::Run> fitted(const QVector<RunsText::Run>& runs, const Pm::TextStyle& style, Qt::Alignment align, qreal width, int maxLines) {
    auto textOf = [](const QVector<RunsText::Run>& rs) {
        QString s;
        for (const auto& r : rs) s += r.text;
        return s;
    };
    // With no limit, or nothing to cut, the runs come back unchanged.
    if (maxLines <= 0 || runs.isEmpty()) return runs;
    const Laid whole = layOut(textOf(runs), runs, style, align, width);
    if (whole.layout->lineCount() <= maxLines) return runs;
    // Keep what the allowed lines hold, then drop characters until the ellipsis fits too.
    const QTextLine last = whole.layout->lineAt(maxLines - 1);
    // keep counts characters of the joined text, up to the end of the last allowed line.
    int keep = last.textStart() + last.textLength();
    const QChar ellipsis(0x2026);
    // Each try drops one more character and lays out the cut text again with the ellipsis, so
    // every try costs a full layout.
    for (; keep > 0; --keep) {
        QVector<RunsText::Run> cut;
        int left = keep;
        for (const auto& r : runs) {
            if (left <= 0) break;
            RunsText::Run part = r;
            // left() stops at the run's length, so fully kept runs come whole and the run that
            // straddles keep is cut: runs "ab" and "cde" with keep 3 give "ab" and "c".
            part.text = r.text.left(left);
            left -= int(part.text.size());
            cut.push_back(part);
        }
        while (!cut.isEmpty() && cut.back().text.trimmed().isEmpty()) cut.pop_back();
        if (cut.isEmpty()) break;
        cut.back().text = cut.back().text.trimmed() + ellipsis;
        if (layOut(textOf(cut), cut, style, align, width).layout->lineCount() <= maxLines) return cut;
    }
    // When not even one character fits beside the ellipsis, a lone ellipsis in the first run's
    // colour remains.
    RunsText::Run only = runs.front();
    only.text = QString(ellipsis);
    return {only};
}

}  // namespace

QVector<RunsText::Run> RunsText::shownRuns(qreal width) const { return fitted(runs_, style_, align_, width, maxLines_); }

void RunsText::setMaxLines(int lines) {
    if (lines == maxLines_) return;
    maxLines_ = lines;
    updateGeometry();
    update();
}

// Height for width is turned on so that layouts ask heightForWidth for the wrapped height.
RunsText::RunsText(Pm::TextStyle style, Qt::Alignment align, QWidget* parent) : QWidget(parent), style_(std::move(style)), align_(align) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void RunsText::setRuns(QVector<Run> runs) {
    // Run compares all four fields, so runs equal to the current ones cause no relayout or
    // repaint.
    if (runs == runs_) return;
    runs_ = std::move(runs);
    setAccessibleName(plainText());
    updateGeometry();
    update();
}

QString RunsText::plainText() const {
    QString s;
    for (const auto& r : runs_) s += r.text;
    return s;
}

QSize RunsText::sizeHint() const {
    const QFontMetricsF fm(style_.font());
    // The natural width puts the whole text on one line in the style's font, plus 2, and is capped
    // at 360: a 500-pixel text hints 360 wide, with its height wrapped at 360.
    const qreal natural = std::ceil(fm.horizontalAdvance(plainText())) + 2;
    const int w = int(std::min<qreal>(natural, 360));
    return {w, heightForWidth(w)};
}

int RunsText::heightForWidth(int width) const {
    if (runs_.isEmpty()) return 0;
    if (maxLines_ > 0) {
        // With a limit, the height is the cut runs' height, the same text that paintEvent draws.
        const QVector<Run> shown = fitted(runs_, style_, align_, width, maxLines_);
        QString t;
        for (const auto& r : shown) t += r.text;
        return int(std::ceil(layOut(t, shown, style_, align_, width).height));
    }
    return int(std::ceil(layOut(plainText(), runs_, style_, align_, width).height));
}

void RunsText::paintEvent(QPaintEvent*) {
    if (runs_.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Fitting and layout are redone at the current width on every paint; nothing is cached.
    const QVector<Run> shown = fitted(runs_, style_, align_, width(), maxLines_);
    QString all;
    for (const auto& r : shown) all += r.text;
    const Laid laid = layOut(all, shown, style_, align_, width());
    laid.layout->draw(&p, QPointF(0, 0));
    // Wavy underlines under the runs that ask for one.
    int at = 0;
    for (const auto& r : shown) {
        const int start = at, end = at + int(r.text.size());
        at = end;
        // Blank runs, such as joining spaces, get no wave.
        if (!r.wavy || r.text.trimmed().isEmpty()) continue;
        for (int i = 0; i < laid.layout->lineCount(); ++i) {
            const QTextLine line = laid.layout->lineAt(i);
            // a to b is the part of this run on this line, so a run that wraps gets one wave on
            // each line.
            const int a = std::max(start, line.textStart()), b = std::min(end, line.textStart() + line.textLength());
            if (a >= b) continue;
            const qreal x0 = line.cursorToX(a) + line.position().x(), x1 = line.cursorToX(b) + line.position().x();
            const qreal y = line.position().y() + line.ascent() + 3;
            QPainterPath wave;
            wave.moveTo(x0, y);
            // Counted in whole steps: a sum of floating steps can drift and turn the wave the wrong way.
            for (int k = 0; x0 + 4 * k < x1; ++k) {
                const qreal x = x0 + 4 * k;
                // Each step is 4 wide, with its control point 1.5 above or below by turns; the
                // last segment ends at x1 even when it is shorter.
                wave.quadTo(x + 1, y + (k % 2 ? 1.5 : -1.5), std::min(x + 4, x1), y);
            }
            p.setPen(QPen(r.color, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(wave);
        }
    }
}
