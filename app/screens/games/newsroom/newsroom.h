#pragma once
// Newsroom: the learner writes for the town newspaper (the end of a story, or an answer
// to a reader), the editor corrects it, and the text comes back printed with scores and
// an estimated level. It posts no score of its own.

#include "app/base/json.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/games/registry.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QPlainTextEdit;
class QVBoxLayout;
class PmButton;
class PmBar;
class PmText;

class NewsroomGame : public GameFrame {
    Q_OBJECT
public:
    explicit NewsroomGame(const GameEntry& entry);
};

class Newsroom : public QWidget {
    Q_OBJECT
public:
    explicit Newsroom(std::vector<Json> tasks, QWidget* parent = nullptr);

    enum class Page { list, writing, reading, corrected };
    Page page() const;
    QString draft() const;
    QPlainTextEdit* editor() const { return field_; }
    const std::optional<Json>& result() const { return result_; }

    // Opens a task (its draft, if this page kept one), or the list with none.
    void openTask(std::optional<int> index);
    void send();
    // The back request: the list closes the game, a task goes back to the list, and
    // nothing happens while the editor reads.
    void back();

    // A score as the corrected page shows it: a number as it is, else read from its
    // text; 0 when that fails or is not finite; held to 0..5.
    static double scoreValue(const Json& v);
    static QString scoreText(double v);
    // The first whole user-perceived character of a text (an accented letter or an emoji).
    static QString firstGrapheme(const QString& text);

protected:
    void showEvent(QShowEvent*) override;

private:
    void rebuild();
    void updateCount();
    QWidget* listPage();
    QWidget* writingPage();
    QWidget* readingPage();
    QWidget* correctedPage();
    // The corrected page's parts, from the top down.
    void correctedScores(QVBoxLayout* col, QWidget* content);
    void correctedChanges(QVBoxLayout* col);
    void correctedPrint(QVBoxLayout* col);
    QWidget* correctedFooter();
    const Json& task() const { return tasks_[size_t(*open_)]; }
    bool article() const;
    void closeGame();

    std::vector<Json> tasks_;
    std::optional<int> open_;
    QHash<int, QString> drafts_;  // each task's text while the game is open
    bool sending_ = false;
    std::optional<Json> result_;

    QVBoxLayout* slot_ = nullptr;
    QPointer<QWidget> shown_;
    // The task list, built once and kept under a task; the control it had the focus on.
    QPointer<QWidget> list_;
    QPointer<QWidget> listFocus_;
    QPlainTextEdit* field_ = nullptr;
    PmText* count_ = nullptr;
    PmText* hint_ = nullptr;
    PmBar* bar_ = nullptr;
    PmButton* send_ = nullptr;
};
