#pragma once
// Every town story the server offers, by level from A0 to C1, each with its read mark;
// the list loads again when the learner comes back from a story.

#include <QWidget>

class GameFrame;

class StoriesScreen : public QWidget {
    Q_OBJECT
public:
    explicit StoriesScreen(QWidget* parent = nullptr);
    GameFrame* frame() const { return frame_; }

private:
    GameFrame* frame_;
};
