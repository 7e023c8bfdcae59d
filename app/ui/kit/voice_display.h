#pragma once
// What speech looks like on screen: a sentence lit word by word while it is spoken, the
// microphone's level as a row of bars, and the large round microphone button.

#include "app/ui/kit/pressable.h"
#include "app/ui/theme.h"

#include <QVector>
#include <QImage>
#include <QWidget>

#include <functional>

class PmClock;
class QPainter;
class QVariantAnimation;

#include "app/speech/mic_state.h"  // one MicState for the kit and the speech check

class PmSpinner;

namespace kit {

struct KaraokeOptions {
    Pm::TextStyle style = Pm::display(22);  // its colour is that of the words already spoken
    QColor dim = Pm::alpha(Pm::ink, 0.30);
    QColor current = Pm::coral;
};

class Karaoke : public QWidget {
    Q_OBJECT
public:
    Karaoke(const QString& text, qreal progress, KaraokeOptions options = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setProgress(qreal progress);
    qreal progress() const { return progress_; }
    void setAlignment(Qt::Alignment a);

    // The pieces between single spaces (two spaces give an empty piece).
    static QStringList pieces(const QString& text);
    // How many pieces are lit at a progress: floor(n × progress × 1.06).
    static int litCount(int pieces, qreal progress);
    // The colour of each piece at a progress.
    QVector<QColor> colours() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    qreal progress_;
    KaraokeOptions options_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

struct WaveBarsOptions {
    QColor colour = Pm::coral;
    int count = 22;
};

class WaveBars : public QWidget {
    Q_OBJECT
public:
    explicit WaveBars(qreal level = 0, WaveBarsOptions options = {}, QWidget* parent = nullptr);

    void setLevel(qreal level);
    qreal level() const { return level_; }
    // The bar heights for a level: the same level always gives the same bars.
    static QVector<qreal> heights(qreal level, int count);
    // The heights drawn now (they glide to a new level over 90 ms).
    const QVector<qreal>& shownHeights() const { return shown_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal level_;
    WaveBarsOptions options_;
    QVector<qreal> from_, to_, shown_;
    PmClock* clock_ = nullptr;
};

struct MicButtonOptions {
    qreal size = 72;
    // Paints what lies behind the button, in its coordinates, and answers true (the picture
    // it stands on: PmImage::paintBehind). The button is then opaque, so each frame of its
    // halo repaints it alone rather than all that lies beneath and around it; false, or
    // none, and it is drawn over its parent as any widget.
    std::function<bool(QPainter&, const QWidget& button)> backdrop;
};

class MicButton : public Pressable {
    Q_OBJECT
public:
    MicButton(MicState state, std::function<void()> onTap, MicButtonOptions options = {}, QWidget* parent = nullptr);

    void setState(MicState state);
    MicState state() const { return state_; }
    bool isActive() const { return state_ == MicState::ready || state_ == MicState::recording; }
    void setAction(std::function<void()> onTap);
    // The face's diameter drawn now (grows to 1.08 × size while recording).
    qreal faceDiameter() const { return face_; }
    qreal pulse() const { return pulse_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void setPressScale(qreal s) override;
    qreal pressScale() const override { return pressScale_; }
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void placeSpinner();
    // The shrink of a press that does nothing (thinking, waiting).
    void setInertPress(bool pressed);
    // Paints the backdrop and keeps the opaque attribute in step with it; false when
    // nothing may be painted in this pass (what lies beneath was left out of it).
    bool paintBackdrop(QPainter& p);
    MicState state_;
    std::function<void()> action_;
    MicButtonOptions options_;
    qreal face_;
    qreal faceFrom_ = 0, faceTo_ = 0;
    qreal look_ = 0;  // 0 ready … 1 recording, blended during the 220 ms change
    qreal lookFrom_ = 0, lookTo_ = 0;
    qreal pulse_ = 0;
    qreal pressScale_ = 1;
    bool inertPressed_ = false;
    QVariantAnimation* inertPress_ = nullptr;
    PmClock* pulseClock_ = nullptr;
    PmClock* faceClock_ = nullptr;
    class PmSpinner* spinner_ = nullptr;
    QVector<QImage> halos_;  // the halo at each of its steps, for halosState_ and halosSize_
    MicState halosState_ = MicState::waiting;
    QSize halosSize_;
    qreal halosDpr_ = 0;
    QImage kept_;  // the face at rest, for keptState_ and keptFace_
    MicState keptState_ = MicState::waiting;
    qreal keptFace_ = -1;
};

}  // namespace kit
