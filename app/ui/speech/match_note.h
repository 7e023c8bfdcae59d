#pragma once
// How a Check is shown: the verdict card and the target sentence coloured by it.

#include "app/speech/speech_check.h"
#include "app/ui/runs_text.h"

#include <QColor>
#include <QString>
#include <QVector>
#include <QWidget>

// The verdict card of a Check; it enters with a Pop as it is first shown.
class MatchNote : public QWidget {
    Q_OBJECT
public:
    explicit MatchNote(const Check& check, QWidget* parent = nullptr);
    struct Band {
        QString emoji, title, line;
        QColor card;
    };
    static Band bandFor(int score);
    static QString heardLine(const QString& heard);
};

// The target sentence coloured by a Check: heard words green, the others red and wavy.
class Words : public RunsText {
    Q_OBJECT
public:
    Words(const QString& text, const Check& check, QWidget* parent = nullptr);
    static QVector<Run> runs(const QString& text, const Check& check);
};
