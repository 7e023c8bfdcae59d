#pragma once
// One lesson: what it is about, each sentence heard and said aloud, a quick check, the
// result saved on the server once at the end, and a dark done page with the experience.

#include "app/base/json.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <QWidget>

#include <optional>

class GameFrame;

class LessonScreen : public QWidget {
    Q_OBJECT
public:
    explicit LessonScreen(QString id, QWidget* parent = nullptr);
    QString id() const { return id_; }
    GameFrame* frame() const { return frame_; }

    // The rounded mean of the kept speaking scores (halves away from zero); none when empty.
    static std::optional<int> average(const QVector<int>& scores);
    // The completion body, in this order: "speak_score" only when a sentence was scored, then "quiz_correct".
    static Json completionBody(const QVector<int>& scores, int correct);

    static const QString kSaveFailed;

private:
    QString id_;
    GameFrame* frame_;
};

// A lesson that took another's place through "Next lesson" ends no wait of the first
// lesson's opener when it closes; this says so, after the session refresh that follows,
// so that an opener still shown (the lesson list) can load its marks again.
class LessonFollowUps : public QObject {
    Q_OBJECT
public:
    static LessonFollowUps& I();

signals:
    void replacementClosed();
};
