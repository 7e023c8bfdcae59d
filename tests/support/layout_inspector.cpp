#include "tests/support/layout_inspector.h"

#include "app/ui/kit/effect.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/phone_frame.h"
#include "app/ui/kit/shadow.h"

#include <QAbstractScrollArea>
#include <QFontInfo>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace kit;

namespace layoutcheck {

QString Finding::line() const {
    QString s = kind + QStringLiteral(": ") + widget;
    if (!text.isEmpty()) s += QStringLiteral(" \"") + text.left(80) + (text.size() > 80 ? QStringLiteral("…") : QString()) + QLatin1Char('"');
    if (!detail.isEmpty()) s += QStringLiteral(" — ") + detail;
    return s;
}

namespace {

double luminance(QRgb c) {
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

QString rectText(const QRect& r) { return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// The widget's name, after up to two named ancestors: enough to find it in the code.
QString nameOf(const QWidget* w, const QWidget* root) {
    QStringList parts{w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName()};
    int named = 0;
    for (const QWidget* a = w->parentWidget(); a && a != root->parentWidget() && named < 2; a = a->parentWidget()) {
        if (a->objectName().isEmpty() || a->objectName().startsWith(QLatin1String("qt_"))) continue;
        parts.prepend(a->objectName());
        ++named;
    }
    return parts.join(QLatin1Char('/'));
}

bool isAncestor(const QWidget* a, const QWidget* w) {
    for (const QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (p == a) return true;
    return false;
}

// A text shown by one widget, with what is needed to judge it.
struct TextItem {
    QWidget* w = nullptr;
    QString text;
    QFont font;
    QColor colour;  // the colour the widget is told to draw its text in
    qreal pixelSize = 14;
    int weight = 400;
    QRect ink;      // painted glyphs, in root coordinates
    QRect visible;  // the part of the widget its ancestors let through, in root coordinates
    QImage mask;    // the widget painted alone on transparent, in its own coordinates
    bool covered = false;
};

class Inspector {
public:
    Inspector(QWidget* root, QImage picture) : root_(root), picture_(std::move(picture)) {}

    QList<Finding> run() {
        walk(root_, QRect(QPoint(0, 0), root_->size()));
        for (auto* f : frames_) checkFrame(f);
        for (auto& t : texts_) {
            checkFit(t);
            checkGlyphs(t);
            checkContrast(t);
        }
        checkOverlaps();
        return findings_;
    }

private:
    void add(const QWidget* w, const QString& kind, const QString& text, const QString& detail, const QColor& colour = {}) {
        findings_.push_back({kind, nameOf(w, root_), text, detail, colour});
    }

    QRect inRoot(const QWidget* w) const { return QRect(w->mapTo(root_, QPoint(0, 0)), w->size()); }

    void walk(QWidget* w, const QRect& clip) {
        const QRect box = w == root_ ? QRect(QPoint(0, 0), w->size()) : inRoot(w);
        const QRect visible = box & clip;
        shown_.push_back(w);
        if (auto* frame = qobject_cast<PhoneFrame*>(w); frame && frame->isWideLayout()) frames_.push_back(frame);
        if (w != root_) checkInside(w);
        collectText(w, visible);
        for (QObject* o : w->children()) {
            auto* c = qobject_cast<QWidget*>(o);
            if (!c || c->isWindow() || c->isHidden() || c->size().isEmpty()) continue;
            walk(c, visible);
        }
    }

    // A child partly past its parent is cut where the learner cannot see. One wholly outside
    // is parked there on purpose (the other pages of a carousel), and a scroll area's
    // contents run past its viewport by design.
    void checkInside(QWidget* w) {
        QWidget* p = w->parentWidget();
        if (!p || qobject_cast<PmShadow*>(w)) return;  // a shadow reaches past its card by design
        const QRect g = w->geometry();
        const QRect room = p->rect();
        if (!g.intersects(room) || room.contains(g.adjusted(1, 1, -1, -1))) return;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p) return;
        if (qobject_cast<QAbstractScrollArea*>(p)) return;
        add(w, QStringLiteral("outside"), textOf(w),
            QStringLiteral("at %1, past its parent %2 (%3×%4)").arg(rectText(g), nameOf(p, root_)).arg(room.width()).arg(room.height()));
    }

    // In the wide layout the page is a card: nothing of it (a sheet, a dim layer) may spill
    // onto the sand around it.
    void checkFrame(PhoneFrame* frame) {
        const QRect card = QRect(frame->mapTo(root_, frame->pageRect().topLeft()), frame->pageRect().size());
        for (QWidget* w : shown_) {
            if (w == root_ || w == frame || isAncestor(w, frame) || isAncestor(frame, w) || qobject_cast<PmShadow*>(w)) continue;
            const QRect box = inRoot(w);
            if (!box.intersects(card) || card.contains(box.adjusted(1, 1, -1, -1))) continue;
            // Only what lies over the card: the frame's own backdrop siblings sit beside it.
            if (!isAbove(w, frame)) continue;
            add(w, QStringLiteral("outside"), textOf(w), QStringLiteral("at %1, past the phone frame's card %2").arg(rectText(box), rectText(card)));
        }
    }

    // True when a is stacked above b: at their common ancestor, a's branch comes later.
    static bool isAbove(const QWidget* a, const QWidget* b) {
        for (const QWidget* x = a; x; x = x->parentWidget()) {
            const QWidget* p = x->parentWidget();
            if (!p) break;
            const QWidget* y = b;
            while (y && y->parentWidget() != p) y = y->parentWidget();
            if (!y) continue;
            if (y == x) return false;
            const auto& kids = p->children();
            return kids.indexOf(const_cast<QWidget*>(x)) > kids.indexOf(const_cast<QWidget*>(y));
        }
        return false;
    }

    static QString textOf(const QWidget* w) {
        if (auto* t = qobject_cast<const PmText*>(w)) return t->text();
        if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
        return w->accessibleName();
    }

    void collectText(QWidget* w, const QRect& visible) {
        TextItem t;
        t.w = w;
        t.visible = visible;
        if (auto* pm = qobject_cast<PmText*>(w)) {
            t.text = pm->text();
            t.font = pm->style().font();
            t.colour = pm->style().color;
            t.pixelSize = pm->style().size;
            t.weight = pm->style().weight;
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            t.text = Qt::mightBeRichText(l->text()) && l->textFormat() != Qt::PlainText ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
            t.font = l->font();
            t.colour = l->palette().color(l->foregroundRole());
            t.pixelSize = QFontInfo(l->font()).pixelSize();
            t.weight = l->font().weight();
        } else {
            return;
        }
        if (t.text.trimmed().isEmpty() || visible.isEmpty()) return;
        t.mask = QImage(w->size(), QImage::Format_ARGB32_Premultiplied);
        t.mask.fill(Qt::transparent);
        {
            QPainter p(&t.mask);
            w->render(&p, QPoint(), QRegion(), QWidget::RenderFlags());
        }
        int x0 = w->width(), y0 = w->height(), x1 = -1, y1 = -1;
        for (int y = 0; y < t.mask.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(t.mask.constScanLine(y));
            for (int x = 0; x < t.mask.width(); ++x) {
                if (qAlpha(row[x]) < 40) continue;
                x0 = qMin(x0, x), x1 = qMax(x1, x), y0 = qMin(y0, y), y1 = qMax(y1, y);
            }
        }
        if (x1 >= 0) t.ink = QRect(QPoint(x0, y0), QPoint(x1, y1)).translated(w->mapTo(root_, QPoint(0, 0)));
        texts_.push_back(std::move(t));
    }

    void checkFit(const TextItem& t) {
        auto* pm = qobject_cast<PmText*>(t.w);
        if (!pm) {
            if (auto* l = qobject_cast<QLabel*>(t.w)) {
                const int need = l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height();
                if (need > l->height() + 1) add(l, QStringLiteral("cut"), t.text, QStringLiteral("needs %1 px high, has %2").arg(need).arg(l->height()));
                else if (!l->wordWrap() && l->sizeHint().width() > l->width() + 1)
                    add(l, QStringLiteral("cut"), t.text, QStringLiteral("needs %1 px wide, has %2").arg(l->sizeHint().width()).arg(l->width()));
            }
            return;
        }
        const bool wraps = pm->hasHeightForWidth();
        const int need = wraps ? pm->heightForWidth(pm->width()) : pm->sizeHint().height();
        if (need > pm->height() + 1)
            add(pm, QStringLiteral("cut"), t.text, QStringLiteral("needs %1 px high at width %2, has %3").arg(need).arg(pm->width()).arg(pm->height()));
        const auto lines = pm->lines(pm->width());
        // A wrapping text is elided only by its line limit, which is the component's choice;
        // a one-line text elided has been given too little width.
        if (!wraps) {
            for (const auto& l : lines)
                if (l.text.endsWith(QChar(0x2026)) && !t.text.contains(l.text))
                    add(pm, QStringLiteral("cut"), t.text, QStringLiteral("elided to \"%1\" at width %2").arg(l.text).arg(pm->width()));
            return;
        }
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const QString& a = lines[i].text;
            const QString& b = lines[i + 1].text;
            if (a.isEmpty() || b.isEmpty() || b.endsWith(QChar(0x2026))) continue;
            if (a.back().isLetterOrNumber() && b.front().isLetterOrNumber() && !t.text.contains(a + QLatin1Char('\n')))
                add(pm, QStringLiteral("cut"), t.text, QStringLiteral("a word broken across lines: \"%1|%2\"").arg(a.right(12), b.left(12)));
        }
        const QStringList words = t.text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // A caption given a limit of two lines or more may take them (a title in a narrow card).
        if (lines.size() > 1 && words.size() <= 3 && !t.text.contains(QLatin1Char('\n')) && pm->property("pmMaxLines").toInt() < 2)
            add(pm, QStringLiteral("wrap"), t.text, QStringLiteral("a caption of %1 words on %2 lines at width %3").arg(words.size()).arg(lines.size()).arg(pm->width()));
    }

    // Whether one of the faces the text is set in can draw c; the fallback faces of the
    // machine do not count: the learner's machine may have none of them.
    bool drawable(const QFont& font, char32_t c) {
        QStringList families = font.families();
        if (families.isEmpty()) families = {font.family()};
        for (const QString& family : families) {
            const QString key = family + QLatin1Char('|') + QString::number(font.weight());
            auto it = raw_.find(key);
            if (it == raw_.end()) {
                QFont f = font;
                f.setFamilies({family});
                f.setFamily(family);
                QRawFont raw = QRawFont::fromFont(f);
                if (!raw.isValid() || raw.familyName().compare(family, Qt::CaseInsensitive) != 0) raw = QRawFont();
                it = raw_.insert(key, raw);
            }
            if (it->isValid() && it->supportsCharacter(uint(c))) return true;
        }
        return false;
    }

    void checkGlyphs(const TextItem& t) {
        QString missing;
        for (char32_t c : t.text.toUcs4()) {
            if (c < 0x20 || QChar::isSpace(c) || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF)) continue;
            const auto cat = QChar::category(c);
            if (cat == QChar::Other_Format || cat == QChar::Other_Control || cat == QChar::Mark_NonSpacing) continue;
            if (!drawable(t.font, c)) missing += QString::fromUcs4(&c, 1) + QStringLiteral(" U+") + QString::number(uint(c), 16).toUpper() + QLatin1Char(' ');
        }
        if (!missing.isEmpty())
            add(t.w, QStringLiteral("glyph"), t.text, QStringLiteral("no glyph in %1 for %2").arg(t.font.families().join(QStringLiteral(", ")), missing.trimmed()));
    }

    // Something opaque to taps stacked above the text, over its glyphs: a sheet's dim layer,
    // a card. What lets taps through (corner overlays, confetti) is decoration.
    bool coveredAt(const TextItem& t, const QWidget* except = nullptr) const {
        for (QWidget* s : shown_) {
            if (s == t.w || s == root_ || isAncestor(s, t.w) || isAncestor(t.w, s)) continue;
            // The other text itself does not hide this one; a panel it sits on does.
            if (except && (s == except || isAncestor(except, s))) continue;
            // A toast lets taps through, yet it paints over what lies under it for its moment.
            if (s->testAttribute(Qt::WA_TransparentForMouseEvents) && s->objectName() != QLatin1String("pmToast")) continue;
            if (!inRoot(s).intersects(t.ink) || !isAbove(s, t.w)) continue;
            // Only widgets directly above a branch of the text count, not their children twice.
            return true;
        }
        return false;
    }

    // A passing decoration paints over the text's glyphs: falling confetti, the old look of a
    // control fading out. The picture then measures the decoration as much as the text.
    bool decoratedAt(const TextItem& t) {
        const QPoint textAt = t.w->mapTo(root_, QPoint(0, 0));
        for (QWidget* s : shown_) {
            if (s == t.w || isAncestor(s, t.w) || isAncestor(t.w, s)) continue;
            if (!qobject_cast<Confetti*>(s) && s->objectName() != QLatin1String("pmLookFade")) continue;
            const QRect both = inRoot(s) & t.ink;
            if (both.isEmpty() || !isAbove(s, t.w)) continue;
            auto it = decorations_.find(s);
            if (it == decorations_.end()) {
                QImage look(s->size(), QImage::Format_ARGB32_Premultiplied);
                look.fill(Qt::transparent);
                QPainter p(&look);
                s->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
                p.end();
                it = decorations_.insert(s, look);
            }
            const QPoint at = s->mapTo(root_, QPoint(0, 0));
            for (int y = both.top(); y <= both.bottom(); ++y)
                for (int x = both.left(); x <= both.right(); ++x)
                    if (qAlpha(it->pixel(x - at.x(), y - at.y())) > 0 && qAlpha(t.mask.pixel(x - textAt.x(), y - textAt.y())) > 0) return true;
        }
        return false;
    }

    // Under a layer over (nearly) the whole window: a sheet's dim layer, a dialog's backdrop.
    bool dimmed(const TextItem& t) const {
        const qint64 whole = qint64(root_->width()) * root_->height();
        for (QWidget* s : shown_) {
            if (s == root_ || isAncestor(s, t.w) || s->testAttribute(Qt::WA_TransparentForMouseEvents)) continue;
            const QRect box = inRoot(s) & QRect(QPoint(0, 0), root_->size());
            if (qint64(box.width()) * box.height() * 100 >= whole * 85 && isAbove(s, t.w)) return true;
        }
        return false;
    }

    // A text still fading in (or out) is no measure of its look: on a busy machine a picture
    // can catch an entrance before its end.
    bool fading(const QWidget* w) const {
        for (; w && w != root_->parentWidget(); w = w->parentWidget()) {
            const QGraphicsEffect* e = w->graphicsEffect();
            if (const auto* pm = qobject_cast<const PmEffect*>(e); pm && pm->isEnabled() && pm->opacity() < 0.999) return true;
            if (const auto* o = qobject_cast<const QGraphicsOpacityEffect*>(e); o && o->isEnabled() && o->opacity() < 0.999) return true;
        }
        return false;
    }

    void checkContrast(const TextItem& t) {
        if (t.ink.isEmpty() || picture_.isNull()) return;
        // Emoji and signs alone are pictures, not text to read.
        if (std::none_of(t.text.cbegin(), t.text.cend(), [](QChar c) { return c.isLetterOrNumber(); })) return;
        const QRect area = t.ink & t.visible & picture_.rect();
        if (area.width() < 2 || area.height() < 2 || coveredAt(t) || fading(t.w) || decoratedAt(t)) return;
        const QPoint origin = t.w->mapTo(root_, QPoint(0, 0));
        // The text's own glyphs are those painted in the colour it is told to be (the
        // commonest opaque colour when it is not known): an emoji among the words paints other
        // colours, which are no measure of the text.
        const auto near = [](QRgb a, QRgb b) { return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) <= 36; };
        QRgb inkKey = t.colour.isValid() ? t.colour.rgb() : 0;
        // A colour told translucent (white at 70 %) paints its glyphs' cores that translucent.
        const int core = t.colour.isValid() ? qMax(40, t.colour.alpha() * 9 / 10) : 230;
        bool told = false;
        QHash<QRgb, int> inks;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb m = qUnpremultiply(t.mask.pixel(x - origin.x(), y - origin.y()));
                if (qAlpha(m) < core) continue;
                ++inks[m & 0xFFF8F8F8];
                told |= t.colour.isValid() && near(m, inkKey);
            }
        if (!told) {
            int most = -1;
            for (auto it = inks.cbegin(); it != inks.cend(); ++it)
                if (it.value() > most) most = it.value(), inkKey = it.key();
        }
        const auto isInk = [&](QRgb m) { return told ? near(m, inkKey) : (m & 0xFFF8F8F8) == inkKey; };
        QHash<QRgb, int> counts;
        qint64 r = 0, g = 0, b = 0;
        int cores = 0, bgCount = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb m = qUnpremultiply(t.mask.pixel(x - origin.x(), y - origin.y()));
                const QRgb px = picture_.pixel(x, y);
                if (qAlpha(m) == 0) {
                    const QRgb q = qRgb(qRed(px) & 0xF8, qGreen(px) & 0xF8, qBlue(px) & 0xF8);
                    ++counts[q];
                    ++bgCount;
                } else if (qAlpha(m) >= core && isInk(m)) {
                    r += qRed(px), g += qGreen(px), b += qBlue(px);
                    ++cores;
                }
            }
        }
        if (bgCount < 8 || cores < 4) return;
        QRgb bgKey = 0;
        int best = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > best) best = it.value(), bgKey = it.key();
        // The mode's bucket stands for the background; its centre is close enough.
        const QRgb bg = qRgb(qMin(255, qRed(bgKey) + 4), qMin(255, qGreen(bgKey) + 4), qMin(255, qBlue(bgKey) + 4));
        const QRgb fg = qRgb(int(r / cores), int(g / cores), int(b / cores));
        const bool large = t.pixelSize >= 24 || (t.pixelSize >= 18.66 && t.weight >= 700);
        const double need = large ? 3.0 : 4.5;
        const double ratio = contrast(fg, bg);
        if (ratio + 0.05 < need) {
            add(t.w, QStringLiteral("contrast"), t.text,
                QStringLiteral("%1:1 (text %2, told %3, on %4, %5 text needs %6:1)")
                    .arg(ratio, 0, 'f', 2)
                    .arg(QColor(fg).name(), t.colour.name(), QColor(bg).name(), large ? QStringLiteral("large") : QStringLiteral("body"))
                    .arg(need, 0, 'f', 1),
                t.colour);
            findings_.back().ratio = ratio;
        }
    }

    void checkOverlaps() {
        for (int i = 0; i < texts_.size(); ++i) {
            const TextItem& a = texts_[i];
            if (a.ink.isEmpty()) continue;
            for (int j = i + 1; j < texts_.size(); ++j) {
                const TextItem& b = texts_[j];
                if (b.ink.isEmpty() || isAncestor(a.w, b.w) || isAncestor(b.w, a.w)) continue;
                const QRect both = (a.ink & a.visible) & (b.ink & b.visible);
                if (both.width() < 2 || both.height() < 2) continue;
                // A text hidden by a layer the other does not belong to is not seen at all.
                const TextItem& lower = isAbove(a.w, b.w) ? b : a;
                const TextItem& upper = &lower == &a ? b : a;
                if (dimmed(lower) || coveredAt(lower, upper.w)) continue;
                add(upper.w, QStringLiteral("overlap"), upper.text,
                    QStringLiteral("drawn over \"%1\" (%2) at %3").arg(lower.text.left(40), nameOf(lower.w, root_), rectText(both)));
            }
        }
    }

    QWidget* root_;
    QImage picture_;
    QList<QWidget*> shown_;
    QList<PhoneFrame*> frames_;
    QList<TextItem> texts_;
    QList<Finding> findings_;
    QHash<QString, QRawFont> raw_;
    QHash<const QWidget*, QImage> decorations_;
};

}  // namespace

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QList<Finding> inspect(QWidget* root, QImage picture) {
    if (!root) return {};
    if (picture.isNull()) picture = root->grab().toImage();
    picture = picture.convertToFormat(QImage::Format_RGB32);
    if (picture.size() != root->size()) picture = picture.scaled(root->size());
    return Inspector(root, std::move(picture)).run();
}

}  // namespace layoutcheck
