// Accounts and the session: guest accounts, the user record, the Today data.

#include "devserver/server.h"

namespace {

// Members the learner may change through PUT /api/me.
bool writable(const std::string& key) {
    static const char* const keys[] = {"name", "lang", "tutor", "exam", "target_nclc", "target_date", "job",
                                       "speed", "start_level", "onboarded"};
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

Json homeFor(DevServer& s, Account& a) {
    Json home = s.content(QStringLiteral("today/home"));
    if (!home.is_object()) home = Json::object();
    Json reply = Json::object();
    reply["user"] = a.user;
    for (auto it = home.begin(); it != home.end(); ++it) reply[it.key()] = it.value();
    if (reply.contains("readiness") && reply["readiness"].is_object() && a.user.contains("target_nclc"))
        reply["readiness"]["target_nclc"] = a.user["target_nclc"];
    return reply;
}

Routes account([](DevServer& s) {
    s.on(QStringLiteral("POST"), QStringLiteral("/api/auth/guest"), [&s](Request&) {
        Account& a = s.createAccount(true);
        return Reply::json(Json{{"token", a.token.toStdString()}, {"user", a.user}});
    });
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/me"), [](Request& r) {
        return Reply::json(Json{{"user", r.account->user}});
    });
    s.authed(QStringLiteral("PUT"), QStringLiteral("/api/me"), [](Request& r) {
        if (!r.json.is_object()) return Reply::error(422, QStringLiteral("Please send your changes as an object."));
        for (auto it = r.json.begin(); it != r.json.end(); ++it)
            if (writable(it.key())) r.account->user[it.key()] = it.value();
        return Reply::json(Json{{"user", r.account->user}});
    });
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/home"), [&s](Request& r) {
        return Reply::json(homeFor(s, *r.account));
    });
});

}  // namespace
