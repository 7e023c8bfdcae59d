#pragma once
// The app's button: 52 high, radius 17, a primary or warm gradient with a coloured glow,
// or a flat lilac "ghost"; a busy button shows a spinner and ignores taps.

#include "app/ui/kit/pressable.h"

#include <QString>

class PmShadow;
class PmSpinner;

struct PmButtonOptions {
    bool warm = false;
    bool ghost = false;
    bool busy = false;
    QString icon;  // a symbol drawn before the caption (an emoji or a glyph), "" for none
};

class PmButton : public kit::Pressable {
    Q_OBJECT
public:
    PmButton(const QString& label, std::function<void()> onTap, PmButtonOptions options = {}, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return label_; }
    void setBusy(bool busy);
    bool isBusy() const { return options_.busy; }
    // An absent action dims the button and it ignores taps.
    void setAction(std::function<void()> onTap);
    bool enabledLook() const { return hasTap() && !options_.busy; }
    bool glows() const;
    const PmButtonOptions& options() const { return options_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    QString label_;
    PmButtonOptions options_;
    PmSpinner* spinner_ = nullptr;
    PmShadow* glow_ = nullptr;
};
