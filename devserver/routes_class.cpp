// Classes: a teacher creates one and hands out its code; a learner joins one class at a
// time. Kept in DevServer::world["classes"]; the demo account teaches a seeded class.

#include "devserver/journal.h"
#include "devserver/server.h"
#include "devserver/study.h"

#include <QRandomGenerator>

namespace {

// Codes avoid letters and digits that look alike (0/O, 1/I/L).
const char kAlphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
// E-mail of the account that teaches the seeded class; teaches() matches it through
// "teacher_email".
const std::string kDemoEmail = "demo@parlemontier.test";

// Creates the list on first use. If "classes" is not yet an array it becomes one, and when
// classes/demo holds a "class" object, that class is added with no teacher id, the demo e-mail as
// teacher_email, no members and the file's "students" as fixed rows.
Json& classes(DevServer& s) {
    Json& c = s.world["classes"];
    if (!c.is_array()) {
        c = Json::array();
        const Json demo = s.content(QStringLiteral("classes/demo"));
        if (demo.is_object() && demo.contains("class") && demo["class"].is_object()) {
            Json seeded = demo["class"];
            seeded["teacher"] = "";
            seeded["teacher_email"] = kDemoEmail;
            seeded["members"] = Json::array();
            seeded["seed_students"] = demo.value("students", Json::array());
            c.push_back(seeded);
        }
    }
    return c;
}

// An account teaches a class when its id equals "teacher", or when "teacher_email" is non-empty
// and equals its e-mail. Created classes use the id; the seeded class uses the e-mail.
bool teaches(const Json& c, const Account& a) {
    if (c.value("teacher", std::string()) == a.id.toStdString()) return true;
    const std::string email = c.value("teacher_email", std::string());
    return !email.empty() && email == a.email.toStdString();
}

// Returns a pointer into the classes array, so use it before that array changes. Returns null when
// the account is in no class.
Json* joinedBy(DevServer& s, const Account& a) {
    for (Json& c : classes(s))
        for (const Json& m : c.value("members", Json::array()))
            if (m == Json(a.id.toStdString())) return &c;
    return nullptr;
}

// The name comes from the account found by id, then from the one found by e-mail. It is "your
// teacher" when that account has no name, and a fixed name when neither account exists.
QString teacherName(DevServer& s, const Json& c) {
    if (Account* t = s.accountById(QString::fromStdString(c.value("teacher", std::string()))))
        return QString::fromStdString(t->user.value("name", std::string("your teacher")));
    if (Account* t = s.accountByEmail(QString::fromStdString(c.value("teacher_email", std::string()))))
        return QString::fromStdString(t->user.value("name", std::string("your teacher")));
    return QStringLiteral("Camille");
}

// Draws six characters from the 31 of kAlphabet (sizeof also counts the closing zero, hence the
// minus one), so there are 31^6, about 887 million, codes. It draws again until no class has the
// code.
std::string newCode(DevServer& s) {
    for (;;) {
        std::string code;
        for (int i = 0; i < 6; ++i) code += kAlphabet[QRandomGenerator::global()->bounded(int(sizeof kAlphabet - 1))];
        bool used = false;
        for (const Json& c : classes(s)) used = used || c.value("code", std::string()) == code;
        if (!used) return code;
    }
}

// Seeded students come first, then one row per member account that still exists; member ids with
// no account are skipped.
Json shownClass(DevServer& s, const Json& c) {
    Json out = Json::object();
    out["id"] = c["id"];
    out["code"] = c["code"];
    out["name"] = c["name"];
    Json students = Json::array();
    for (const Json& seed : c.value("seed_students", Json::array())) {
        Json row = seed;
        row.erase("days_ago");
        // "days_ago" is replaced by a "last_day" text for the day that many days back, so 3 gives
        // the text for three days ago.
        if (seed.contains("days_ago")) row["last_day"] = journal::lastDayText(standInToday().addDays(-seed.value("days_ago", 0))).toStdString();
        students.push_back(row);
    }
    for (const Json& m : c.value("members", Json::array()))
        if (Account* a = s.accountById(QString::fromStdString(m.get<std::string>()))) students.push_back(journal::studentRow(s, *a));
    out["students"] = students;
    return out;
}

Routes classRoutes([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/class"), [&s](Request& r) {
        Account& a = *r.account;
        Json reply = Json::object();
        // "joined" is null when the account is in no class.
        if (Json* c = joinedBy(s, a)) reply["joined"] = Json{{"name", (*c)["name"]}, {"teacher", teacherName(s, *c).toStdString()}};
        else reply["joined"] = nullptr;
        // Guests cannot teach, which matches the 403 of the create route.
        reply["can_teach"] = !a.guest;
        Json taught = Json::array();
        for (const Json& c : classes(s))
            if (teaches(c, a)) taught.push_back(shownClass(s, c));
        reply["classes"] = taught;
        return Reply::json(reply);
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/class/join"), [&s](Request& r) {
        // The code is trimmed and upper-cased, so " k7m2pq " finds the class coded K7M2PQ. A
        // missing or non-string code becomes empty and matches nothing.
        const std::string code = r.json.is_object() && r.json.contains("code") && r.json["code"].is_string()
                                     ? QString::fromStdString(r.json["code"].get<std::string>()).trimmed().toUpper().toStdString()
                                     : std::string();
        Json* found = nullptr;
        for (Json& c : classes(s))
            if (!code.empty() && c.value("code", std::string()) == code) found = &c;
        // The checks run in order: unknown code, the caller's own class, then any current
        // membership, since joining is refused while the account is in any class.
        if (!found) return Reply::error(404, QStringLiteral("No class has this code. Check it with your teacher."));
        if (teaches(*found, *r.account)) return Reply::error(409, QStringLiteral("You teach this class, so you cannot join it."));
        if (Json* now = joinedBy(s, *r.account)) {
            if (now == found) return Reply::error(409, QStringLiteral("You are already in this class."));
            return Reply::error(409, QStringLiteral("You are already in a class. Leave it first to join another."));
        }
        (*found)["members"].push_back(r.account->id.toStdString());
        return Reply::json(Json{{"joined", Json{{"name", (*found)["name"]}, {"teacher", teacherName(s, *found).toStdString()}}}});
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/class/leave"), [&s](Request& r) {
        Json* c = joinedBy(s, *r.account);
        if (!c) return Reply::error(409, QStringLiteral("You are not in a class."));
        // Members are rebuilt without the account id, so every copy of it goes.
        Json members = Json::array();
        for (const Json& m : c->value("members", Json::array()))
            if (m != Json(r.account->id.toStdString())) members.push_back(m);
        (*c)["members"] = members;
        return Reply::json(Json::object());
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/class"), [&s](Request& r) {
        if (r.account->guest) return Reply::error(403, QStringLiteral("Save your account with an e-mail in Settings before you create a class."));
        const QString name = r.json.is_object() && r.json.contains("name") && r.json["name"].is_string()
                                 ? QString::fromStdString(r.json["name"].get<std::string>()).trimmed()
                                 : QString();
        // The length is counted after trimming, in the UTF-16 units of the QString.
        if (name.size() < 2 || name.size() > 60) return Reply::error(422, QStringLiteral("A class name has 2 to 60 characters."));
        Json c = Json::object();
        // The id is "c" followed by a random 64-bit number written in base 36.
        c["id"] = QStringLiteral("c%1").arg(QRandomGenerator::global()->generate64(), 0, 36).toStdString();
        c["code"] = newCode(s);
        c["name"] = name.toStdString();
        c["teacher"] = r.account->id.toStdString();
        // With an empty teacher_email, only the id in "teacher" makes an account this class's
        // teacher.
        c["teacher_email"] = "";
        c["members"] = Json::array();
        classes(s).push_back(c);
        // Replies 201 with the new class in the same shape the list route uses.
        return Reply::json(shownClass(s, c), 201);
    });

    s.authed(QStringLiteral("DELETE"), QStringLiteral("/api/class/<id>"), [&s](Request& r) {
        const std::string id = r.param(QStringLiteral("id")).toStdString();
        Json& all = classes(s);
        // The first class with this id decides the outcome: 403 if the caller does not teach it.
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (it->value("id", std::string()) != id) continue;
            if (!teaches(*it, *r.account)) return Reply::error(403, QStringLiteral("Only the class's teacher can delete it."));
            // Erasing invalidates the iterator, so the route returns at once; the class's members
            // lose their class along with it.
            all.erase(it);
            return Reply::empty();
        }
        return Reply::error(404, QStringLiteral("This class does not exist any more."));
    });
});

}  // namespace
