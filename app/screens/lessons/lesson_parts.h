#pragma once
// Pieces of the lesson session kept apart from its stages.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace lessonparts {

struct DoneFacts {
    QString title;                  // the lesson's English title
    std::optional<int> speakScore;  // none when no sentence was scored
    int questions = 0;
    int correct = 0;
    qint64 xp = 0;
    bool hasNext = false;
    std::function<void()> onNext;
    std::function<void()> onDone;
};

// The dark done page: confetti, the rows of the result, "Next lesson" and "Done".
QWidget* donePage(const DoneFacts& facts);

// A rounded box of one colour around a column of children.
class Tint : public QWidget {
public:
    Tint(const QColor& colour, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor colour_;
    qreal radius_;
};

}  // namespace lessonparts
