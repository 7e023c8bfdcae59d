#pragma once
// A pill with a short caption: lilac with purple text, purple with white text when
// selected, translucent white with a light border on dark backgrounds, or a colour of its own.

#include "app/ui/kit/pressable.h"

#include <QColor>
#include <optional>

struct PmChipOptions {
    bool selected = false;
    bool onDark = false;
    std::function<void()> onTap;
    std::optional<QColor> colour;
};

class PmChip : public kit::Pressable {
    Q_OBJECT
public:
    explicit PmChip(const QString& text, PmChipOptions options = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setSelected(bool selected);
    bool isSelected() const { return options_.selected; }
    void setColour(std::optional<QColor> colour);
    void setAction(std::function<void()> onTap);

    QColor fill() const;
    QColor textColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    PmChipOptions options_;
    // The text as fitted to the last painted width: fitting shapes the text again.
    QString shown_;
    int shownWidth_ = -1;
};
