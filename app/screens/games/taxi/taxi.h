#pragma once
// The taxi game: the learner guides a taxi through town by telling the driver each turn
// aloud in French. The route comes from the server; each answer is read by keywords.

#include "app/base/json.h"
#include "app/speech/speech_check.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class GameFrame;
namespace kit {
class Glass;
}  // namespace kit
class PmClock;
class QPainter;
class QVBoxLayout;

namespace taxi {

// Lower case, accents folded (after NFC, so a separate combining accent folds too), every
// run of other characters one space, trimmed: "Tournez à DROITE !" → "tournez a droite".
QString plain(const QString& text);
// The direction whose keyword stands as whole words in the heard text: "straight", "left",
// "right", "stop" tried in that order; none when no keyword matches.
std::optional<QString> directionOf(const QString& heard, const Json& keywords);
// The ride's score: 100 less 15 a wrong turn and 10 a help, at least 20.
double scoreOf(int wrongTurns, int helps);

struct Direction {
    QString arrow, line, wrongWay;
    qreal scale, shift;
};
// The direction table; any other "want" gets the taxi and the text itself.
Direction directionFor(const QString& want);

}  // namespace taxi

// The game as the registry opens it: the loader on /api/games/taxi, then a ride.
class TaxiGame : public QWidget {
    Q_OBJECT
public:
    explicit TaxiGame(QWidget* parent = nullptr);
    GameFrame* frame() const { return frame_; }

private:
    GameFrame* frame_;
};

// One ride on one route of the reply.
class TaxiRide : public QWidget {
    Q_OBJECT
public:
    using CheckTap = std::function<QCoro::Task<std::optional<Check>>(QString target)>;
    struct Options {
        std::function<void()> onAgain;
        std::function<int(int count)> pick;  // the route's index among count; none: uniformly at random
        CheckTap check;                      // none: the microphone through SpeechCheck
    };
    TaxiRide(const Json& data, Options options, QWidget* parent = nullptr);
    ~TaxiRide() override;

    static constexpr int kDriveMs = 1500;
    static constexpr int kCameraMs = 1400;
    static constexpr int kBumpMs = 500;
    static constexpr int kThrobMs = 500;

    // The state, as tests and pictures read it.
    bool ready() const { return !steps_.empty(); }
    int at() const { return at_; }
    int stepCount() const { return int(steps_.size()); }
    int points() const { return points_; }
    int wrongTurns() const { return wrongTurns_; }
    int helps() const { return helps_; }
    bool wordsShown() const { return wordsShown_; }
    QString heard() const { return heard_; }
    std::optional<QString> wrongWay() const { return wrongWay_; }
    bool lost() const { return lost_; }
    int tries() const { return tries_; }
    bool moving() const { return moving_; }
    bool hearing() const { return hearing_; }
    bool over() const { return over_; }
    qreal cameraScale() const { return camScale_; }
    qreal cameraShift() const { return camShift_; }
    const Json& route() const { return route_; }
    SpeechCheck* speechCheck() const { return sp_; }
    QString statusLine() const;

    // The controls' actions.
    void micTap();
    void showWords();
    void hear();
    void skip();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString want() const;
    QString sayText() const;
    void heard(const std::optional<Check>& check);
    void arrive(int gain);
    void driven();
    void toastError(const QString& message);
    // The ride's page, built once, in its parts from the top down.
    void build();
    void buildStreet(QWidget* stage);
    void buildTop(QVBoxLayout* col);
    void buildDestination(QVBoxLayout* col);
    void buildTalkArea(QVBoxLayout* col);
    void buildControls(QVBoxLayout* col);
    void buildMotion();
    void refresh();
    void refreshTalk();
    void buildTalk();
    void buildWords();
    void showResult();
    void moveCamera(qreal scale, qreal shift);
    void placeStreet();
    QTransform streetPose() const;
    bool paintFrost(QPainter& p, const QWidget* panel);
    std::function<bool(QPainter&, const kit::Glass&)> frostFor();

    Json data_;
    Options options_;
    Json route_;
    std::vector<Json> steps_;
    SpeechCheck* sp_;
    int at_ = 0;
    qreal camScale_ = 1.08, camShift_ = 0;
    qreal camFromScale_ = 1.08, camFromShift_ = 0, camToScale_ = 1.08, camToShift_ = 0;
    int points_ = 0, wrongTurns_ = 0, helps_ = 0, tries_ = 0;
    bool wordsShown_ = false, lost_ = false, moving_ = false, hearing_ = false, over_ = false;
    QString heard_;
    std::optional<QString> wrongWay_;
    QHash<QString, QString> audioCache_;
    int step_ = 0;  // raised at each new step, so the instruction card enters afresh

    PmClock* drive_ = nullptr;
    PmClock* camera_ = nullptr;
    PmClock* bump_ = nullptr;
    struct Ui;
    std::unique_ptr<Ui> ui_;
};
