// The debate arena's list: a friend to win over and what to propose. Each debate is a
// mission of content/talk/debate.json under its id, played by the conversation engine.

#include "devserver/server.h"

namespace {

Routes debates([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/games/debates"), [&s](Request&) {
        Json reply = Json::object();
        reply["debates"] = s.content(QStringLiteral("games/debates")).value("debates", Json::array());
        return Reply::json(reply);
    });
});

}  // namespace
