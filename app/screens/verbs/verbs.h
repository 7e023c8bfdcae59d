#pragma once
// First verbs: the list of the most used verbs, each verb's present-tense forms to hear,
// an example, play all, and a conjugation quiz whose best score the server keeps.

#include "app/base/json.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <vector>

class GameFrame;

class VerbsScreen : public QWidget {
    Q_OBJECT
public:
    explicit VerbsScreen(QWidget* parent = nullptr);
    GameFrame* frame() const { return frame_; }

    struct Question {
        QString q;
        QStringList options;
        int a = 0;
        QString say;
    };
    // One question per form, in a shuffled order, each with up to four different options.
    static QVector<Question> makeQuiz(const Json& verb, QRandomGenerator& rng);
    // The card's sample from the first form: "j'ai", "je suis"; "" without forms.
    static QString sample(const Json& verb);

    static const QString& kSaveFailed;  // GameResult::kSaveFailed

private:
    GameFrame* frame_;
};
