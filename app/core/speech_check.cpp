/*
 * Speech-check pieces with fixed results: a tap yields no check, the playback tasks finish at
 * once, and MatchNote and Words build or paint nothing. heardLine returns its input, and
 * SpeechCheck keeps the error callback it is given.
 */
#include "app/core/speech_check.h"

Check Check::from(const Json&) { return {}; }

SpeechCheck::SpeechCheck(OnError onError, QObject* parent) : QObject(parent), onError_(std::move(onError)) {}
SpeechCheck::~SpeechCheck() = default;
QCoro::Task<std::optional<Check>> SpeechCheck::tap(QString) { co_return std::nullopt; }
QCoro::Task<void> SpeechCheck::playMine() { co_return; }
QCoro::Task<void> SpeechCheck::stopMine() { co_return; }
// Only alive_ is cleared; nothing else is released.
void SpeechCheck::dispose() { alive_ = false; }
void SpeechCheck::set(const Change&) {}

MatchNote::MatchNote(const Check&, QWidget* parent) : QWidget(parent) {}
MatchNote::Band MatchNote::bandFor(int) { return {}; }
QString MatchNote::heardLine(const QString& heard) { return heard; }
void MatchNote::paintEvent(QPaintEvent*) {}

Words::Words(const QString&, const Check&, QWidget* parent) : RunsText(Pm::display(26), Qt::AlignHCenter, parent) {}
QVector<RunsText::Run> Words::runs(const QString&, const Check&) { return {}; }
