#pragma once
// "My mistakes": what the learner said and could have said better, by kind of mistake,
// each heard on a tap, the latest practised aloud, and the tutor when the notebook is empty.

#include <QString>
#include <QWidget>

class GameFrame;

class NotebookScreen : public QWidget {
    Q_OBJECT
public:
    explicit NotebookScreen(QWidget* parent = nullptr);
    GameFrame* frame() const { return frame_; }

    // The label of a kind of mistake; a key outside the table as it is.
    static QString kindLabel(const QString& key);
    // How many items one practice takes from the front of the list.
    static constexpr int kPracticeSize = 8;

private:
    GameFrame* frame_;
};
