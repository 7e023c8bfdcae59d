#pragma once
// A change of look that fades instead of switching at once: call pmFadeLook on a widget
// just before it changes how it paints (selected, current, dimmed). The look it has now
// is kept as a picture over the widget and fades out on the kit's clock over ms, so the
// new look shows through. A second change during a fade starts from what is on screen.
// Nothing is kept once the fade ends, and a hidden or unsized widget switches at once.

class QPixmap;
class QWidget;

void pmFadeLook(QWidget* w, int ms);

// What w paints now, its children included, on a transparent picture.
QPixmap pmLookOf(QWidget* w);
// Fades from a look of w taken earlier (pmLookOf) to what it paints now; switches at once
// when w changed size, and does nothing when the look is the same.
void pmFadeLookFrom(QWidget* w, const QPixmap& before, int ms);

// Marks a control of a screen that shows a new state by rebuilding (PmPlace::keep): the
// control of the same name in the new tree fades from the old one's look over ms.
void pmFadeAcrossRebuild(QWidget* w, int ms);
int pmFadeAcrossRebuildMs(const QWidget* w);

// True while w shows a fade of its look (for tests).
bool pmLookFading(const QWidget* w);
