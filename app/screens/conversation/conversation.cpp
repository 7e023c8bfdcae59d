/*
 * Runs a live conversation session against the server. start posts the session, opened stores the
 * partner's line, goals and mood, and speakLine plays the line through Voice; when it ends, spoken
 * opens the microphone. A turn comes from tapMic (record, then a transcript or the audio) or from
 * sendTyped, and send posts it; answered takes the reply, toasts a newly reached goal and speaks
 * the next line. This loops until a reply says over, when finish posts the finish and showReplay
 * puts the replay in the page's place. Every change goes through changed, which redraws the view
 * and emits stateChanged.
 */
#include "app/screens/conversation/conversation.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/conversation/conversation_view.h"
#include "app/screens/conversation/leave_sheet.h"
#include "app/screens/conversation/replay.h"
#include "app/session/goal_text.h"
#include "app/session/state.h"
#include "app/speech/voice.h"
#include "app/ui/kit/toast.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QHash>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace kit;

const QString ConversationScreen::kGeneric = QStringLiteral("Something went wrong. Please try again.");

namespace {

const QString kYourTurn = QStringLiteral("Your turn. Tap to speak");

// A reply the page can use: a map with a "say" text (a number reads as its text).
Json replyWithSay(const Json& reply) {
    // Only a map with a non-null "say" passes; anything else becomes an ApiError carrying
    // kGeneric, so the caller's failure branch shows the generic sentence.
    if (!reply.is_object() || !reply.contains("say") || reply["say"].is_null()) throw ApiError(0, ConversationScreen::kGeneric);
    return reply;
}

std::optional<qint64> wholeNumber(const Json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_unsigned()) return qint64(v.get<quint64>());
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Floats count only when finite, integral and under 9e15 in size, below 2^53 where every
        // such double is an exact integer: 42.0 gives 42, while 42.5 or infinity give nothing.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) return qint64(d);
    }
    return std::nullopt;
}

QString audioOf(const Json& reply) {
    const Json& a = field(reply, "audio");
    // An "audio" value that is not a string gives an empty path.
    return a.is_string() ? qs(a.get<std::string>()) : QString();
}

// A recording still running when the page goes: stopped, and what it held dropped.
QCoro::Task<void> dropRecording() {
    if (Voice::I().isRecording()) {
        // The recording is stopped only so the microphone closes; its result is thrown away.
        [[maybe_unused]] auto dropped = co_await Voice::I().stopRecording();
    }
}

// The opening of a session: a reply with a line to say and a whole-number id.
QCoro::Task<Json> openSession(Json body) {
    const Json raw = co_await Api::I().post(QStringLiteral("/api/sessions"), body);
    Json reply = replyWithSay(raw);
    // A session with no usable id fails here, because every later call to path() builds its URL
    // from sessionId_.
    if (!wholeNumber(field(reply, "id"))) throw ApiError(0, ConversationScreen::kGeneric);
    co_return reply;
}

// The partner's answer to a turn: the recording uploaded, or the words sent as JSON.
QCoro::Task<Json> turnReply(QString path, std::optional<QString> text, std::optional<double> seconds, std::optional<Recording> audio) {
    Json reply;
    // An audio recording is uploaded as raw bytes with its mime type; otherwise the turn goes as a
    // JSON body from turnBody. Both replies must pass replyWithSay.
    if (audio) {
        reply = co_await Api::I().upload(path, audio->bytes, audio->mime);
    } else {
        const Json body = ConversationScreen::turnBody(text.value_or(QString()), seconds);
        reply = co_await Api::I().post(path, body);
    }
    co_return replyWithSay(reply);
}

// The record of a finished session: a map.
QCoro::Task<Json> finishRecord(QString path) {
    const Json reply = co_await Api::I().post(path);
    // A finish record that is not a map fails with the generic message.
    if (!reply.is_object()) throw ApiError(0, ConversationScreen::kGeneric);
    co_return asMap(reply);
}

}  // namespace

// ---- Rules

