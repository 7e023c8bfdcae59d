// The newsroom's writing tasks: story starts and readers' letters. The editor that
// corrects them is shared with the exam (routes_editor.cpp).

#include "devserver/server.h"

namespace {

Routes newsroom([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/games/newsroom"), [&s](Request&) {
        Json reply = Json::object();
        reply["tasks"] = s.content(QStringLiteral("games/newsroom")).value("tasks", Json::array());
        return Reply::json(reply);
    });
});

}  // namespace
