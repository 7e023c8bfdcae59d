#pragma once
// The Games tab: the games the server offers this learner, one put forward as the hero
// card, the others in a two-column grid, and the exam rehearsal last. Built once with
// the main frame, so it loads then; it reloads after each game opened from it closes,
// after "Try again", when the list is pulled down and, quietly, when the learner's
// session changes (a game played from elsewhere counts here too). A reload renders into
// the widgets that stay: the grid's cards are kept by game id, so focus, scroll and
// entrances survive.

#include "app/base/json.h"
#include "app/ui/kit/keyed_rows.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class PmProblem;
class PmPullRefresh;
class QScrollArea;
class QSpacerItem;
class QTimer;
class QVBoxLayout;
namespace kit {
class GmChip;
class Pop;
}  // namespace kit

class GamesScreen : public QWidget {
    Q_OBJECT
public:
    explicit GamesScreen(QWidget* parent = nullptr);
    ~GamesScreen() override;

    QCoro::Task<void> load();
    // Opens the game; the list reloads when it closes.
    void play(const QString& id);
    // A quiet reload shortly, once: several changes in a row make one load.
    void reloadSoon();
    bool reloadPending() const;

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
    static constexpr int kReloadMs = 80;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    class Hero;
    class Card;
    class GridRow;

    void render();
    void renderProblem();
    void buildList();
    void renderList();
    void renderGrid(const std::vector<const Json*>& rest);
    QWidget* examCard();

    std::optional<std::vector<Json>> games_;
    std::optional<QString> error_;
    int generation_ = 0;
    bool opening_ = false;
    QTimer* reload_;
    QScrollArea* scroll_;
    PmPullRefresh* pull_;
    QVBoxLayout* column_;
    kit::GmChip* playedChip_;
    QWidget* spinner_;
    QPointer<PmProblem> problem_;
    // The parts of the page with data, made when the first list arrives. They sit in the
    // page's own column, so the cards' shadows have its margins to fall into.
    kit::Pop* heroPop_ = nullptr;
    Hero* hero_ = nullptr;
    QSpacerItem* heroGap_ = nullptr;
    kit::Pop* examPop_ = nullptr;
    // The grid's rows by their place, under the hero; its cards by game id, placed in the
    // rows two by two.
    std::unique_ptr<PmKeyedRows<GridRow>> rows_;
    PmKeyedRows<Card> cards_;
};