QString ConversationScreen::moodSign(const QString& mood) {
    static const QHash<QString, QString> signs = {
        {QStringLiteral("welcoming"), QStringLiteral("😊")}, {QStringLiteral("friendly"), QStringLiteral("🙂")}, {QStringLiteral("stressed"), QStringLiteral("😟")},
        {QStringLiteral("confused"), QStringLiteral("😕")},  {QStringLiteral("relieved"), QStringLiteral("😌")},    {QStringLiteral("happy"), QStringLiteral("😄")},
        {QStringLiteral("impatient"), QStringLiteral("😤")}, {QStringLiteral("curious"), QStringLiteral("🤔")},  {QStringLiteral("unconvinced"), QStringLiteral("🤨")},
        {QStringLiteral("convinced"), QStringLiteral("😃")}, {QStringLiteral("nervous"), QStringLiteral("😬")},
    };
    // Any mood outside the table, the empty string included, gets the slight smile.
    return signs.value(mood, QStringLiteral("🙂"));
}

// For example 1.0 gives 0.85, 0.6 gives 0.45 raised to 0.5, and 1.3 gives 1.15 lowered to 1.0.
double ConversationScreen::againSpeed(double speed) { return std::clamp(speed - 0.15, 0.5, 1.0); }

bool ConversationScreen::leaveAsks(const QString& heard, const QVector<bool>& done) { return !heard.isEmpty() || done.contains(true); }

std::optional<int> ConversationScreen::reachedGoal(const QVector<bool>& before, const QVector<bool>& after, int goals) {
    // Only indices below both after's size and goals are checked, and an index past before's end
    // counts as not done before: before [true,false], after [true,true,true] with 3 goals gives 1.
    for (int i = 0; i < std::min<int>(after.size(), goals); ++i)
        if (after[i] && !(i < before.size() && before[i])) return i;
    return std::nullopt;
}

QVector<bool> ConversationScreen::doneFlags(const Json& goalsDone, int goals) {
    QVector<bool> flags;
    if (!goalsDone.is_array()) return flags;
    for (const Json& v : goalsDone) {
        // At most goals flags are kept, and anything but a JSON true becomes false:
        // [true,"yes",false,true] with 3 goals gives [true,false,false]; a shorter array gives
        // fewer flags.
        if (flags.size() >= goals) break;
        flags.push_back(v.is_boolean() && v.get<bool>());
    }
    return flags;
}

Json ConversationScreen::turnBody(const QString& text, std::optional<double> seconds) {
    Json body = Json::object();
    body["text"] = ss(text);
    // The key is present only when seconds are given, that is for a live transcript.
    if (seconds) body["spoken_seconds"] = double(*seconds);
    return body;
}

// For example 2350 ms gives 2.35 s.
double ConversationScreen::spokenSeconds(const Recording& r) { return double(r.duration.count()) / 1000.0; }

std::vector<Json> ConversationScreen::ideasOf(const Json& reply) { return asMaps(field(reply, "options")); }

ConversationScreen::Controls ConversationScreen::controlsFor(MicState s, bool ideasBusy) {
    Controls c;
    // In waiting and thinking nothing acts; while recording only the microphone (to stop) and the
    // typed send stay on, and ideas also need no suggest request under way.
    c.mic = s == MicState::ready || s == MicState::recording;
    c.ideas = s == MicState::ready && !ideasBusy;
    c.hint = s == MicState::ready;
    c.again = s == MicState::ready;
    c.typedSend = s == MicState::ready || s == MicState::recording;
    return c;
}

// ---- Page

