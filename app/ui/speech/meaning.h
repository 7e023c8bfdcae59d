#pragma once
// The gloss of a French line, and the live text displays.

#include "app/speech/meanings.h"
#include "app/ui/runs_text.h"

#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class PmText;
class QVBoxLayout;

// The gloss of one French line, or a gloss the caller already has. Takes no space
// while there is none.
class Meaning : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString text;
        QString meaning;  // shown as given when not empty; nothing is looked up
        bool onDark = false;
        bool centered = false;
        qreal fontSize = 13;
        QMargins padding{0, 4, 0, 0};
    };
    explicit Meaning(Options options, QWidget* parent = nullptr);

    // A new text or given gloss loads again; the same one keeps what is shown.
    void setText(const QString& text);
    void setMeaning(const QString& meaning);
    QString shown() const { return shown_; }

protected:
    bool event(QEvent* e) override;

private:
    void load();
    void showGloss(const QString& gloss);

    Options options_;
    QString key_;
    QString shown_;
    PmText* label_;
};

// Rebuilds its content from the live transcript at every change.
class LiveText : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* parent, const QString& transcript)>;
    explicit LiveText(Builder builder, QWidget* parent = nullptr);

private:
    void rebuild(const QString& transcript);
    Builder builder_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
};

// The target sentence coloured while the learner speaks: heard words green, the letters
// already said of the next word amber, the rest faint.
class LiveWords : public RunsText {
    Q_OBJECT
public:
    LiveWords(const QString& target, const QString& heard, qreal fontSize, Qt::Alignment align, QWidget* parent = nullptr);
    void setHeard(const QString& heard);
    void setTarget(const QString& target);

    // The coloured pieces for target and heard.
    static QVector<Run> runs(const QString& target, const QString& heard);
    // The lit part of a word: the shortest leading run holding p letters or digits.
    static QString litPart(const QString& word, int p);

private:
    QString target_;
    QString heard_;
};
