#pragma once
// Looks at a shown widget tree as a learner would and lists what is laid out wrong:
//   cut      a text that needs more room than its box gives (or elided, broken mid-word)
//   wrap     a short caption broken over lines
//   overlap  two visible texts drawn over each other
//   outside  a child partly past its parent, its window or the phone frame it is shown in
//   contrast text too faint against what is painted under it (3:1 large, 4.5:1 body)
//   glyph    a character that none of the app's fonts can draw
// The pictures suites run it on every picture; screen tests may call it on any shown widget.

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

class QWidget;

namespace layoutcheck {

struct Finding {
    QString kind;      // one of the words above
    QString widget;    // the widget's object name, with its named ancestors: "review.summary/PmText"
    QString text;      // the text concerned, or empty
    QString detail;    // what was measured
    QColor colour;     // for contrast: the colour the text is told to be drawn in
    double ratio = 0;  // for contrast: the ratio measured
    QString line() const;
};

// Inspects root's visible tree; picture is root->grab() (taken here when null).
QList<Finding> inspect(QWidget* root, QImage picture = {});

// WCAG's contrast ratio of two opaque colours, 1 to 21.
double contrast(QRgb a, QRgb b);

}  // namespace layoutcheck
