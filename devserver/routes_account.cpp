// Accounts and the session: guest accounts, the user record and its checks, keeping a
// guest account with an e-mail, deleting an account.

#include "devserver/journal.h"
#include "devserver/server.h"

#include <QDate>
#include <QRegularExpression>
#include <QUuid>

namespace {

// What PUT /api/me accepts for a member; "" when the value is fine, else the sentence.
// Members that are not listed are not the learner's to change and are ignored.
std::optional<QString> refusal(const std::string& key, const Json& v) {
    // True only for a string exactly equal to one of the codes; case counts.
    auto oneOf = [&](std::initializer_list<const char*> codes) {
        if (!v.is_string()) return false;
        for (const char* c : codes)
            if (v.get<std::string>() == c) return true;
        return false;
    };
    // Length is counted in QString UTF-16 units, not UTF-8 bytes.
    auto textUpTo = [&](int limit) { return v.is_string() && QString::fromStdString(v.get<std::string>()).size() <= limit; };
    if (key == "name") {
        // The length is checked before trimming, but a name of spaces alone is refused.
        if (!textUpTo(40) || QString::fromStdString(v.get<std::string>()).trimmed().isEmpty()) return QStringLiteral("name must be a text of 1 to 40 characters.");
    } else if (key == "job") {
        if (!textUpTo(80)) return QStringLiteral("job must be a text of at most 80 characters.");
    } else if (key == "lang") {
        if (!oneOf({"en", "hi", "pa"})) return QStringLiteral("lang must be \"en\", \"hi\" or \"pa\".");
    } else if (key == "tutor") {
        // Only the shape of the id is checked here, not whether such a tutor exists.
        static const QRegularExpression id(QStringLiteral("^[a-z0-9_-]{1,40}$"));
        if (!v.is_string() || !id.match(QString::fromStdString(v.get<std::string>())).hasMatch()) return QStringLiteral("tutor must be a tutor's id.");
    } else if (key == "exam") {
        if (!oneOf({"tef", "tcf"})) return QStringLiteral("exam must be \"tef\" or \"tcf\".");
    } else if (key == "target_nclc") {
        // Only JSON integers pass; a float such as 5.0 is refused even within range.
        if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > 12) return QStringLiteral("target_nclc must be a whole number from 1 to 12.");
    } else if (key == "target_date") {
        // null is accepted and stored, clearing the date.
        if (v.is_null()) return std::nullopt;
        static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        const QString text = v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
        // The pattern only checks digit counts. QDate then refuses a month or day that does not
        // exist, even though it matches the pattern.
        if (!day.match(text).hasMatch() || !QDate::fromString(text, Qt::ISODate).isValid())
            return QStringLiteral("target_date must be a date written YYYY-MM-DD, or null.");
    } else if (key == "speed") {
        // Integers and floats both pass; the bounds 0.5 and 1.0 are inclusive.
        if (!v.is_number() || v.get<double>() < 0.5 || v.get<double>() > 1.0) return QStringLiteral("speed must be a number from 0.5 to 1.0.");
    } else if (key == "start_level") {
        if (!oneOf({"A0", "A1", "A2", "B1", "B2", "C1"})) return QStringLiteral("start_level must be one of A0, A1, A2, B1, B2 and C1.");
    } else if (key == "onboarded") {
        if (!v.is_boolean()) return QStringLiteral("onboarded must be true or false.");
    } else {
        // Unlisted keys pass the check; writable then keeps them from being stored.
        return std::nullopt;
    }
    return std::nullopt;
}

