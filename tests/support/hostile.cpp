/*
 * Builds hostile replies from a route's real reply and checks what a screen is left showing after
 * loading one. A static table maps each shape name to a maker; shapeNames gives the table's order
 * for test rows, and shape runs the maker of a given name. checkLoad ties this together: it
 * fetches the real reply, installs the shape as the server's answer through answer, opens the
 * screen and waits until it leaves Loading. It then judges the outcome through the route's own
 * left probe, problemFits and wrappedNumber.
 */
#include "tests/support/hostile.h"

#include "app/ui/kit/chip.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/screens/activity/game_frame.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"

#include <QLabel>
#include <QTest>

#include <memory>

#include <limits>

using namespace kit;

namespace hostile {

// Opening brackets followed by as many closing ones, so nested(3) is "[[[]]]": valid JSON whose
// depth alone is the hazard.
std::string nested(int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); }

QString longMessage() {
    QString message;
    while (message.size() < 10000) message += QStringLiteral("Le serveur est fatigué. ");
    // The sentence is appended whole until there are at least 10000 characters, so the last copy
    // usually overruns; truncating leaves exactly 10000.
    message.truncate(10000);
    return message;
}

namespace {

// A good reply but for one member nested deep inside it.
std::string withDeepMember(const Json& real, int depth) {
    std::string body = real.dump();
    body.pop_back();  // the closing brace
    // A comma is needed only when a member comes before the new one. For an empty map the body is
    // just "{" (size 1), so withDeepMember({}, 2) gives {"junk":[[]]}.
    if (body.size() > 1) body += ',';
    return body + R"("junk":)" + nested(depth) + "}";
}

std::string errorBody(const Json& message) {
    Json body = Json::object();
    body["message"] = message;
    return body.dump();
}

struct Maker {
    const char* name;
    std::function<Shape(const Json& real)> make;
};

// Absent and mangled replies carry status 200, and failed ones carry the given error status. Only
// mangled ones may set hugeNumbers, which makes checkLoad search the view for wrapped numbers.
Shape absent(const char* name, std::string body) { return {QString::fromLatin1(name), 200, std::move(body), Shape::Absent, false}; }
Shape failed(const char* name, int status, std::string body) { return {QString::fromLatin1(name), status, std::move(body), Shape::Failed, false}; }
Shape mangled(const char* name, const Json& reply, bool huge = false) { return {QString::fromLatin1(name), 200, reply.dump(), Shape::Mangled, huge}; }

const std::vector<Maker>& makers() {
    // Built once on first use. The order here is the order of shapeNames, and so of each route's
    // rows.
    static const std::vector<Maker> all = {
        {"nested 100000", [](const Json&) { return absent("nested 100000", nested(100000)); }},
        {"nested 48000 in a member", [](const Json& r) { return absent("nested 48000 in a member", withDeepMember(r, 48000)); }},
        {"nested 300", [](const Json&) { return absent("nested 300", nested(300)); }},
        {"not JSON", [](const Json&) { return absent("not JSON", "<html><body>Bad gateway</body></html>"); }},
        {"cut short",
         [](const Json& r) {
             // Cut at a character's start, so the rest stays valid UTF-8.
             std::string body = r.dump();
             // Starts at the middle and steps back over continuation bytes (10xxxxxx), so the cut
             // lands on a character's first byte; a 10-byte body starts at 5.
             size_t cut = body.size() / 2;
             while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) --cut;
             return absent("cut short", body.substr(0, cut));
         }},
        {"a list", [](const Json&) { return absent("a list", R"([{"id":1},"x",null])"); }},
        {"a text", [](const Json&) { return absent("a text", R"("bonjour")"); }},
        {"null", [](const Json&) { return absent("null", "null"); }},
        {"empty body", [](const Json&) { return absent("empty body", ""); }},
        {"500 long message", [](const Json&) { return failed("500 long message", 500, errorBody(ss(longMessage()))); }},
        {"500 message a map",
         [](const Json&) {
             Json m = Json::object();
             m["text"] = 1e308;
             return failed("500 message a map", 500, errorBody(m));
         }},
        {"404 plain text", [](const Json&) { return failed("404 plain text", 404, "Not Found"); }},
        {"503 HTML", [](const Json&) { return failed("503 HTML", 503, "<html>Service Unavailable</html>"); }},
        {"every number 1e308", [](const Json& r) { return mangled("every number 1e308", withNumbers(r, Json(1e308)), true); }},
        {"every number -1e308", [](const Json& r) { return mangled("every number -1e308", withNumbers(r, Json(-1e308)), true); }},
        {"every number 2^64", [](const Json& r) { return mangled("every number 2^64", withNumbers(r, Json(18446744073709551616.0)), true); }},
        {"every number -2^63", [](const Json& r) { return mangled("every number -2^63", withNumbers(r, Json(std::numeric_limits<std::int64_t>::min()))); }},
        {"texts and numbers swapped", [](const Json& r) { return mangled("texts and numbers swapped", swapped(r, 0)); }},
        {"lists and maps swapped", [](const Json& r) { return mangled("lists and maps swapped", swapped(r, 1)); }},
        {"every member null", [](const Json& r) { return mangled("every member null", swapped(r, 2)); }},
        {"scalars as maps", [](const Json& r) { return mangled("scalars as maps", swapped(r, 3)); }},
        {"blank texts and lists", [](const Json& r) { return mangled("blank texts and lists", swapped(r, 4)); }},
    };
    return all;
}

