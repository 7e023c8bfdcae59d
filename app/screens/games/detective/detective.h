#pragma once
// The detective: a few cases, each with a crime, the officer's briefing and its suspects.
// The learner reads or hears the briefing, questions each suspect in a live conversation
// and makes one accusation; the server says whether it was right. The experience shown on
// the verdict is fixed on the device (+80 right, +20 wrong); no score is posted.

#include "app/base/json.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/games/registry.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class AccuseSheet;
namespace kit {
class GmIconButton;
}  // namespace kit
class QVBoxLayout;

class DetectiveGame : public GameFrame {
    Q_OBJECT
public:
    explicit DetectiveGame(const GameEntry& entry);
};

class Detective : public QWidget {
    Q_OBJECT
public:
    explicit Detective(std::vector<Json> cases, QWidget* parent = nullptr);
    ~Detective() override;

    enum class Page { list, caseFile, verdict };
    Page page() const;
    const std::optional<QString>& openId() const { return openId_; }
    // The open case: the first whose id reads as the open id; null when none.
    const Json* openCase() const;
    bool sheetShown() const { return sheetShown_; }
    std::optional<int> accusing() const { return accusing_; }
    bool briefingBusy() const { return briefingBusy_; }
    bool interviewing() const { return interviewing_; }
    const std::optional<Json>& verdict() const { return verdict_; }
    AccuseSheet* sheet() const { return sheet_; }

    // Stops the voice and shows that case (none: the list), without verdict or sheet.
    void open(std::optional<QString> caseId);
    void hearBriefing();
    void showSheet(bool shown);
    void accuse(int suspect);
    // Questions the suspect at that position of the open case, live.
    void question(int position);
    // The back request: the list closes the game; the sheet closes unless an accusation
    // is under way; a case or a verdict goes back to the list.
    void back();

    // ---- Rules of the pages.
    static QString suspectsHeading(int count);
    static QString caseEmoji(int position);
    static QString avatarFor(qint64 i);
    static QString firstWord(const QString& name);
    static QString interviewRef(const Json& caseMap, const Json& suspect);
    // The name of the accused: the last suspect whose "i" (a number rounded, a text
    // parsed, else -1) equals n; none when no one matches.
    static std::optional<QString> accusedName(const std::vector<Json>& suspects, int n);
    static bool right(const Json& verdict);
    static QString verdictLine(const Json& verdict);

    static constexpr int kRightXp = 80;
    static constexpr int kWrongXp = 20;

protected:
    void showEvent(QShowEvent*) override;

private:
    void speakBriefing(int visit, const QString& said, const QString& audio);
    void rebuild();
    void setBriefingBusy(bool busy);
    void closeGame();
    QWidget* listPage();
    QWidget* casePage(const Json& c);
    QWidget* suspectCard(const Json& c, const Json& suspect, int position);
    QWidget* verdictPage(const Json& c);

    std::vector<Json> cases_;
    std::optional<QString> openId_;
    bool sheetShown_ = false;
    std::optional<int> accusing_;
    std::optional<Json> verdict_;
    bool briefingBusy_ = false;
    bool interviewing_ = false;
    // Counts openings of a case (or the list), so that a briefing that comes back after
    // the learner left its case does nothing.
    int visit_ = 0;

    QVBoxLayout* slot_ = nullptr;
    QPointer<QWidget> shown_;
    // The case list, built once and kept under a case; the control it had the focus on.
    QPointer<QWidget> list_;
    QPointer<QWidget> listFocus_;
    QPointer<kit::GmIconButton> hear_;
    QPointer<QWidget> hearIcon_;
    QPointer<QWidget> hearSpinner_;
    AccuseSheet* sheet_ = nullptr;
};
