#pragma once
// The accusation sheet of the detective: a dim layer over the whole case page and a sheet
// rising from the bottom with one card per suspect. While an accusation is under way the
// cards take no taps, the accused one shows a spinner and the others are dimmed. While it
// is shown Tab goes round its cards; when it goes, the control that opened it has the
// focus again.

#include "app/base/json.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kit {
class PhoneFrame;
}  // namespace kit
class PmClock;
class PmCard;
class QScrollArea;
class QVBoxLayout;

class AccuseSheet : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onDim;        // a tap on the dim layer
        std::function<void(int)> onAccuse;  // the "i" of the suspect tapped
    };
    // Covers parent; hidden until present(true).
    AccuseSheet(QWidget* parent, Actions actions);

    void setSuspects(const std::vector<Json>& suspects);
    // Shows the sheet (dim layer fading in, the sheet rising) or hides it at once.
    void present(bool shown);
    void setAccusing(std::optional<int> suspect);
    // The card of the suspect at that position, for tests and pictures.
    PmCard* card(int position) const;
    int cardCount() const { return int(cards_.size()); }
    // The sheet itself (above the dim layer).
    QWidget* panel() const { return panel_; }
    // 0 gone .. 1 in place.
    double shownShare() const;

    static constexpr int kDimMs = 250;
    static constexpr int kRiseMs = 350;
    static constexpr double kMaxShare = 0.88;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void place();
    // Where the dim layer lies, in the parent: the page of the phone frame on show.
    QRect area() const;
    static constexpr qreal kFrameRadius = 28;

    struct Card {
        QPointer<PmCard> card;
        QPointer<QWidget> chip;
        QPointer<QWidget> spinner;
        qint64 i = 0;
    };
    Actions actions_;
    QWidget* panel_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* cardBox_;  // the suspects' cards, under the title
    std::vector<Card> cards_;
    std::vector<Json> suspects_;
    QPointer<QWidget> opener_;
    PmClock* dim_;
    PmClock* rise_;
    mutable QPointer<kit::PhoneFrame> frame_;
    QSize maskedSize_;
};
