#pragma once
// A round portrait in a 2.5 px ring, 6 px of room around it for the glow: the ring white,
// or coral with a coral glow when selected. A portrait may grow while selected.

#include <QWidget>

class PmClock;
class PmImage;

struct PmAvatarOptions {
    int size = 58;  // the portrait's diameter
    // Shown while the picture is missing or still on its way.
    QString emoji;
    // The scale while selected, reached over 200 ms; 1 stays still.
    qreal grow = 1;
    // How far the middle of the ring's line lies inside the portrait's edge: past half the
    // line (1.25), the ring shows the whole portrait; less, it covers the mask's stepped edge.
    qreal ringInset = 0.75;
};

class PmAvatar : public QWidget {
    Q_OBJECT
public:
    // path: the picture's server path or address; empty for none.
    PmAvatar(const QString& path, bool selected, PmAvatarOptions options = {}, QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    PmImage* picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    class Ring;
    void setScale(qreal scale);

    PmAvatarOptions options_;
    bool selected_;
    qreal scale_ = 1, from_ = 1;
    PmImage* picture_;
    Ring* ring_;
    PmClock* grow_ = nullptr;
};
