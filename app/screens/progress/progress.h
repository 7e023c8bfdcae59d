#pragma once
// The Progress tab: readiness for the exam with a predicted date, a level per skill with
// the weakest one marked and a way to train it, four counters, the last 28 days of
// practice, what the learner can now do, and the gifts in their flat. The server
// computes every figure; the tab lays them out. Loaded when created and again 80 ms
// after any change of the session, whether or not its tab is shown. The page of figures is
// built once and each reply is shown on it in place: its lines and gifts by their text.

#include "app/base/json.h"

#include <QColor>
#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QTimer;
class QVBoxLayout;

class ProgressScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProgressScreen(QWidget* parent = nullptr);
    ~ProgressScreen() override;

    const std::optional<Json>& data() const { return data_; }
    const std::optional<QString>& error() const { return error_; }
    int generation() const { return generation_; }
    int loads() const { return loads_; }
    // How many replies the page has shown.
    int replies() const { return replies_; }

    // Fetches the figures again; only the newest load's reply or failure is shown.
    void load();
    void retry();
    void reloadSoon();
    // Opens the training of a skill; back from it, the figures are loaded again.
    void goFix(const QString& skill);

    // The figures as the tab reads them from a reply.
    struct Day {
        QDate date;
        qint64 xp = 0;
    };
    // The 28 grid days, oldest first, today last, with the xp summed per day key.
    static std::vector<Day> grid(const Json& days, const QDate& today);
    static QColor cellColour(qint64 xp);
    // "1 active day", "3 active days", or "Start today".
    static QString activeText(int activeDays);
    // A number truncated toward zero; 0 for anything that is not a number.
    static qint64 whole(const Json& v);
    // The readiness percent, rounded half away from zero; 0 when not a number.
    static qint64 percentOf(const Json& v);

    static constexpr int kReloadMs = 80;

private:
    struct View;
    struct Fetched {
        std::optional<Json> reply;
        QString failure;
    };
    static QCoro::Task<Fetched> fetch();
    void apply(Fetched got);
    void render();
    QWidget* waitingPage();
    void renderWaiting();
    QWidget* dataPage();
    QWidget* headerBlock();
    QWidget* readinessCard();
    QWidget* skillsCard();
    QWidget* fixCard();
    QWidget* countersRow();
    QWidget* weeksCard();
    QWidget* candoCard();
    QWidget* flatCard();
    void renderData(const Json& d);
    void renderCando(const std::vector<Json>& lines);
    void renderFlat(const std::vector<Json>& items);

    std::optional<Json> data_;
    std::optional<QString> error_;
    int generation_ = 0;
    int loads_ = 0;
    int replies_ = 0;
    bool entered_ = false;
    QTimer* reload_;
    QScrollArea* scroll_;
    std::unique_ptr<View> view_;
};
