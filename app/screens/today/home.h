#pragma once
// The Today tab: under a picture of the town with a greeting, the day's plan, the exam
// readiness, a French voice note from a neighbour, and (below 1150 px) the link grid.
// It shows the session's last Today data: its cards are built once and each change of the
// session sets on them what changed, so focus, scroll and entrances stay where they were.

#include "app/base/json.h"
#include "app/session/state.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class PmProblem;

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

    // Fetches the Today data again; a failure shows on the error card.
    void load();
    void hush();
    QCoro::Task<void> playNote(Json note);
    QCoro::Task<void> open(Json step);
    // Whether the first screenful has been painted and the rest (the link grid, the hero's
    // picture) built after it.
    bool whole() const { return whole_; }

signals:
    // Once, after the first paint of the plan (or of the failure that kept it) has reached
    // the screen: work that must not delay Today's first frame starts from here.
    void painted();

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The cards of the column, top to bottom; each is made the first time it is needed.
    enum class Slot { Loading, Error, Plan, Readiness, Note, More, Links, Count };

    void render(App::Changes what);
    // The parts of render: the spinner or the error without data, then the cards of the data.
    void renderWaiting(bool hasData);
    void renderPlan(const Json& home, int hour);
    void renderReadiness(const Json& home);
    void renderNoteCard(const Json& home);
    void renderLinks();
    // After the first screenful has been painted: what lies below it, and the pictures.
    void buildRest();
    void renderNote();
    void place(Slot slot, QWidget* w);
    QWidget* pop(Slot slot, int index, QWidget* card);
    bool narrow() const;

    std::optional<QString> error_;
    bool playing_ = false;
    double progress_ = 1;
    int token_ = 0;
    bool narrowShown_ = true;
    bool whole_ = false;
    bool paintSeen_ = false;

    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* column_;
    QWidget* cards_;
    QVBoxLayout* cardsColumn_;
    std::array<QPointer<QWidget>, size_t(Slot::Count)> slots_;
    struct View;
    std::unique_ptr<View> view_;
    QPointer<PmProblem> problem_;
    QSet<int> popped_;  // cards that have played their entrance
};
