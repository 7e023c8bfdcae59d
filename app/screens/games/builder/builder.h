#pragma once
// Sentence builder: the meaning of a French sentence and its words shuffled; the learner
// taps the words into order and checks. A sentence counts only when right at the first
// check.

#include "app/base/json.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/games/registry.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace kit {
class Fx;
}  // namespace kit
class PlayPage;
class PmButton;
class PmText;
class QVBoxLayout;

class BuilderGame : public GameFrame {
    Q_OBJECT
public:
    explicit BuilderGame(const GameEntry& entry);
};

class BuilderPlay : public QWidget {
    Q_OBJECT
public:
    enum class St { build, right, wrong };
    using Generator = std::shared_ptr<std::mt19937>;

    // Without a generator, one seeded from the system's entropy.
    BuilderPlay(std::vector<Json> items, std::function<void()> onAgain, Generator generator = nullptr, QWidget* parent = nullptr);

    // The words of a sentence: split on runs of blanks, punctuation kept on its word; "" gives none.
    static QStringList split(const QString& text);
    // The words shuffled, up to six times until their order differs from the given one.
    static QStringList mix(const QStringList& words, std::mt19937& generator);

    void place(int bankIndex);
    void takeBack(int bankIndex);
    void check();
    void next();

    int at() const { return at_; }
    int right() const { return right_; }
    const QStringList& bank() const { return bank_; }
    const QList<int>& picked() const { return picked_; }
    St state() const { return state_; }
    int tries() const { return tries_; }
    int misses() const { return misses_; }
    bool isOver() const { return over_; }
    PmButton* mainButton() const;
    QString message() const;
    // The placed words shown red now.
    QList<int> redPlaces() const;
    QWidget* bankPill(int bankIndex) const;

    static const QString kEmpty;

private:
    void startSentence();
    void refresh();
    void finish();
    void hear();
    const Json& item() const { return items_[size_t(at_)]; }
    QStringList target() const { return split(str(field(item(), "fr"))); }

    std::vector<Json> items_;
    std::function<void()> onAgain_;
    Generator generator_;
    int at_ = 0;
    int right_ = 0;
    QStringList bank_;
    QList<int> picked_;
    St state_ = St::build;
    int tries_ = 0;
    int misses_ = 0;
    bool over_ = false;

    QVBoxLayout* outer_;
    PlayPage* area_ = nullptr;
    PmText* meaning_ = nullptr;
    class AnswerBox;
    AnswerBox* box_ = nullptr;
    PmText* hint_ = nullptr;
    QWidget* placedRow_ = nullptr;
    QHash<int, QWidget*> placedPills_;  // by the word's place in the bank
    kit::Fx* shake_ = nullptr;
    QWidget* verdict_ = nullptr;
    QWidget* bankRow_ = nullptr;
    QList<QWidget*> bankPills_;
};
