// First run: the public tutor list and greetings, the level check and e-mail sign-in.

#include "devserver/server.h"

#include <QRegularExpression>

namespace {

// Accounts listed in content/accounts.json exist on every server, also after a reset.
void ensureSeeded(DevServer& s) {
    // Runs on every login, so it must stay cheap and must not duplicate anything. When the content
    // is missing or shaped wrongly, it seeds nothing.
    const Json seeds = s.content(QStringLiteral("accounts"));
    if (!seeds.is_object() || !seeds.contains("accounts") || !seeds["accounts"].is_array()) return;
    for (const Json& seed : seeds["accounts"]) {
        if (!seed.is_object() || !seed.contains("email") || !seed["email"].is_string()) continue;
        const QString email = QString::fromStdString(seed["email"].get<std::string>());
        // An address that already has an account is left as it is, so repeated calls add each seed
        // only once.
        if (s.accountByEmail(email)) continue;
        Account& a = s.createAccount(false);
        a.email = email;
        // Seeds carry only a salt and a PBKDF2 hash (hex), never the password itself.
        a.salt = QByteArray::fromHex(QByteArray::fromStdString(seed.value("salt", std::string())));
        // When "salt" or "password_hash" is absent, the value is empty. An empty hash makes login
        // refuse the account (see the check at login).
        a.passwordHash = QByteArray::fromHex(QByteArray::fromStdString(seed.value("password_hash", std::string())));
        // The seed's user fields are copied first, so the "guest" and "email" set below always
        // override whatever the seed gave for them.
        if (seed.contains("user") && seed["user"].is_object())
            for (auto it = seed["user"].begin(); it != seed["user"].end(); ++it) a.user[it.key()] = it.value();
        a.user["guest"] = false;
        a.user["email"] = email.toStdString();
    }
}

// Compares in time independent of where the first difference lies.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    // Only equal-length inputs reach the loop, which ORs every byte difference into one value
    // instead of stopping at the first mismatch.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The tutors are listed without their "hello" text, which only /api/public/tutor-hello hands out.
// Entries that are not objects are dropped.
Json tutorList(DevServer& s) {
    const Json c = s.content(QStringLiteral("first_run/tutors"));
    Json out = Json::array();
    if (!c.is_object() || !c.contains("tutors") || !c["tutors"].is_array()) return out;
    for (const Json& t : c["tutors"]) {
        if (!t.is_object()) continue;
        Json shown = t;
        shown.erase("hello");
        out.push_back(shown);
    }
    return out;
}

// Levels the check can give, from three questions per level.
std::string startLevel(const Json& correct) {
    // A level that is missing or not a number counts as 0 correct answers.
    auto count = [&](const char* level) { return correct.contains(level) && correct[level].is_number() ? correct[level].get<double>() : 0.0; };
    const double a1 = count("A1"), a2 = count("A2"), b1 = count("B1");
    // Each level needs the ones below it. For example, A1=3, A2=2, B1=1 gives "A2", while A1=1,
    // A2=3, B1=3 gives "A1".
    if (a1 >= 2 && a2 >= 2 && b1 >= 2) return "B1";
    if (a1 >= 2 && a2 >= 2) return "A2";
    return "A1";
}

Routes onboarding([](DevServer& s) {
    s.on(QStringLiteral("GET"), QStringLiteral("/api/public/tutors"), [&s](Request&) { return Reply::json(Json{{"tutors", tutorList(s)}}); });

    s.on(QStringLiteral("GET"), QStringLiteral("/api/public/tutor-hello"), [&s](Request& r) {
        const std::string id = r.query.queryItemValue(QStringLiteral("tutor"), QUrl::FullyDecoded).toStdString();
        const Json c = s.content(QStringLiteral("first_run/tutors"));
        if (c.is_object() && c.contains("tutors") && c["tutors"].is_array())
            for (const Json& t : c["tutors"])
                if (t.is_object() && t.value("id", std::string()) == id) {
                    Json hello = Json::object();
                    hello["text"] = t.value("hello", std::string());
                    // No recorded greeting is served, so "audio" is always null.
                    hello["audio"] = nullptr;
                    return Reply::json(hello);
                }
        return Reply::error(404, QStringLiteral("We do not know this tutor."));
    });

    s.authed(QStringLiteral("GET"), QStringLiteral("/api/placement"), [&s](Request&) {
        Json c = s.content(QStringLiteral("first_run/placement"));
        // Missing or malformed content still answers with an object holding an empty item list.
        if (!c.is_object()) c = Json{{"items", Json::array()}};
        return Reply::json(c);
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/placement"), [](Request& r) {
        const Json correct = r.json.is_object() && r.json.contains("correct") ? r.json["correct"] : Json();
        // Counts per level must be a JSON object. Any other value, or a body without "correct",
        // gets a 422.
        if (!correct.is_object()) return Reply::error(422, QStringLiteral("Please send the answers as counts per level."));
        const std::string level = startLevel(correct);
        // Each new answer replaces the previous placement, keeping both the raw counts and the
        // level derived from them.
        r.account->state["placement"] = Json{{"correct", correct}, {"start_level", level}};
        return Reply::json(Json{{"start_level", level}});
    });

    s.on(QStringLiteral("POST"), QStringLiteral("/api/auth/login"), [&s](Request& r) {
        // Seeding happens before the lookup, so seed accounts can sign in even on a fresh or reset
        // server.
        ensureSeeded(s);
        const Json& b = r.json;
        if (!b.is_object() || !b.contains("email") || !b["email"].is_string() || !b.contains("password") || !b["password"].is_string())
            return Reply::error(422, QStringLiteral("Please enter your e-mail and your password."));
        Account* a = s.accountByEmail(QString::fromStdString(b["email"].get<std::string>()));
        // The same answer for an unknown address and a wrong password.
        const QString password = QString::fromStdString(b["password"].get<std::string>());
        // A missing account, an account without a password hash, and a wrong password all fail
        // here with one identical 401.
        if (!a || a->passwordHash.isEmpty() || !sameBytes(DevServer::hashPassword(a->salt, password), a->passwordHash))
            return Reply::error(401, QStringLiteral("That e-mail and password do not match an account."));
        // A successful login returns a fresh token for the account together with its user object.
        return Reply::json(Json{{"token", s.issueToken(*a).toStdString()}, {"user", a->user}});
    });
});

}  // namespace
