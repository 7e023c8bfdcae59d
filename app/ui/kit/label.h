/*
 * Declares a one-line text that shows what it is given upper-cased, in the label style.
 */
#pragma once
// The small upper-case section label.

#include "app/ui/kit/text.h"

#include <optional>

class PmLabel : public PmText {
    Q_OBJECT
public:
    explicit PmLabel(const QString& text, std::optional<QColor> colour = {}, QWidget* parent = nullptr);
    void setLabel(const QString& text);
};
