#pragma once
// A tappable box drawn as a one-line field at rest (white, a thin beige outline, corner
// 15): it shows a choice made elsewhere, a time or a day, and its owner lays out what it
// holds.

#include "app/ui/kit/pressable.h"

class PmFieldBox : public kit::Pressable {
    Q_OBJECT
public:
    explicit PmFieldBox(QWidget* parent = nullptr) : kit::Pressable(parent) {}

protected:
    void paintEvent(QPaintEvent*) override;
};
