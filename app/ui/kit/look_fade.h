#pragma once
// A change of look that fades instead of switching at once: call pmFadeLook on a widget
// just before it changes how it paints (selected, current, dimmed). The look it has now
// is kept as a picture over the widget and fades out on the kit's clock over ms, so the
// new look shows through. A second change during a fade starts from what is on screen.
// Nothing is kept once the fade ends, and a hidden or unsized widget switches at once.

class QWidget;

void pmFadeLook(QWidget* w, int ms);

// True while w shows a fade of its look (for tests).
bool pmLookFading(const QWidget* w);