// Replaces one value by a value of another kind. Kind 0 swaps texts and numbers. Kind 1 swaps
// lists and maps, and a list keeps its first item under "0", or null when the list is empty. Kind
// 2 gives null, kind 3 wraps a scalar in {"value": v}, and any other kind blanks texts and empties
// lists. Values that the kind does not target come back unchanged.
Json swapOne(const Json& v, int kind) {
    switch (kind) {
    case 0:
        if (v.is_string()) return Json(12345);
        if (v.is_number()) return Json("douze");
        return v;
    case 1:
        if (v.is_array()) {
            Json m = Json::object();
            m["0"] = v.empty() ? Json() : v[0];
            return m;
        }
        if (v.is_object()) return Json::array({Json("x"), Json(1)});
        return v;
    case 2:
        return Json();
    case 3:
        if (v.is_primitive()) {
            Json m = Json::object();
            m["value"] = v;
            return m;
        }
        return v;
    default:
        if (v.is_string()) return Json("");
        if (v.is_array()) return Json::array();
        return v;
    }
}

// Depth first: each child is rebuilt below, then swapped itself, read from the untouched v while
// its copy in out is overwritten. v itself never goes through swapOne, so a top-level map stays a
// map. With kind 1, {"a":{"b":1}} becomes {"a":["x",1]}.
Json swapBelow(const Json& v, int kind) {
    Json out = v;
    if (v.is_object()) {
        for (auto it = out.begin(); it != out.end(); ++it) it.value() = swapOne(swapBelow(v.at(it.key()), kind), kind);
    } else if (v.is_array()) {
        for (size_t i = 0; i < out.size(); ++i) out[i] = swapOne(swapBelow(v[i], kind), kind);
    }
    return out;
}

}  // namespace

QStringList shapeNames() {
    QStringList names;
    for (const Maker& m : makers()) names << QString::fromLatin1(m.name);
    return names;
}

// A real reply that is not a map is replaced by an empty map, so every maker sees a map. A name
// not in the table ends the run through qFatal.
Shape shape(const QString& name, const Json& real) {
    for (const Maker& m : makers())
        if (name == QLatin1String(m.name)) return m.make(real.is_object() ? real : Json::object());
    qFatal("unknown shape");
}

// Any number, the top value included, becomes n, while other scalars are kept. With n = 1e308,
// {"a":[1,"2"]} becomes {"a":[1e308,"2"]}.
Json withNumbers(const Json& v, const Json& n) {
    if (v.is_number()) return n;
    Json out = v;
    if (v.is_object()) {
        for (auto it = out.begin(); it != out.end(); ++it) it.value() = withNumbers(v.at(it.key()), n);
    } else if (v.is_array()) {
        for (size_t i = 0; i < out.size(); ++i) out[i] = withNumbers(v[i], n);
    }
    return out;
}