ConversationScreen::ConversationScreen(const QString& k, int l, const std::optional<QString>& r, QWidget* parent) : QWidget(parent), kind(k), level(l), ref(r) {
    setObjectName(QStringLiteral("conversationScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new ConversationView(this);
    layout->addWidget(view_);
    // Esc and Alt+Left never close the page by themselves: they ask as the close chip does.
    QPointer<ConversationScreen> self(this);
    // The guard keeps a back request that lands after the page is gone from touching it.
    Navigator::refuseBack(this, [self] {
        if (self) self->leave();
    });
    // The first render shows the "Connecting…" state before start posts the session.
    view_->render();
    start();
}

ConversationScreen::~ConversationScreen() {
    // On the way out the loudness link is cut, and any recording and spoken line are stopped in
    // detached tasks, since the page cannot await them.
    stopLevel();
    pmDetach(dropRecording());
    pmDetach(Voice::I().stop());
}

PageRoute ConversationScreen::route(const QString& kind, int level, std::optional<QString> ref) {
    // The route carries the conversation's own transition.
    return {new ConversationScreen(kind, level, ref), {.transition = Transition::Conversation}};
}

void ConversationScreen::changed() {
    if (view_) view_->render();
    emit stateChanged();
}

// Callers must have a session: for id 42 and "turn" this gives "/api/sessions/42/turn".
QString ConversationScreen::path(const char* action) const { return QStringLiteral("/api/sessions/%1/%2").arg(*sessionId_).arg(QLatin1String(action)); }

void ConversationScreen::stopLevel() {
    if (levelSub_) QObject::disconnect(levelSub_);
    levelSub_ = {};
}

void ConversationScreen::closePage() {
    if (auto* nav = Navigator::of(this)) nav->close(this);
}

QString ConversationScreen::typedText() const { return view_ ? view_->typed() : QString(); }
void ConversationScreen::setTypedText(const QString& text) {
    if (view_) view_->setTyped(text);
}

void ConversationScreen::retryStart() { start(); }

void ConversationScreen::start() {
    // Clearing the earlier error lets the view show the connecting state again on a retry.
    startError_.reset();
    status_ = QStringLiteral("Connecting…");
    changed();
    Json body = Json::object();
    body["kind"] = ss(kind);
    if (ref) body["ref"] = ss(*ref);
    else body["ref"] = nullptr;
    body["level"] = level;
    pmStart<Json>(
        this, openSession(body), [this](Json reply) { opened(reply); },
        [this](const QString& message) {
            // The session stays unset, so every control that needs sessionId_ does nothing until a
            // retry works.
            startError_ = message;
            changed();
        });
}

void ConversationScreen::opened(const Json& reply) {
    // openSession has already checked the id, so the session is set from here on.
    sessionId_ = wholeNumber(reply["id"]);
    meta_ = asMap(field(reply, "meta"));
    goals_.clear();
    if (field(reply, "goals").is_array())
        for (const Json& g : reply["goals"]) goals_.push_back(g);
    // One false flag per goal; later replies replace them through doneFlags.
    done_ = QVector<bool>(int(goals_.size()), false);
    say_ = str(reply["say"]);
    gloss_ = str(field(reply, "meaning"));
    // A reply with no mood keeps the page on "welcoming".
    mood_ = str(field(reply, "mood"), QStringLiteral("welcoming"));
    audio_ = audioOf(reply);
    changed();
    speakLine();
}

Voice::SpeakOptions ConversationScreen::lineOptions() {
    Voice::SpeakOptions options;
    options.audioPath = audio_;
    // The voice holds the callback; it may report after the page is gone.
    QPointer<ConversationScreen> self(this);
    // Each progress report is stored and only the lit words are redrawn, not the whole view.
    options.onProgress = [self](double p) {
        if (!self) return;
        self->karaoke_ = p;
        if (self->view_) self->view_->renderKaraoke();
    };
    return options;
}

void ConversationScreen::speakLine() {
    // The epoch is taken now so spoken can tell whether finishing began while the line played.
    const int epoch = epoch_;
    mic_ = MicState::waiting;
    status_ = str(field(meta_, "character")) + QStringLiteral(" is speaking…");
    karaoke_ = 0;
    changed();
    // spoken runs once the voice has finished the line.
    pmStart(this, Voice::I().speak(say_, lineOptions()), [this, epoch] { spoken(epoch); });
}

void ConversationScreen::spoken(int epoch) {
    karaoke_ = 1;
    // Once finishing has begun (the line was cut by it), the replay's preparation owns the
    // page, and a finish that failed meanwhile keeps its message.
    if (finishing_ || epoch != epoch_) {
        changed();
        return;
    }
    // When the reply said the session is over, the microphone stays closed after the last line and
    // finishing starts on its own.
    if (over_) {
        mic_ = MicState::waiting;
        status_.clear();
        changed();
        pmSpawn(this, finish());
        return;
    }
    // Only here, after a normal line, does the learner get the microphone.
    mic_ = MicState::ready;
    status_ = kYourTurn;
    changed();
}

void ConversationScreen::micTap() {
    // Taps while waiting or thinking are ignored; tapMic decides from mic_ whether this tap starts
    // or stops a recording.
    if (mic_ == MicState::ready || mic_ == MicState::recording) pmSpawn(this, tapMic());
}

QCoro::Task<void> ConversationScreen::tapMic() {
    QPointer<ConversationScreen> self(this);
    // The epoch is taken before the first await, so a finish that begins meanwhile is noticed
    // afterwards.
    const int epoch = epoch_;
    try {
        if (mic_ == MicState::ready) {
            // A second tap while the microphone opens (a double click) is the same tap.
            if (micOpening_) co_return;
            micOpening_ = true;
            const bool started = co_await Voice::I().startRecording();
            // The page may be destroyed while the microphone opens; the guard comes before any
            // member is touched.
            if (!self) co_return;
            micOpening_ = false;
            // Something else moved the page on while the microphone opened (a typed answer, finishing).
            if (mic_ != MicState::ready || finishing_ || epoch != epoch_) {
                if (started) co_await dropRecording();
                co_return;
            }
            if (started) {
                // The link is kept in levelSub_ so stopLevel can cut it when the recording stops
                // or the page finishes.
                levelSub_ = connect(&Voice::I(), &Voice::loudness, this, [this](double v) {
                    level_ = v;
                    if (view_) view_->renderLevel();
                });
                mic_ = MicState::recording;
                status_ = QStringLiteral("Listening… tap when you finish");
                hint_.reset();
                heard_.clear();
                ideas_.reset();
            } else {
                // When the microphone cannot start, the page switches to typing and mic_ stays
                // ready.
                typing_ = true;
                status_ = QStringLiteral("No microphone. Type your answer instead");
            }
            changed();
            co_return;
        }
        if (mic_ != MicState::recording) co_return;
        stopLevel();
        // No second stop while this one runs; from here to the reply the turn is on its way.
        mic_ = MicState::thinking;
        status_ = QStringLiteral("Thinking…");
        changed();
        std::optional<Recording> rec = co_await Voice::I().stopRecording();
        if (!self) co_return;
        // Finishing has already dropped the recording and taken the page, so this turn is
        // abandoned.
        if (finishing_ || epoch != epoch_) co_return;
        if (!rec) {
            // An empty recording gives the turn back with a prompt to try again.
            mic_ = MicState::ready;
            status_ = QStringLiteral("We did not hear anything. Tap to try again");
            level_ = 0;
            changed();
            co_return;
        }
        // A recording with a transcript is sent as text with its length in seconds; one without is
        // uploaded as audio.
        if (!rec->text.isEmpty()) send(rec->text, spokenSeconds(*rec), std::nullopt);
        else send(std::nullopt, std::nullopt, std::move(rec));
    } catch (...) {
        // Nothing here fails by design: the page is given back to the learner, and the
        // fault goes on to the escape handler.
        if (self) {
            micOpening_ = false;
            if (!finishing_ && epoch == epoch_) {
                mic_ = MicState::ready;
                status_ = kGeneric;
                changed();
            }
        }
        // The fault is rethrown after the page is given back.
        throw;
    }
}

void ConversationScreen::sendTyped() {
    const QString text = typedText().trimmed();
    if (text.isEmpty()) return;
    // While the partner speaks or a turn is on its way, the typed text stays in the field.
    if (mic_ == MicState::thinking || mic_ == MicState::waiting) return;
    if (mic_ == MicState::recording) {
        // The microphone would otherwise go on streaming, unseen.
        stopLevel();
        pmDetach(dropRecording());
    }
    // The field is cleared for the next turn; the text stays here until the turn is taken,
    // and comes back to the field when it fails.
    unsent_ = typedText();
    setTypedText({});
    // The keyboard leaves the field while the turn is on its way, and comes back to it with
    // the reply when it was there (the next turn is typed there too).
    typedHadFocus_ = view_ && view_->typedHasFocus();
    if (view_) view_->dropFocus();
    send(text, std::nullopt, std::nullopt);
}

void ConversationScreen::send(std::optional<QString> text, std::optional<double> seconds, std::optional<Recording> audio) {
    // With no session yet there is nothing to send the turn to.
    if (!sessionId_) return;
    const int epoch = epoch_;
    mic_ = MicState::thinking;
    status_ = QStringLiteral("Thinking…");
    level_ = 0;
    hint_.reset();
    ideas_.reset();
    // A typed or transcribed turn shows at once as heard; an audio turn keeps heard_ as it was
    // (cleared when recording began) until the reply.
    if (text) heard_ = *text;
    changed();
    // A reply landing while the replay is being prepared, or after it failed, changes nothing any more.
    pmStart<Json>(
        this, turnReply(path("turn"), text, seconds, std::move(audio)),
        [this, epoch](Json reply) {
            if (finishing_ || epoch != epoch_) return;
            unsent_.reset();
            answered(reply);
            // The keyboard goes back to the field only when it was there at sending and no visible
            // widget of this page holds it now.
            if (std::exchange(typedHadFocus_, false) && view_) {
                const QWidget* focused = QApplication::focusWidget();
                if (!focused || !isAncestorOf(focused) || !focused->isVisible()) view_->focusTyped();
            }
        },
        [this, epoch](const QString& message) {
            if (finishing_ || epoch != epoch_) return;
            mic_ = MicState::ready;
            status_ = message;
            changed();
            // On failure the microphone is ready again, the status shows the message and the typed
            // text returns.
            giveBackUnsent();
        });
}

void ConversationScreen::giveBackUnsent() {
    typedHadFocus_ = false;
    // Taking unsent_ clears it, so the text is given back at most once.
    const std::optional<QString> text = std::exchange(unsent_, std::nullopt);
    if (!text || !view_) return;
    // What the learner has typed since stays; the keyboard comes back to the field unless
    // it went somewhere else on the page meanwhile.
    if (typedText().trimmed().isEmpty()) setTypedText(*text);
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused) || !focused->isVisible()) view_->focusTyped();
}

