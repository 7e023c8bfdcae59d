#include "app/ui/kit/text.h"

#include "app/ui/kit/glyphs.h"

#include <QCache>
#include <QEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

PmText::PmText(const QString& text, const Pm::TextStyle& style, QWidget* parent) : QWidget(parent), text_(text), style_(style) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy sp = sizePolicy();
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAccessibleName(text);
}

PmText* pmText(const QString& text, const Pm::TextStyle& style, const QString& name, Qt::Alignment alignment, QWidget* parent) {
    auto* t = new PmText(text, style, parent);
    if (!name.isEmpty()) t->setObjectName(name);
    t->setAlignment(alignment);
    return t;
}

void PmText::invalidate() {
    cachedWidth_ = -1;
    naturalWidth_ = -1;
    updateGeometry();
    update();
}

void PmText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    invalidate();
}

void PmText::setStyle(const Pm::TextStyle& style) {
    style_ = style;
    invalidate();
}

void PmText::setColor(const QColor& color) {
    style_.color = color;
    update();
}

void PmText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void PmText::setMaxLines(int lines) {
    maxLines_ = qMax(0, lines);
    // Seen by the layout checks: a text given a line limit takes those lines on purpose.
    setProperty("pmMaxLines", maxLines_);
    invalidate();
}

void PmText::setWrap(bool wrap) {
    wrap_ = wrap;
    QSizePolicy sp = sizePolicy();
    sp.setHeightForWidth(wrap);
    setSizePolicy(sp);
    invalidate();
}

void PmText::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) invalidate();
    if (e->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(e);
}

namespace {
// One line shaped once for its face: the line's glyph runs, placed with their baseline at
// ascent. Texts under something that moves (leaves over the hero) repaint many times a
// second, and drawText would shape the line again each time.
struct ShapedLine {
    QList<QGlyphRun> runs;
    qreal ascent = 0;
};

// Looked up at every paint: compared field by field, not through a text made of them.
struct LineKey {
    QString text, family;
    qreal size, letterSpacing;
    int weight;
    bool operator==(const LineKey&) const = default;
};

size_t qHash(const LineKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.family, k.size, k.letterSpacing, k.weight); }

const ShapedLine& shapedLine(const QString& text, const QFont& font, const Pm::TextStyle& s) {
    static QCache<LineKey, ShapedLine> cache(4000);
    const LineKey key{text, s.family, s.size, s.letterSpacing, s.weight};
    if (const ShapedLine* hit = cache.object(key)) return *hit;
    auto* shaped = new ShapedLine;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    if (line.isValid()) {
        shaped->runs = line.glyphRuns();
        shaped->ascent = line.ascent();
    }
    cache.insert(key, shaped);
    return *shaped;
}

// Colour emoji and pictographs (outside the text faces, from the emoji face).
bool hasEmoji(const QString& text) {
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (c.isSurrogate() || (u >= 0x2190 && u <= 0x2BFF) || u == 0xFE0F) return true;
    }
    return false;
}

// French typography: the space before "?", "!", ":", ";" and "»" and the one after "«"
// never break, whether the server sent a plain space or a non-breaking one, so no line
// starts with those signs or ends with an opening guillemet.
QString typeset(const QString& text) {
    auto isSpace = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x00A0) || c == QChar(0x202F); };
    auto closes = [](QChar c) { return c == QLatin1Char('?') || c == QLatin1Char('!') || c == QLatin1Char(':') || c == QLatin1Char(';') || c == QChar(0x00BB); };
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (!isSpace(out[i])) continue;
        const bool beforeSign = i + 1 < out.size() && closes(out[i + 1]);
        const bool afterGuillemet = i > 0 && out[i - 1] == QChar(0x00AB);
        if (beforeSign || afterGuillemet) out[i] = QChar(0x00A0);
    }
    return out;
}

// Shaped lines by what decides them (text, face, wrapping, limit, width), shared by every
// text: a layout pass asks at several widths, and lists repeat the same short texts.
// Bounded by the characters held.
QCache<QString, QVector<PmText::Line>>& shapedLines() {
    static QCache<QString, QVector<PmText::Line>> cache(qsizetype{400} * 1000);
    return cache;
}
}  // namespace

