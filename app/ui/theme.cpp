#include "app/ui/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace Pm {

QColor alpha(const QColor& c, qreal opacity) {
    QColor out = c;
    out.setAlphaF(static_cast<float>(qBound(0.0, opacity, 1.0)));
    return out;
}

namespace {
QLinearGradient twoStop(QPointF from, QPointF to, const QColor& a, const QColor& b) {
    QLinearGradient g(from, to);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}
}  // namespace

QLinearGradient warmGradient(const QRectF& r) { return twoStop(r.topLeft(), r.bottomRight(), coral, orange); }
QLinearGradient primaryGradient(const QRectF& r) { return twoStop(r.topLeft(), r.bottomRight(), purple, violet); }
QLinearGradient recordingGradient(const QRectF& r) { return twoStop({r.left(), r.center().y()}, {r.right(), r.center().y()}, red, coral); }
QLinearGradient progressGradient(const QRectF& r) { return twoStop({r.left(), r.center().y()}, {r.right(), r.center().y()}, purple, coral); }
QLinearGradient nightGradient(const QRectF& r) { return twoStop({r.center().x(), r.top()}, {r.center().x(), r.bottom()}, dusk, night); }

namespace {
qreal logicalDpi() {
    static const qreal dpi = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
    }();
    return dpi;
}
}  // namespace

namespace {
struct FaceOf {
    QFont font;
    qreal height = 0;  // ascent + descent
};

// Fonts by style: every text, tile and leaf paint asks for one, and they are few. Bounded
// all the same: past the limit the cache starts again.
QHash<QString, FaceOf>& faces() {
    static QHash<QString, FaceOf> cache;
    return cache;
}

const FaceOf& faceOf(const TextStyle& s) {
    QHash<QString, FaceOf>& cache = faces();
    const QString key = s.family + QLatin1Char('|') + QString::number(s.size) + QLatin1Char('|') + QString::number(s.weight) + QLatin1Char('|') +
                        QString::number(s.letterSpacing);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    if (cache.size() >= 256) cache.clear();
    QFont f;
    // What the text face lacks comes from faces the package depends on, never from whatever
    // the machine happens to have: emoji in colour, then the marks (✓ ✕ ▸) and the scripts
    // of the languages' own names (हिंदी, ਪੰਜਾਬੀ).
    f.setFamilies({s.family, QStringLiteral("Noto Color Emoji"), QStringLiteral("DejaVu Sans"), QStringLiteral("Lohit Devanagari"), QStringLiteral("Lohit Gurmukhi")});
    // Sizes are logical pixels; a point size keeps fractional ones such as 10.5 and 13.5 exact.
    f.setPointSizeF(qMax(1.0, s.size) * 72.0 / logicalDpi());
    f.setWeight(QFont::Weight(qBound(100, s.weight, 900)));
    if (s.letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF fm(f);
    return *cache.insert(key, {f, fm.ascent() + fm.descent()});
}
}  // namespace

QFont TextStyle::font() const {
    QFont f = faceOf(*this).font;
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    return f;
}

qreal TextStyle::lineHeight() const {
    if (height > 0) return size * height;
    return faceOf(*this).height;
}

TextStyle text(qreal size, const TextOptions& o) { return {bodyFamily, size, o.color.value_or(ink), o.height.value_or(1.4), o.weight.value_or(500), 0}; }

TextStyle display(qreal size, const TextOptions& o) { return {displayFamily, size, o.color.value_or(ink), o.height.value_or(1.15), o.weight.value_or(800), -0.2}; }

TextStyle label(std::optional<QColor> color) { return {bodyFamily, 10.5, color.value_or(coral), 0, 800, 1.3}; }

namespace {
// The faces the start's splash shows (its word and the default font), and the rest.
const char* const kStartFaces[] = {":/fonts/PlusJakartaSans_500Medium.ttf", ":/fonts/Fraunces_800ExtraBold.ttf"};
const char* const kOtherFaces[] = {
    ":/fonts/PlusJakartaSans_400Regular.ttf", ":/fonts/PlusJakartaSans_600SemiBold.ttf",
    ":/fonts/PlusJakartaSans_700Bold.ttf",    ":/fonts/PlusJakartaSans_800ExtraBold.ttf",
    ":/fonts/Fraunces_400Regular.ttf",        ":/fonts/Fraunces_600SemiBold.ttf",
    ":/fonts/Fraunces_700Bold.ttf",           ":/fonts/Fraunces_900Black.ttf",
};

template <size_t N>
void addFaces(const char* const (&files)[N], bool& loaded) {
    if (loaded) return;
    loaded = true;
    for (const char* f : files) QFontDatabase::addApplicationFont(QString::fromLatin1(f));
    faces().clear();  // metrics taken before the faces were there
}

bool& startFacesLoaded() {
    static bool loaded = false;
    return loaded;
}

void installPalette(QApplication& app);
}  // namespace

void loadFaces() {
    addFaces(kStartFaces, startFacesLoaded());
    static bool others = false;
    addFaces(kOtherFaces, others);
}

void startTheme(QApplication& app) {
    addFaces(kStartFaces, startFacesLoaded());
    installPalette(app);
}

void theme(QApplication& app) {
    loadFaces();
    installPalette(app);
}

namespace {
void installPalette(QApplication& app) {
    // A light palette seeded from purple, cream as surface and page colour.
    QPalette p;
    p.setColor(QPalette::Window, cream);
    p.setColor(QPalette::Base, white);
    p.setColor(QPalette::AlternateBase, lilac);
    p.setColor(QPalette::WindowText, ink);
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::ButtonText, ink);
    p.setColor(QPalette::Button, lilac);
    p.setColor(QPalette::Highlight, purple);
    p.setColor(QPalette::HighlightedText, white);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::ToolTipBase, ink);
    p.setColor(QPalette::ToolTipText, white);
    p.setColor(QPalette::Link, purple);
    app.setPalette(p);
    app.setFont(text(14).font());
}
}  // namespace

}  // namespace Pm
