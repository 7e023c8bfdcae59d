#pragma once
// Every lesson the server offers, grouped by level in the server's order with how many of
// each level are done; the proposed lesson is marked and scrolled into the middle.

#include <QString>
#include <QWidget>

class GameFrame;

class LessonsScreen : public QWidget {
    Q_OBJECT
public:
    explicit LessonsScreen(QWidget* parent = nullptr);
    GameFrame* frame() const { return frame_; }

    // The title of a level's group; "Lessons" for a level without one of its own.
    static QString levelTitle(const QString& level);

    static constexpr int kScrollDelayMs = 350;
    static constexpr int kScrollMs = 500;

private:
    GameFrame* frame_;
};
