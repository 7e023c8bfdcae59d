/*
 * Sends gloss requests in batches. Each ask files its callback under the key in waiters and queues
 * the key's text only on the key's first ask, then arms a single-shot timer unless one is pending.
 * flush takes up to kBatch queued texts, re-arms the timer while more remain, and hands the batch
 * to sendBatch. sendBatch posts the texts, pairs the replies with them by position, caches the
 * non-empty glosses and calls every waiter of each key; one static State holds all of this.
 */
#include "app/speech/meanings.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/base/json.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

struct Queued {
    QString key;
    QString text;
};

// A key stays in waiters from its first ask until its batch is answered, so a second ask for it
// only adds a callback; timerPending keeps one timer armed at a time.
struct State {
    QHash<QString, QString> cache;
    std::vector<Queued> queue;
    QHash<QString, std::vector<Meanings::Callback>> waiters;
    bool timerPending = false;
};

State& state() {
    static State s;
    return s;
}

void startTimer(void (*flush)()) {
    state().timerPending = true;
    QTimer::singleShot(Meanings::kWindowMs, QCoreApplication::instance(), flush);
}

// The batch is taken by value because the request outlives the flush that made it.
QCoro::Task<void> sendBatch(std::vector<Queued> batch) {
    QStringList glosses;
    try {
        Json texts = Json::array();
        for (const auto& q : batch) texts.push_back(ss(q.text));
        Json body = Json::object();
        body["texts"] = std::move(texts);
        const Json reply = co_await Api::I().post(QStringLiteral("/api/meaning"), std::move(body));
        const Json& list = field(reply, "meanings");
        if (list.is_array())
            for (const Json& g : list) glosses << str(g);
    } catch (...) {
        glosses.clear();  // every waiter of the batch gets the empty text
    }
    for (size_t i = 0; i < batch.size(); ++i) {
        // Replies are matched by index: 5 texts and 3 glosses leave texts 4 and 5 with the empty
        // text.
        const QString gloss = qsizetype(i) < glosses.size() ? glosses[qsizetype(i)] : QString();
        // Empty glosses are not cached, so a later ask for that key tries the server again.
        if (!gloss.isEmpty()) state().cache.insert(batch[i].key, gloss);
        // take removes the key from waiters, so a later ask for it queues a new request.
        const auto callbacks = state().waiters.take(batch[i].key);
        for (const auto& cb : callbacks)
            if (cb) cb(gloss);
    }
}

QString& languageCode() {
    static QString code = QStringLiteral("en");
    return code;
}

}  // namespace

void Meanings::setLanguage(const QString& code) { languageCode() = code; }

QString Meanings::language() { return languageCode(); }

// With the default language, "  bonjour " gives "en|bonjour", so a change of language never reuses
// glosses cached for another one.
QString Meanings::keyFor(const QString& text) { return languageCode() + QLatin1Char('|') + text.trimmed(); }

std::optional<QString> Meanings::cached(const QString& key) {
    auto it = state().cache.constFind(key);
    if (it == state().cache.constEnd()) return std::nullopt;
    return *it;
}

void Meanings::ask(const QString& key, const QString& text, Callback callback) {
    State& s = state();
    if (!s.waiters.contains(key)) {
        s.waiters.insert(key, {});
        s.queue.push_back({key, text});
    }
    s.waiters[key].push_back(std::move(callback));
    // The window opens at the first ask after a flush; asks within the next 30 ms join the same
    // batch.
    if (!s.timerPending) startTimer(&Meanings::flush);
}

void Meanings::flush() {
    State& s = state();
    s.timerPending = false;
    // 95 queued texts go as batches of 40, 40 and 15, one per timer tick.
    const size_t n = std::min<size_t>(s.queue.size(), kBatch);
    std::vector<Queued> batch(s.queue.begin(), s.queue.begin() + qsizetype(n));
    s.queue.erase(s.queue.begin(), s.queue.begin() + qsizetype(n));
    if (!s.queue.empty()) startTimer(&Meanings::flush);
    if (!batch.empty()) pmDetach(sendBatch(std::move(batch)));
}