Json swapped(const Json& v, int kind) { return swapBelow(v, kind); }

const char* name(Left left) {
    switch (left) {
    case Left::Loading:
        return "still loading";
    case Left::Error:
        return "error panel";
    case Left::Empty:
        return "empty state";
    case Left::Done:
        return "content";
    }
    return "?";
}

// Skips widgets hidden relative to root and takes the text of the first matching text type. A
// widget with an accessible name also adds that name, so one widget can give two entries. A null
// root gives an empty list.
QStringList textsOnView(QWidget* root) {
    QStringList out;
    if (!root) return out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root)) continue;
        if (auto* t = qobject_cast<PmText*>(w)) out << t->text();
        else if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        else if (auto* c = qobject_cast<PmChip*>(w)) out << c->text();
        else if (auto* g = qobject_cast<GmChip*>(w)) out << g->text();
        if (!w->accessibleName().isEmpty()) out << w->accessibleName();
    }
    return out;
}

// Matches substrings, so a minus sign or a unit around the number still counts. Returns the first
// text containing one.
std::optional<QString> wrappedNumber(QWidget* root) {
    for (const QString& t : textsOnView(root))
        // The ends of the 64-bit ranges, where a conversion out of range lands; a number
        // shown in its own text form ("1e+308") is what the server sent, not a fault.
        for (const char* end : {"9223372036854775807", "9223372036854775808", "18446744073709551615"})
            if (t.contains(QLatin1String(end))) return t;
    return std::nullopt;
}

// why must be non-null and is written only on failure. The panel is the first PmProblem visible
// under window.
bool problemFits(QWidget* window, QString* why) {
    auto* problem = shown<PmProblem>(window);
    if (!problem) return *why = QStringLiteral("no error panel"), false;
    auto* retry = problem->findChild<QWidget*>(QStringLiteral("retry"));
    if (!retry || !retry->isVisibleTo(window)) return *why = QStringLiteral("no Try again"), false;
    // Inside the window and inside every clipping ancestor (a scroll area's viewport).
    for (QWidget* w = retry->parentWidget(); w && w != window; w = w->parentWidget()) {
        // Each ancestor up to the window must hold the button's whole rectangle in its own
        // coordinates, so a button half scrolled out of a viewport fails here.
        const QRect r(retry->mapTo(w, QPoint(0, 0)), retry->size());
        if (!w->rect().contains(r)) return *why = QStringLiteral("Try again out of view"), false;
    }
    if (!window->rect().contains(QRect(retry->mapTo(window, QPoint(0, 0)), retry->size()))) return *why = QStringLiteral("Try again outside the window"), false;
    auto* text = problem->findChild<PmText*>(QStringLiteral("problemMessage"));
    // Lines are measured at the text's current width. A panel without a "problemMessage" child
    // passes this step.
    if (text && text->lines(text->width()).size() > PmProblem::kMessageLines) return *why = QStringLiteral("message not bounded"), false;
    return true;
}

// Having no toast counts as fitting. Otherwise the toast's text must wrap within Toast::kMaxLines,
// and its geometry must lie inside the window's rectangle.
bool toastFits(QWidget* window, QString* why) {
    Toast* toast = Toast::current(window);
    if (!toast) return true;
    auto* text = toast->findChild<PmText*>(QStringLiteral("toastText"));
    if (text && text->lines(text->width()).size() > Toast::kMaxLines) return *why = QStringLiteral("toast not bounded"), false;
    if (!window->rect().contains(toast->geometry())) return *why = QStringLiteral("toast outside the window"), false;
    return true;
}

// The fault is a map holding the status and the body as a string, plus the method only when one is
// given.
void answer(TestServer& server, const QString& path, int status, const std::string& body, const QString& method) {
    Json f = Json::object();
    f["status"] = status;
    f["body"] = body;
    if (!method.isEmpty()) f["method"] = ss(method);
    server.fault(path, f);
}

void answer(TestServer& server, const QString& path, const Shape& shape, const QString& method) { answer(server, path, shape.status, shape.body, method); }

