#pragma once
// The page of a game played one sentence at a time: a dot per sentence over a scrolling
// column, one main button under it ("Check", then "Next" or "See my score"), and at the
// end the result page in its place.

#include "app/screens/activity/result.h"

#include <QWidget>

#include <functional>

class PmButton;
class QVBoxLayout;
namespace kit {
class SegDots;
}  // namespace kit

class PlayPage : public QWidget {
public:
    // count sentences; at() is the current one, over() whether all are done. The button
    // takes buttonName for tests and screen readers.
    PlayPage(int count, std::function<int()> at, std::function<bool()> over, const QString& buttonName, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return column_; }  // under the dots
    kit::SegDots* dots() const { return dots_; }
    PmButton* button() const { return button_; }

    // "Check"; it takes taps only while check is given.
    void offerCheck(std::function<void()> check);
    // "Next", or "See my score" for the last sentence.
    void offerNext(bool last, std::function<void()> next);

    // Lays out a game's play widget: its outer column (given back in outer), filled with
    // emptyNote when there is nothing to play (then null), else with a new page for count
    // sentences that takes the rest of the height.
    static PlayPage* start(QWidget* play, QVBoxLayout*& outer, const QString& emptyNote, int count, std::function<int()> at, std::function<bool()> over,
                           const QString& buttonName);

    // Hides and drops page (then null) and shows the result in outer in its place.
    static void handOver(PlayPage*& page, QVBoxLayout* outer, GameResultOptions options);

private:
    QVBoxLayout* column_;
    kit::SegDots* dots_;
    PmButton* button_;
};