void ConversationScreen::answered(const Json& reply) {
    // The flags before the reply are kept so the newly reached goal can be found.
    const QVector<bool> before = done_;
    heard_ = str(field(reply, "heard"));
    say_ = str(reply["say"]);
    gloss_ = str(field(reply, "meaning"));
    // A missing or null mood keeps the current mood.
    if (reply.contains("mood") && !reply["mood"].is_null()) mood_ = str(reply["mood"]);
    audio_ = audioOf(reply);
    // Without "goals_done" the flags stay as they were; with it they are replaced whole.
    if (reply.contains("goals_done")) done_ = doneFlags(reply["goals_done"], int(goals_.size()));
    // The session is over only for a JSON true.
    over_ = field(reply, "over").is_boolean() && reply["over"].get<bool>();
    // A chosen idea belongs to the previous line and is dropped.
    guide_.reset();
    changed();
    // Only the first newly reached goal gets a toast, even when a reply completes several.
    if (const auto reached = reachedGoal(before, done_, int(goals_.size()))) {
        pmToast(this, QStringLiteral("✓ ") + goalText(goals_[size_t(*reached)]));
        if (view_) view_->placeToast(Toast::current(this));
    }
    // The new line ends in spoken, which opens the microphone or, when over_, starts finishing.
    speakLine();
}