// Must list the same keys refusal checks. A key missing here is accepted by the check but silently
// dropped.
bool writable(const std::string& key) {
    static const char* const keys[] = {"name", "lang", "tutor", "exam", "target_nclc", "target_date", "job", "speed", "start_level", "onboarded"};
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

// An address the seeded accounts use counts as taken before anyone has signed in with it.
bool seededEmail(DevServer& s, const QString& email) {
    // Looks through the seeded accounts content for the address, compared without regard to case.
    const Json seeds = s.content(QStringLiteral("accounts"));
    if (!seeds.is_object() || !seeds.contains("accounts") || !seeds["accounts"].is_array()) return false;
    for (const Json& seed : seeds["accounts"])
        if (seed.is_object() && seed.contains("email") && seed["email"].is_string() &&
            QString::fromStdString(seed["email"].get<std::string>()).compare(email, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

Routes account([](DevServer& s) {
    // Each call makes a new guest account and returns a token for it along with its user record.
    s.on(QStringLiteral("POST"), QStringLiteral("/api/auth/guest"), [&s](Request&) {
        Account& a = s.createAccount(true);
        return Reply::json(Json{{"token", s.issueToken(a).toStdString()}, {"user", a.user}});
    });
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/me"), [](Request& r) {
        // Settles first, so the returned record's "xp" and "streak" match today.
        journal::settle(*r.account);
        return Reply::json(Json{{"user", r.account->user}});
    });
    s.authed(QStringLiteral("PUT"), QStringLiteral("/api/me"), [](Request& r) {
        if (!r.json.is_object()) return Reply::error(422, QStringLiteral("Please send your changes as an object."));
        // All or nothing: one refused member leaves the record as it was.
        for (auto it = r.json.begin(); it != r.json.end(); ++it)
            if (const auto why = refusal(it.key(), it.value())) return Reply::error(422, *why);
        // Every member passed the first loop, so this pass only writes. Values are stored exactly
        // as sent, and non-writable keys are skipped.
        for (auto it = r.json.begin(); it != r.json.end(); ++it)
            if (writable(it.key())) r.account->user[it.key()] = it.value();
        return Reply::json(Json{{"user", r.account->user}});
    });

    // A guest keeps the account by giving it an e-mail and a password.
    s.authed(QStringLiteral("POST"), QStringLiteral("/api/me/claim"), [&s](Request& r) {
        Account& a = *r.account;
        if (!a.guest) return Reply::error(409, QStringLiteral("This account is already saved with an e-mail."));
        const Json& b = r.json;
        // A missing or non-string email becomes empty and then fails the shape check.
        const QString email = b.is_object() && b.contains("email") && b["email"].is_string() ? QString::fromStdString(b["email"].get<std::string>()).trimmed() : QString();
        static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
        // The shape requires one @ with no whitespace and a dot after it. The 120 limit applies to
        // the trimmed text.
        if (!shape.match(email).hasMatch() || email.size() > 120) return Reply::error(422, QStringLiteral("Please enter a valid e-mail address."));
        // The password is not trimmed; its length is counted in UTF-16 units.
        if (!b.contains("password") || !b["password"].is_string() || QString::fromStdString(b["password"].get<std::string>()).size() < 6)
            return Reply::error(422, QStringLiteral("Your password needs 6 characters or more."));
        if (s.accountByEmail(email) || seededEmail(s, email)) return Reply::error(409, QStringLiteral("An account already uses this e-mail. Sign in with it instead."));
        // All checks come before this line, so a refused claim leaves the guest account untouched.
        a.guest = false;
        a.email = email;
        // Each claim gets a fresh random salt, the 16 bytes of a new UUID.
        a.salt = QUuid::createUuid().toRfc4122();
        a.passwordHash = DevServer::hashPassword(a.salt, QString::fromStdString(b["password"].get<std::string>()));
        a.user["guest"] = false;
        a.user["email"] = email.toStdString();
        return Reply::json(Json{{"user", a.user}});
    });

    // The account goes for good: its token stops working, its classes and memberships end.
    s.authed(QStringLiteral("DELETE"), QStringLiteral("/api/me"), [&s](Request& r) {
        Account& a = *r.account;
        // forget runs before the record and state are emptied, so it still sees them.
        journal::forget(s, a);
        s.closeAccount(a);
        a.email.clear();
        a.salt.clear();
        a.passwordHash.clear();
        // The Account object stays, but with an empty user record and state and no login details.
        a.user = Json::object();
        a.state = Json::object();
        return Reply::empty();
    });
});

}  // namespace