// A screen without a GameFrame, or a frame with neither error nor data, counts as loading. The
// error is tested first, so a frame holding both reads as Error.
Left frameLeft(QWidget* screen) {
    auto* frame = screen ? screen->findChild<GameFrame*>() : nullptr;
    if (!frame) return Left::Loading;
    if (frame->error()) return Left::Error;
    if (!frame->data()) return Left::Loading;
    return frame->data()->empty() ? Left::Empty : Left::Done;
}

// Each route gives an "as sent" row with an empty shape, meaning the real reply untouched, then
// one row per shape. With 22 shapes, 2 routes make 46 rows.
void loadRows(const std::vector<LoadRoute>& routes) {
    QTest::addColumn<int>("route");
    QTest::addColumn<QString>("shape");
    for (size_t i = 0; i < routes.size(); ++i) {
        QTest::newRow(qPrintable(routes[i].name + QStringLiteral(", as sent"))) << int(i) << QString();
        for (const QString& s : shapeNames()) QTest::newRow(qPrintable(routes[i].name + QStringLiteral(", ") + s)) << int(i) << s;
    }
}

// Each QVERIFY2 returns from this function on failure, so the checks after a failed one are
// skipped.
void checkLoad(TestServer& server, const LoadRoute& route, const QString& shapeName) {
    std::optional<Shape> s;
    if (!shapeName.isEmpty()) {
        const QString token = harness::store()->values.value(QStringLiteral("token")).toString();
        const TestServer::Answer real = server.call(QStringLiteral("GET"), route.path, nullptr, token);
        QVERIFY2(real.status == 200 && real.json.is_object(), qPrintable(route.path + QStringLiteral(" has no real reply")));
        s = shape(shapeName, real.json);
        answer(server, route.path, *s, QStringLiteral("GET"));
    }
    // This drops the call made just above, so the "was called" check sees only the screen's own
    // request.
    server.clearLog();
    Navigator nav(route.open());
    nav.resize(420, 820);
    nav.show();
    QWidget* screen = &nav;
    Left left = Left::Loading;
    const bool ended = QTest::qWaitFor(
        [&] {
            left = route.left(screen);
            return left != Left::Loading;
        },
        15000);
    QVERIFY2(ended, "the screen is still loading");
    QVERIFY2(!server.requests(route.path, QStringLiteral("GET")).empty(), qPrintable(route.path + QStringLiteral(" was not called")));
    // Every part of what is on view paints.
    QVERIFY(!nav.grab().isNull());
    // An untouched reply must give Done, an absent shape the route's absent outcome, and a failed
    // shape Error. A mangled shape accepts whatever left is, and is checked only against Error
    // just below.
    const Left expected = !s ? Left::Done : s->kind == Shape::Absent ? route.absent : s->kind == Shape::Failed ? Left::Error : left;
    if (s && s->kind == Shape::Mangled) QVERIFY2(left != Left::Error, "a map with wrong members read as a failed load");
    QVERIFY2(left == expected, qPrintable(QStringLiteral("left with the %1, not the %2").arg(QLatin1String(name(left)), QLatin1String(name(expected)))));
    if (left == Left::Error) {
        QString why;
        QVERIFY2(problemFits(&nav, &why), qPrintable(why));
    }
    if (s && s->hugeNumbers) {
        const auto wrapped = wrappedNumber(&nav);
        // Shows at most the first 120 characters of the offending text.
        QVERIFY2(!wrapped, qPrintable(QStringLiteral("shows \"%1\"").arg(wrapped.value_or(QString()).left(120))));
    }
}

// A request fails when it has an x-injected header or an authorization value holding a byte below
// 0x20 or 0x7F. A request without authorization passes the second test.
bool headersClean(const std::vector<Json>& requests) {
    for (const Json& r : requests) {
        const Json& h = r["headers"];
        if (h.contains("x-injected")) return false;
        if (h.contains("authorization")) {
            const std::string a = h["authorization"].get<std::string>();
            for (unsigned char c : a)
                if (c < 0x20 || c == 0x7F) return false;
        }
    }
    return true;
}

}  // namespace hostile
