/*
 * Shows the text upper-cased, both when made and when set again, on one line.
 */
#include "app/ui/kit/label.h"

PmLabel::PmLabel(const QString& text, std::optional<QColor> colour, QWidget* parent) : PmText(text.toUpper(), Pm::label(colour), parent) { setMaxLines(1); }

void PmLabel::setLabel(const QString& text) { setText(text.toUpper()); }
