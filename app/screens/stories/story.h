#pragma once
// One town story: read aloud sentence by sentence while its words light up, any word of
// the current sentence looked up and heard, then a few questions whose score is saved.

#include "app/base/json.h"

#include <QString>
#include <QWidget>

class GameFrame;

class StoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit StoryScreen(QString id, QWidget* parent = nullptr);
    QString id() const { return id_; }
    GameFrame* frame() const { return frame_; }

    // The tapped piece without the punctuation around it ("«Bonjour," → "Bonjour").
    static QString stripWord(const QString& piece);

    static const QString& kSaveFailed;  // GameResult::kSaveFailed
    static constexpr int kPauseMs = 300;

private:
    QString id_;
    GameFrame* frame_;
};
