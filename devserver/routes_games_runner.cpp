// The voice runner: words and short phrases to say, eight at each play, taken in turn
// from the list (Account::state["runner_next"] is where the next play starts).

#include "devserver/server.h"

namespace {

constexpr size_t kPerPlay = 8;

Routes runner([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/games/runner"), [&s](Request& r) {
        const Json all = s.content(QStringLiteral("games/runner/words"));
        Json words = Json::array();
        if (all.is_object() && all.contains("words") && all["words"].is_array() && !all["words"].empty()) {
            const Json& list = all["words"];
            Json& state = r.account->state;
            const size_t from = size_t(state.value("runner_next", 0LL)) % list.size();
            for (size_t i = 0; i < std::min(kPerPlay, list.size()); ++i) {
                const Json& w = list[(from + i) % list.size()];
                Json word = Json::object();
                word["fr"] = w.value("fr", std::string());
                word["en"] = w.value("en", std::string());
                if (w.contains("audio")) word["audio"] = w["audio"];
                words.push_back(std::move(word));
            }
            state["runner_next"] = qint64((from + kPerPlay) % list.size());
        }
        return Reply::json(Json{{"words", words}});
    });
});

}  // namespace
