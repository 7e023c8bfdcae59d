#pragma once
// The Today tab: under a picture of the town with a greeting, the day's plan, the exam
// readiness, a French voice note from a neighbour, and (below 1150 px) the link grid.
// It shows the session's last Today data and redraws at every change of the session.

#include "app/base/json.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;
class Karaoke;
class PmCard;

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(QWidget* parent = nullptr);
    ~HomeScreen() override;

    // "Bonjour, Léa" / "Bonsoir !": the greeting for a local hour and the record's name.
    static QString greeting(int hour, const QString& name);
    static QString dayLine(int hour);
    // "Today · 15 min" or "Tonight · …", before the label upper-cases it.
    static QString planLabel(int hour, qint64 minutes);
    // The plan's total: the whole part of each step's minutes.
    static qint64 totalMinutes(const std::vector<Json>& steps);
    // The index of the first step not done, or -1.
    static int currentStep(const std::vector<Json>& steps);
    // A date as "14 March", with the year when it is not the current local one; "" when it does not parse.
    static QString niceDate(const Json& value);
    static QString niceDate(const Json& value, const QDate& today);

    // The local time the screen reads the hour from; tests fix it.
    static void setNowForTests(std::optional<QDateTime> now);
    static QDateTime now();

    bool isPlaying() const { return playing_; }
    double progress() const { return progress_; }
    std::optional<QString> error() const { return error_; }

    QCoro::Task<void> load();
    void hush();
    QCoro::Task<void> playNote(Json note);
    QCoro::Task<void> open(Json step);

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void rebuild();
    PmCard* planCard(const Json& home, int hour);
    QWidget* readinessCard(const Json& readiness);
    QWidget* noteCard(const Json& note);
    bool narrow() const;

    std::optional<QString> error_;
    bool playing_ = false;
    double progress_ = 1;
    int token_ = 0;
    bool narrowShown_ = true;

    QScrollArea* scroll_;
    QWidget* content_;
    QWidget* hero_;
    QVBoxLayout* column_;
    QPointer<QWidget> cards_;
    QPointer<Karaoke> karaoke_;
    QSet<int> popped_;  // cards that have played their entrance
};
