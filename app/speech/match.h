#pragma once
// Word matching: how well a learner said a French sentence, word by word.

#include <QString>
#include <QVector>

struct WordMark {
    QString text;     // the target word as written, punctuation included
    bool ok = true;   // heard (also for a word with nothing to compare)
    int partial = 0;  // for the first word not heard: letters already said
};

struct WordMatch {
    int score = 0;            // 0..100
    QVector<WordMark> marks;  // one per target word
};

// Lower case, accents and ligatures folded, punctuation turned into blanks, collapsed.
QString norm(const QString& text);
// Lines heard up against target with a longest common subsequence of words.
WordMatch compareWords(const QString& target, const QString& heard);
