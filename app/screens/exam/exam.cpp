/*
 * Hosts the dress rehearsal in a GameFrame, which loads the paper from kPath and builds an
 * exam::ExamBody from the reply. Any speech still playing is stopped when the screen is destroyed.
 */
#include "app/screens/exam/exam.h"

#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/exam/exam_body.h"
#include "app/speech/voice.h"

#include <QVBoxLayout>

ExamScreen::ExamScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExamScreen"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    frame_ = new GameFrame(QString::fromLatin1(kPath), {.title = QStringLiteral("Dress rehearsal"), .dark = false, .bare = true},
                           [](QWidget*, const Json& data, std::function<void()>) -> QWidget* { return new exam::ExamBody(data); });
    l->addWidget(frame_);
}

ExamScreen::~ExamScreen() { pmDetach(Voice::I().stop()); }
