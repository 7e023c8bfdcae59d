#pragma once
// One basics topic under its tab row: explore, say it, the quiz and, for numbers, the
// clock and the calendar, a tool; the quiz score is saved and shown on a result page.

#include "app/base/json.h"

#include <QObject>
#include <QString>
#include <QWidget>

class GameFrame;

class BasicsTopicScreen : public QWidget {
    Q_OBJECT
public:
    explicit BasicsTopicScreen(QString id, QWidget* parent = nullptr);
    QString id() const { return id_; }
    GameFrame* frame() const { return frame_; }

    enum class Mode { explore, say, quiz, tool };
    struct Tool {
        QString emoji, name;
    };
    // The tool tab of a topic id, if it has one.
    static std::optional<Tool> toolFor(const QString& id);

    static const QString& kSaveFailed;  // GameResult::kSaveFailed

private:
    QString id_;
    GameFrame* frame_;
};

// A topic that took another's place through its next-topic chip ends no wait of the
// first topic's opener when it closes; this says so, after the session refresh, so that
// a hub still shown loads its marks again.
class BasicsFollowUps : public QObject {
    Q_OBJECT
public:
    static BasicsFollowUps& I();

signals:
    void replacementClosed();
};
