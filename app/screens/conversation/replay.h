#pragma once
// The end of a conversation: a reward page (goals, time spoken, experience, a new item for
// the flat), then, on request, the instant replay (score, summary, strengths, one card per
// sentence to say better, a focus). Built from the finish record; no server call of its own.

#include "app/base/json.h"

#include <QRectF>
#include <QString>
#include <QVector>
#include <QWidget>

#include <optional>

class PmClock;
class QStackedLayout;

// Pieces of the reward page's confetti, the same on every frame for a given t.
class ConfettiPainter : public QWidget {
    Q_OBJECT
public:
    explicit ConfettiPainter(QWidget* parent = nullptr);
    void setT(double t);
    double t() const { return t_; }

    struct Piece {
        QPointF at;
        qreal angle;  // radians
        QColor colour;
    };
    // The pieces drawn at t over a W × H canvas (generator seeded with 7, made afresh).
    static QVector<Piece> pieces(double t, qreal w, qreal h);
    static constexpr int kPieces = 70;

signals:
    // Once, when the page first comes on screen: the fall starts then, not when it was built.
    void firstShown();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    double t_ = 0;
    bool shown_ = false;
};

class ReplayScreen : public QWidget {
    Q_OBJECT
public:
    ReplayScreen(Json data, QString kind, std::optional<QString> ref, int level, QWidget* parent = nullptr);
    ~ReplayScreen() override;

    const Json data;
    const QString kind;
    const std::optional<QString> ref;
    const int level;

    // ---- Readings of the record.
    struct Goals {
        int done = 0;
        int total = 0;
        bool all = false;
    };
    static Goals goalsOf(const Json& record);
    // "42 sec", or "2 min 5".
    static QString practised(const Json& record);
    // The ring's number: "score" truncated.
    static int ringScore(const Json& record);

    bool showsReplay() const { return replay_; }
    void showReplay();
    void tryAgain();
    void closeWithRecord();
    bool hasConfetti() const { return confetti_ != nullptr; }

private:
    QWidget* rewardPage();
    QWidget* replayPage();

    bool replay_ = false;
    QStackedLayout* pages_ = nullptr;
    QWidget* reward_ = nullptr;
    QWidget* replayWidget_ = nullptr;
    ConfettiPainter* confetti_ = nullptr;
    PmClock* confettiClock_ = nullptr;
};
