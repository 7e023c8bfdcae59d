#pragma once
// The entry to the basics: every topic as a card with its done mark and best score, how
// many are done, and a button that begins or continues with the first topic not done.

#include "app/base/json.h"

#include <QWidget>

class GameFrame;

class BasicsHubScreen : public QWidget {
    Q_OBJECT
public:
    explicit BasicsHubScreen(QWidget* parent = nullptr);
    GameFrame* frame() const { return frame_; }

    // The entrance delay of the row whose first topic is at index i: min(60 + 25 × i, 360) ms.
    static int rowDelay(int i);
    // The card's corner for a topic's "n": a number as the whole count it stands for
    // (rounded; nothing when negative or past 64 bits), any other value in its text form.
    static QString cornerText(const Json& n);

private:
    GameFrame* frame_;
};
