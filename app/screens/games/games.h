#pragma once
// The Games tab: the games the server offers this learner, one put forward as the hero
// card, the others in a two-column grid, and the exam rehearsal last. Built once with
// the main frame, so it loads then; it reloads after each game opened from it closes,
// after "Try again" and when the list is pulled down.

#include "app/base/json.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class PmPullRefresh;
class QScrollArea;
class QVBoxLayout;

class GamesScreen : public QWidget {
    Q_OBJECT
public:
    explicit GamesScreen(QWidget* parent = nullptr);

    QCoro::Task<void> load();
    // Opens the game; the list reloads when it closes.
    void play(const QString& id);

    // The game put forward: the first never played, else the first; -1 for none.
    static int heroIndex(const std::vector<Json>& games);
    // The games played at least once.
    static int playedCount(const std::vector<Json>& games);
    // "live" counts only when it is exactly true.
    static bool isLive(const Json& game);
    // "3 of 11 played".
    static QString playedChip(const std::vector<Json>& games);
    // The entrance delay of the grid row whose left card is at position i.
    static int rowDelay(int i) { return 30 * i + 60; }

    const std::optional<std::vector<Json>>& games() const { return games_; }
    const std::optional<QString>& error() const { return error_; }
    int generation() const { return generation_; }
    bool isOpening() const { return opening_; }
    PmPullRefresh* pullRefresh() const { return pull_; }
    QScrollArea* scrollArea() const { return scroll_; }

    static const QString kLoadFailed;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    QWidget* hero(const Json& game);
    QWidget* card(const Json& game, int position);
    QWidget* examCard();

    std::optional<std::vector<Json>> games_;
    std::optional<QString> error_;
    int generation_ = 0;
    bool opening_ = false;
    QScrollArea* scroll_;
    PmPullRefresh* pull_;
    QPointer<QWidget> content_;
};
