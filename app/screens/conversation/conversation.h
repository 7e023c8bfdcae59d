#pragma once
// The live conversation: the partner speaks a French line (lit word by word), the learner
// answers aloud or types, the mission goals fill, and at the end the page gives way to
// the replay. Kinds: "scene" (a town place), "tutor", "debate", "detective"; only the
// tutor looks different (peach page, picture aligned to the top).

#include "app/base/json.h"
#include "app/speech/mic_state.h"
#include "app/speech/recording.h"
#include "app/speech/voice.h"
#include "app/ui/navigator.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <optional>
#include <vector>

class ConversationView;

class ConversationScreen : public QWidget {
    Q_OBJECT
public:
    ConversationScreen(const QString& kind, int level, const std::optional<QString>& ref = std::nullopt, QWidget* parent = nullptr);
    ~ConversationScreen() override;

    // The page with its own 450 ms way in; its route ends without a value.
    static PageRoute route(const QString& kind, int level, std::optional<QString> ref = std::nullopt);

    const QString kind;
    const int level;
    const std::optional<QString> ref;

    // ---- Rules, pure, for the page and its tests.
    // The sign shown before a mood word; "🙂" for a word outside the table.
    static QString moodSign(const QString& mood);
    // "Again": the learner's speed less 0.15, kept within 0.5..1.0.
    static double againSpeed(double speed);
    // Leaving asks first once something was heard or a goal is done.
    static bool leaveAsks(const QString& heard, const QVector<bool>& done);
    // The goal a turn reply reached: the first whose flag turned true (none past the goals).
    static std::optional<int> reachedGoal(const QVector<bool>& before, const QVector<bool>& after, int goals);
    // Done flags from a "goals_done" value: true only for the JSON true, at most `goals` of them.
    static QVector<bool> doneFlags(const Json& goalsDone, int goals);
    // The body of a JSON turn: {"text"} and, for a live transcript, "spoken_seconds" as a real.
    static Json turnBody(const QString& text, std::optional<double> spokenSeconds = std::nullopt);
    // Seconds spoken in a recording: whole milliseconds / 1000.
    static double spokenSeconds(const Recording& r);
    // The ideas of a suggest reply: its "options" entries that are maps.
    static std::vector<Json> ideasOf(const Json& reply);

    // Which controls act in a microphone state.
    struct Controls {
        bool mic = false;
        bool ideas = false;
        bool hint = false;
        bool again = false;
        bool typedSend = false;
    };
    static Controls controlsFor(MicState state, bool ideasBusy);

    // ---- What the page holds now.
    std::optional<qint64> sessionId() const { return sessionId_; }
    const Json& meta() const { return meta_; }
    const std::vector<Json>& goals() const { return goals_; }
    const QVector<bool>& done() const { return done_; }
    QString partnerLine() const { return say_; }
    QString lineGloss() const { return gloss_; }
    QString mood() const { return mood_; }
    QString lineAudio() const { return audio_; }
    QString heard() const { return heard_; }
    double karaoke() const { return karaoke_; }
    MicState micState() const { return mic_; }
    QString status() const { return status_; }
    const std::optional<QString>& startError() const { return startError_; }
    const std::optional<QString>& hint() const { return hint_; }
    const std::optional<QString>& hintStart() const { return hintStart_; }
    const std::optional<QString>& hintStartGloss() const { return hintStartGloss_; }
    const std::optional<std::vector<Json>>& ideas() const { return ideas_; }
    bool ideasBusy() const { return ideasBusy_; }
    const std::optional<Json>& guide() const { return guide_; }
    bool isOver() const { return over_; }
    bool isFinishing() const { return finishing_; }
    bool typing() const { return typing_; }
    bool captions() const { return captions_; }
    double micLevel() const { return level_; }
    // The leave sheet also offers to leave without the replay (after a failed finish).
    bool finishFailed() const { return finishFailed_; }

    // ---- What the controls run.
    void micTap();
    void sendTyped();
    void speakAgain();
    void askHint();
    void toggleIdeas();
    void chooseIdea(const Json& idea);
    void hearIdea(const Json& idea);
    void closeHint();
    void closeIdeas();
    void closeGuide();
    void setTyping(bool on);
    void toggleCaptions();
    void leave();
    void retryStart();

    QString typedText() const;
    void setTypedText(const QString& text);

    // The sentence shown for failures that bring no message of their own.
    static const QString kGeneric;

signals:
    // Every change of what the page shows.
    void stateChanged();

private:
    // A typed turn that failed: its text back in the field.
    void giveBackUnsent();
    friend class ConversationView;
    void changed();
    void start();
    void opened(const Json& reply);
    // Speaks the partner's line, lit word by word; then it is the learner's turn.
    void speakLine();
    void spoken(int epoch);
    Voice::SpeakOptions lineOptions();
    QCoro::Task<void> tapMic();
    void send(std::optional<QString> text, std::optional<double> seconds, std::optional<Recording> audio);
    void answered(const Json& reply);
    QCoro::Task<void> finish();
    QCoro::Task<void> showReplay(Json record);
    void stopLevel();
    void closePage();
    QString path(const char* action) const;

    // Moves on each time finishing begins: whatever was still on its way for the turn
    // before (a reply, a spoken line, the microphone) changes nothing once it has.
    int epoch_ = 0;
    // A typed turn on its way: the learner's text until the server takes the turn.
    std::optional<QString> unsent_;
    bool typedHadFocus_ = false;  // the field had the keyboard when the turn was sent
    bool micOpening_ = false;     // a start of the microphone is under way
    std::optional<qint64> sessionId_;
    Json meta_ = Json::object();
    std::vector<Json> goals_;
    QVector<bool> done_;
    QString say_, gloss_, mood_ = QStringLiteral("welcoming"), audio_, heard_;
    double karaoke_ = 1;
    double level_ = 0;
    MicState mic_ = MicState::waiting;
    QString status_ = QStringLiteral("Connecting…");
    std::optional<QString> startError_;
    std::optional<QString> hint_, hintStart_, hintStartGloss_;
    std::optional<std::vector<Json>> ideas_;
    bool ideasBusy_ = false;
    std::optional<Json> guide_;
    bool over_ = false;
    bool finishing_ = false;
    bool finishFailed_ = false;
    bool typing_ = false;
    bool captions_ = true;
    bool sheetOpen_ = false;
    QMetaObject::Connection levelSub_;
    ConversationView* view_ = nullptr;
};
