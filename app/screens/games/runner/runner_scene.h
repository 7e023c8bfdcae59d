#pragma once
// The runner's scene: evening sky and sun, hills and ground that scroll with the distance
// run, the obstacle with its word card, and the runner. One widget paints it all from a
// few numbers, so a frame is one repaint of this box and nothing else. What does not move
// is one picture; the hills and the word card with its obstacle are pictures made once
// and copied where the frame puts them.

#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QWidget>

enum class RunnerPhase { rollIn, wait, jump, stumble, skip };

class RunnerScene : public QWidget {
    Q_OBJECT
public:
    explicit RunnerScene(QWidget* parent = nullptr);

    struct Pose {
        qreal dx = 0, dy = 0;
        qreal degrees = 0;
        qreal opacity = 1;
    };
    // The runner's pose and the obstacle's offset for a phase, t seconds into it, at clock.
    static Pose runnerPose(RunnerPhase phase, double t, double clock);
    static qreal obstacleX(RunnerPhase phase, double t);
    static QString obstacleFor(int index);

    // What a frame shows; set by the game on every tick.
    void setFrame(double distance, double clock, RunnerPhase phase, double phaseT);
    void setWord(const QString& fr, const QString& en, int index);
    double distance() const { return distance_; }
    RunnerPhase phase() const { return phase_; }
    int paints() const { return paints_; }

    static constexpr int kHeight = 230;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void paintLand(QPainter& p);
    void paintObstacle(QPainter& p);
    void paintRunner(QPainter& p);
    void makeShapes();
    void makeGroup();

    double distance_ = 0, clock_ = 0, t_ = 0;
    RunnerPhase phase_ = RunnerPhase::rollIn;
    QString fr_, en_, obstacle_;
    QImage backdrop_;
    QImage hills_;
    QPainterPath dashes_;
    QImage group_;  // the word card over the obstacle
    int paints_ = 0;
};