QVector<PmText::Line> PmText::lines(qreal width) const {
    if (width == cachedWidth_) return cachedLines_;
    const QString key = style_.family + QLatin1Char('|') + QString::number(style_.size) + QLatin1Char('|') + QString::number(style_.weight) + QLatin1Char('|') +
                        QString::number(style_.letterSpacing) + QLatin1Char('|') + QString::number(int(wrap_) * 1000 + maxLines_) + QLatin1Char('|') +
                        QString::number(width) + QLatin1Char('|') + text_;
    if (const auto* hit = shapedLines().object(key)) {
        cachedWidth_ = width;
        cachedLines_ = *hit;
        return cachedLines_;
    }
    QVector<Line> out;
    const QFont font = style_.font();
    const QFontMetricsF fm(font);
    const QStringList paragraphs = typeset(text_).split(QLatin1Char('\n'));
    bool cut = false;
    for (int p = 0; p < paragraphs.size() && !cut; ++p) {
        const QString& para = paragraphs[p];
        if (!wrap_) {
            out.push_back({para, fm.horizontalAdvance(para)});
        } else {
            QTextLayout layout(para, font);
            QTextOption opt;
            opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(opt);
            layout.beginLayout();
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(qMax<qreal>(1, width));
                out.push_back({para.mid(line.textStart(), line.textLength()), line.naturalTextWidth()});
                if (maxLines_ > 0 && out.size() == maxLines_) {
                    // Whatever follows is folded into this last line and elided.
                    const int rest = line.textStart();
                    const bool more = rest + line.textLength() < para.size() || p + 1 < paragraphs.size();
                    if (more) {
                        QString tail = para.mid(rest);
                        for (int q = p + 1; q < paragraphs.size(); ++q) tail += QLatin1Char(' ') + paragraphs[q];
                        QString elided = fm.elidedText(tail.simplified(), Qt::ElideRight, width);
                        // When the rest fits in the width, the cut must still show: end it with "…".
                        if (!elided.endsWith(QChar(0x2026))) {
                            while (!elided.isEmpty() && fm.horizontalAdvance(elided + QChar(0x2026)) > width) elided.chop(1);
                            elided = elided.trimmed() + QChar(0x2026);
                        }
                        out.back() = {elided, fm.horizontalAdvance(elided)};
                        cut = true;
                    }
                    break;
                }
            }
            layout.endLayout();
            if (maxLines_ > 0 && out.size() >= maxLines_) cut = true;
        }
        if (!wrap_ && maxLines_ > 0 && out.size() >= maxLines_) break;
    }
    if (!wrap_) {
        for (auto& l : out) {
            if (l.width > width) {
                l.text = fm.elidedText(l.text, Qt::ElideRight, width);
                l.width = fm.horizontalAdvance(l.text);
            }
        }
    }
    if (text_.isEmpty()) out.clear();
    cachedWidth_ = width;
    cachedLines_ = out;
    shapedLines().insert(key, new QVector<Line>(out), int(qMin<qsizetype>(text_.size() + 16, 100000)));
    return out;
}

qreal PmText::naturalWidth() const {
    if (naturalWidth_ < 0) {
        const QFontMetricsF fm(style_.font());
        qreal w = 0;
        for (const QString& para : text_.split(QLatin1Char('\n'))) w = qMax(w, fm.horizontalAdvance(para));
        naturalWidth_ = std::ceil(w) + 1;
    }
    return naturalWidth_;
}

QSize PmText::sizeHint() const {
    const qreal w = naturalWidth();
    const int lineCount = text_.isEmpty() ? 0 : int(lines(w).size());
    return QSize(int(w), int(std::ceil(lineCount * style_.lineHeight())));
}

QSize PmText::minimumSizeHint() const {
    if (wrap_) return QSize(0, text_.isEmpty() ? 0 : int(std::ceil(style_.lineHeight())));
    return QSize(0, sizeHint().height());
}

int PmText::heightForWidth(int width) const {
    if (text_.isEmpty()) return 0;
    return int(std::ceil(lines(width).size() * style_.lineHeight()));
}

void PmText::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The glyphs come from a shared cache, drawn bare: the lines under and through them are
    // drawn here, each the width of its line of text.
    Pm::TextStyle bare = style_;
    bare.underline = bare.strikeOut = false;
    const QFont font = bare.font();
    p.setFont(font);
    // A style without a colour takes the surrounding default (a frosted panel sets it).
    const QColor ink = style_.color.isValid() ? style_.color : palette().color(QPalette::WindowText);
    p.setPen(ink);
    const QFontMetricsF fm(font);
    const qreal lh = style_.lineHeight();
    const auto ls = lines(width());
    const qreal total = ls.size() * lh;
    qreal y = 0;
    if (alignment_ & Qt::AlignVCenter) y = (height() - total) / 2;
    else if (alignment_ & Qt::AlignBottom) y = height() - total;
    // The glyphs sit in the middle of each line box, the extra height split above and below.
    const qreal glyphs = fm.ascent() + fm.descent();
    for (const auto& line : ls) {
        qreal x = 0;
        if (alignment_ & Qt::AlignHCenter) x = (width() - line.width) / 2;
        else if (alignment_ & Qt::AlignRight) x = width() - line.width;
        const qreal baseline = y + (lh - glyphs) / 2 + fm.ascent();
        if (hasEmoji(line.text)) {
            // A colour emoji is decoded again at every drawText: the line comes from the glyph cache.
            const QPixmap pix = PmGlyphs::pixmap(line.text, bare.withColor(ink), p.device()->devicePixelRatioF());
            const qreal m = PmGlyphs::margin(bare);
            p.drawPixmap(QPointF(x - m, baseline - fm.ascent() - m), pix);
        } else {
            const ShapedLine& shaped = shapedLine(line.text, font, bare);
            for (const QGlyphRun& run : shaped.runs) p.drawGlyphRun(QPointF(x, baseline - shaped.ascent), run);
        }
        if (style_.underline || style_.strikeOut) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            if (style_.underline) p.fillRect(QRectF(x, baseline + fm.underlinePos(), line.width, qMax<qreal>(1, fm.lineWidth())), ink);
            if (style_.strikeOut) {
                p.setPen(QPen(Pm::alpha(ink, 0.5), 1.6));
                p.drawLine(QPointF(x, y + lh / 2 + 1), QPointF(x + line.width, y + lh / 2 + 1));
            }
            p.restore();
        }
        y += lh;
    }
}