void ConversationScreen::speakAgain() {
    // Only from the ready state, so it never cuts a line or a turn under way.
    if (mic_ != MicState::ready) return;
    const int epoch = epoch_;
    mic_ = MicState::waiting;
    karaoke_ = 0;
    status_ = QStringLiteral("Once more, slowly…");
    changed();
    Voice::SpeakOptions options = lineOptions();
    // For example a speed of 1.0 replays at 0.85.
    options.speedOverride = againSpeed(Voice::I().speed());
    pmStart(this, Voice::I().speak(say_, options), [this, epoch] {
        if (finishing_ || epoch != epoch_) return;
        mic_ = MicState::ready;
        status_ = kYourTurn;
        karaoke_ = 1;
        changed();
    });
}

void ConversationScreen::askHint() {
    if (!sessionId_) return;
    // "…" stands in the hint's place while the request runs.
    hint_ = QStringLiteral("…");
    hintStart_.reset();
    changed();
    pmStart<Json>(
        this, Api::I().post(path("hint")),
        [this](Json reply) {
            const Json& h = field(reply, "hint");
            const Json& s = field(reply, "start");
            const Json& g = field(reply, "start_meaning");
            // Null fields become empty optionals, so the view can leave them out.
            hint_ = h.is_null() ? std::nullopt : std::optional<QString>(str(h));
            hintStart_ = s.is_null() ? std::nullopt : std::optional<QString>(str(s));
            hintStartGloss_ = g.is_null() ? std::nullopt : std::optional<QString>(str(g));
            changed();
        },
        [this](const QString& message) {
            // A failure message is shown where the hint would be.
            hint_ = message;
            changed();
        });
}

void ConversationScreen::toggleIdeas() {
    if (!sessionId_ || ideasBusy_) return;
    // With ideas open, the tap only closes them, with no request.
    if (ideas_) {
        ideas_.reset();
        changed();
        return;
    }
    ideasBusy_ = true;
    // Opening ideas closes the hint, so only one of them shows.
    hint_.reset();
    changed();
    pmStart<Json>(
        this, Api::I().post(path("suggest")),
        [this](Json reply) {
            ideas_ = ideasOf(reply);
            ideasBusy_ = false;
            changed();
        },
        [this](const QString& message) {
            // Ideas that fail are reported in a toast, and the ideas stay closed.
            pmToast(this, message, true);
            if (view_) view_->placeToast(Toast::current(this));
            ideasBusy_ = false;
            changed();
        });
}

