#pragma once
// What the conversation page shows, redrawn from the screen's state after every change:
// the picture with its slow zoom and shade, the top row, the goal bars, the bubbles and
// panels, the status and the bottom controls; or only the start error.

#include "app/base/json.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <vector>

class ConversationScreen;
class Bubble;
class GoalBars;
class LiveWords;
class Meaning;
class PmChip;
class PmImage;
class PmLabel;
class PmProblem;
class PmText;
class QLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class RunsText;
namespace kit {
class Glass;
class GmChip;
class Karaoke;
class MicButton;
class PhoneFrame;
class Pressable;
class WaveBars;
struct GlassOptions;
}  // namespace kit

class ConversationView : public QWidget {
    Q_OBJECT
public:
    explicit ConversationView(ConversationScreen* screen);

    // The status line's lines at most; a longer message ends in an ellipsis.
    static constexpr int kStatusLines = 3;

    void render();
    void renderKaraoke();
    void renderLevel();

    QString typed() const;
    void setTyped(const QString& text);
    void dropFocus();
    // The keyboard in the typed answer's field (when it shows).
    void focusTyped();
    bool typedHasFocus() const;
    // Moves a toast of this page into the phone frame's page, its foot above the microphone
    // and the chips beside it (which it would otherwise cover while it shows).
    void placeToast(QWidget* toast) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The parts of render(), top to bottom; renderFailure() is true while the start failed
    // (the error page is all there is).
    bool renderFailure();
    void renderHead();
    void renderPartner();
    void renderHint();
    void renderHelp(bool recording);
    void renderFoot(bool recording);
    void renderPage();
    QWidget* buildStage();
    void makePicture(QWidget* stage, const QString& path, const QString& emoji);
    QWidget* buildColumn(QWidget* parent);
    // The column's parts, top to bottom; each keeps the pointers render() sets.
    QLayout* buildTopRow();
    QWidget* buildPartner();
    QWidget* buildHint();
    QWidget* buildLearner();
    QWidget* buildIdeas();
    QWidget* buildGuide();
    QWidget* buildRecording();
    QWidget* buildNextGoal();
    QWidget* buildStatus();
    QWidget* buildTyping();
    QLayout* buildControls();
    kit::GlassOptions frosted(kit::GlassOptions options);
    void renderIdeas();
    void renderGuideHeard();

    ConversationScreen* s_;
    kit::PhoneFrame* frame_ = nullptr;
    QWidget* stage_ = nullptr;
    QWidget* errorPage_ = nullptr;
    PmProblem* problem_ = nullptr;
    PmImage* picture_ = nullptr;
    QImage shade_;  // the night shade over the picture, drawn once per size

    PmText* place_ = nullptr;
    PmText* title_ = nullptr;
    PmChip* captionsChip_ = nullptr;
    GoalBars* bars_ = nullptr;

    kit::Glass* partner_ = nullptr;
    PmLabel* character_ = nullptr;
    PmText* moodLine_ = nullptr;
    kit::Karaoke* line_ = nullptr;
    Meaning* gloss_ = nullptr;
    PmText* listen_ = nullptr;

    kit::Glass* hintPanel_ = nullptr;
    PmText* hintText_ = nullptr;
    PmText* hintStart_ = nullptr;
    Meaning* hintGloss_ = nullptr;

    Bubble* learner_ = nullptr;
    PmText* learnerText_ = nullptr;
    Meaning* learnerGloss_ = nullptr;

    kit::Glass* ideasPanel_ = nullptr;
    QScrollArea* ideasScroll_ = nullptr;
    std::vector<Json> ideasShown_;  // the list the body was built from
    bool ideasBuilt_ = false;

    kit::Glass* guidePanel_ = nullptr;
    LiveWords* guideWords_ = nullptr;
    PmText* guideMeaning_ = nullptr;
    PmText* guideSound_ = nullptr;

    QWidget* recHolder_ = nullptr;
    Bubble* recording_ = nullptr;
    PmText* liveText_ = nullptr;
    kit::WaveBars* wave_ = nullptr;

    kit::Glass* nextGoal_ = nullptr;
    RunsText* nextGoalText_ = nullptr;
    PmText* status_ = nullptr;

    QWidget* typingRow_ = nullptr;
    QLineEdit* input_ = nullptr;

    kit::GmChip* ideasChip_ = nullptr;
    kit::GmChip* hintChip_ = nullptr;
    kit::GmChip* againChip_ = nullptr;
    kit::GmChip* typeChip_ = nullptr;
    kit::MicButton* mic_ = nullptr;
};
