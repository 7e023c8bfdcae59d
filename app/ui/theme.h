#pragma once
// The visual vocabulary: palette, gradients, the two typefaces, the three text-style
// makers, the application theme, the toast and the wide-window test.

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QRectF>
#include <QString>

#include <optional>

class QApplication;

namespace Pm {

// Palette (0xAARRGGBB).
inline const QColor ink = QColor::fromRgba(0xFF1B1437);
inline const QColor muted = QColor::fromRgba(0xFF6B6485);
inline const QColor purple = QColor::fromRgba(0xFF6C3BFF);
inline const QColor violet = QColor::fromRgba(0xFF8F5BFF);
inline const QColor lilac = QColor::fromRgba(0xFFF1EBFF);
inline const QColor coral = QColor::fromRgba(0xFFFF6B4A);
inline const QColor orange = QColor::fromRgba(0xFFFF9A3D);
inline const QColor amber = QColor::fromRgba(0xFFFFC247);
inline const QColor green = QColor::fromRgba(0xFF12B886);
inline const QColor deepGreen = QColor::fromRgba(0xFF0B7A58);
inline const QColor mint = QColor::fromRgba(0xFFE3F7EF);
inline const QColor peach = QColor::fromRgba(0xFFFFE1D9);
inline const QColor butter = QColor::fromRgba(0xFFFFF3D6);
inline const QColor brown = QColor::fromRgba(0xFFA85A00);
inline const QColor red = QColor::fromRgba(0xFFEF4444);
inline const QColor night = QColor::fromRgba(0xFF150F2E);
inline const QColor dusk = QColor::fromRgba(0xFF3A2A7A);
inline const QColor cream = QColor::fromRgba(0xFFFBF6EE);
inline const QColor sand = QColor::fromRgba(0xFFF1EADF);
inline const QColor line = QColor::fromRgba(0xFFECE4D8);
inline const QColor track = QColor::fromRgba(0xFFEEE7F9);
inline const QColor slate = QColor::fromRgba(0xFF7A748F);
inline const QColor white = QColor::fromRgba(0xFFFFFFFF);

// A palette colour at a share of full opacity; the colour's own alpha is replaced.
QColor alpha(const QColor& c, qreal opacity);

// Two-stop linear gradients over a box.
QLinearGradient warmGradient(const QRectF& box);       // coral → orange, top-left to bottom-right
QLinearGradient primaryGradient(const QRectF& box);    // purple → violet, top-left to bottom-right
QLinearGradient recordingGradient(const QRectF& box);  // red → coral, left to right
QLinearGradient progressGradient(const QRectF& box);   // purple → coral, left to right
QLinearGradient nightGradient(const QRectF& box);      // dusk → night, top to bottom

inline const QString bodyFamily = QStringLiteral("Plus Jakarta Sans");
inline const QString displayFamily = QStringLiteral("Fraunces");

struct TextStyle {
    QString family;
    qreal size = 14;
    QColor color;
    qreal height = 0;  // line height as a multiple of the size; 0 means the face's own
    int weight = 500;
    qreal letterSpacing = 0;
    // A line under the text at the face's underline place, in the text's colour; a line
    // through it, half transparent.
    bool underline = false;
    bool strikeOut = false;

    // The face, with its underline and strike-out set as the style says.
    QFont font() const;
    // The height of one line box in pixels.
    qreal lineHeight() const;
    TextStyle withColor(const QColor& c) const {
        TextStyle s = *this;
        s.color = c;
        return s;
    }
    TextStyle withWeight(int w) const {
        TextStyle s = *this;
        s.weight = w;
        return s;
    }
};

struct TextOptions {
    std::optional<QColor> color;
    std::optional<qreal> height;
    std::optional<int> weight;
};

TextStyle text(qreal size, const TextOptions& o = {});     // Plus Jakarta Sans, ink, 1.4, 500
TextStyle display(qreal size, const TextOptions& o = {});  // Fraunces, ink, 1.15, 800, -0.2
TextStyle label(std::optional<QColor> color = {});         // Plus Jakarta Sans 10.5, coral, 800, 1.3

// Loads the two typefaces from the resources and installs palette and default font.
void theme(QApplication& app);
// The same for the program's start: only the faces its splash shows are loaded, so that its
// first request to the server does not wait for the others; loadFaces() loads them all
// (once), before anything else is built.
void startTheme(QApplication& app);
void loadFaces();

}  // namespace Pm