void ConversationScreen::chooseIdea(const Json& idea) {
    // The chosen idea guides the learner until the next reply or closeGuide.
    guide_ = asMap(idea);
    ideas_.reset();
    status_ = QStringLiteral("Tap the orange button and say it");
    changed();
}

void ConversationScreen::hearIdea(const Json& idea) {
    const QString fr = str(field(idea, "fr"));
    Json body = Json::object();
    body["text"] = ss(fr);
    body["voice"] = "agnes";
    // Without the server's recording the French voice says it.
    pmStart<Json>(
        this, Api::I().post(QStringLiteral("/api/say"), body),
        [fr](Json reply) {
            Voice::SpeakOptions options;
            options.audioPath = audioOf(reply);
            // The line is spoken with the server's recording path from the reply; when the request
            // fails, the voice speaks the text without it.
            pmDetach(Voice::I().speak(fr, options));
        },
        [fr](const QString&) { pmDetach(Voice::I().speak(fr)); });
}

void ConversationScreen::closeHint() {
    hint_.reset();
    changed();
}
void ConversationScreen::closeIdeas() {
    ideas_.reset();
    changed();
}
void ConversationScreen::closeGuide() {
    guide_.reset();
    changed();
}
void ConversationScreen::setTyping(bool on) {
    typing_ = on;
    changed();
}
void ConversationScreen::toggleCaptions() {
    captions_ = !captions_;
    changed();
}

void ConversationScreen::leave() {
    // With nothing heard and no goal done there is nothing to lose, so the page closes at once.
    if (!leaveAsks(heard_, done_)) {
        closePage();
        return;
    }
    Navigator* nav = Navigator::of(this);
    // Only one leave sheet at a time, and none without a navigator.
    if (sheetOpen_ || !nav) return;
    sheetOpen_ = true;
    pmStart<Json>(
        this, nav->sheet(new LeaveSheet(finishFailed_)),
        [this](Json answer) {
            sheetOpen_ = false;
            // Any other answer leaves the page as it was.
            if (answer == LeaveSheet::kFinish) pmSpawn(this, finish());
            else if (answer == LeaveSheet::kLeave) closePage();
        },
        [this](const QString&) { sheetOpen_ = false; });
}

QCoro::Task<void> ConversationScreen::finish() {
    QPointer<ConversationScreen> self(this);
    // A second finish, or one with no session, does nothing.
    if (finishing_ || !sessionId_) co_return;
    finishing_ = true;
    // Bumping the epoch makes every turn callback still on its way change nothing.
    ++epoch_;
    status_ = QStringLiteral("Preparing your replay…");
    mic_ = MicState::thinking;
    stopLevel();
    changed();
    // The recording is dropped and the voice stopped before the finish is posted, so neither goes
    // on under the replay's preparation.
    if (Voice::I().isRecording()) co_await dropRecording();
    co_await Voice::I().stop();
    // The page may have gone during the awaits.
    if (!self) co_return;
    pmStart<Json>(
        this, finishRecord(path("finish")), [this](Json record) { pmSpawn(this, showReplay(record)); },
        [this](const QString& message) {
            // On failure finishing ends and the microphone is ready again, so the learner can go
            // on or leave; the epoch stays bumped, so replies from before are still ignored.
            finishing_ = false;
            finishFailed_ = true;
            status_ = message;
            mic_ = MicState::ready;
            changed();
        });
}

QCoro::Task<void> ConversationScreen::showReplay(Json record) {
    QPointer<ConversationScreen> self(this);
    try {
        // Only ApiError is caught; a failed refresh does not stop the replay.
        co_await App::I().refresh();
    } catch (const ApiError&) {
        // The replay shows the finish record; the totals catch up at the next refresh.
    }
    if (!self) co_return;
    Navigator* nav = Navigator::of(this);
    if (!nav) co_return;
    // The navigator owns the replay, and outlives this page, which the replacement ends.
    pmStart<Json>(nav, nav->replace(this, new ReplayScreen(record, kind, ref, level)), {});
}
