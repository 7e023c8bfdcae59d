#pragma once
// Review: the sentences of finished lessons and of past mistakes that the server hands
// out as due. The learner recalls each from its meaning, reveals the French, says it,
// and the score goes back to the server, which decides when the card returns.

#include <QVector>
#include <QWidget>

class GameFrame;

class ReviewScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReviewScreen(QWidget* parent = nullptr);
    GameFrame* frame() const { return frame_; }

    // The rounded mean of the scores, halves upwards; 0 for none.
    static int meanOf(const QVector<int>& scores);
    // The number of scores of 80 or more.
    static int clearOf(const QVector<int>& scores);
    // "4 sentences are resting until the right day.", "" for 0 or fewer.
    static QString restingLine(qint64 total);

    static const QString kSaveFailed;

private:
    GameFrame* frame_;
};
