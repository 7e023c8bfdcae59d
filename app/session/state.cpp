#include "app/session/state.h"

#include "app/base/api.h"
#include "app/base/teardown.h"
#include "app/session/reminders.h"

#include <algorithm>
#include <iterator>

App& App::I() {
    static App* instance = teardown::beforeApplication(new App);
    return *instance;
}

QString App::lang() const {
    if (!user_) return QStringLiteral("en");
    const Json& v = field(*user_, "lang");
    return v.is_null() ? QStringLiteral("en") : str(v);
}

bool App::onboarded() const {
    if (!user_) return false;
    const Json& v = field(*user_, "onboarded");
    return v.is_boolean() && v.get<bool>();
}

namespace {
const Json& requireMap(const Json& v, const char* what) {
    if (!v.is_object()) throw ReplyShapeError(std::string("reply without a map for ") + what);
    return v;
}
}  // namespace

QCoro::Task<void> App::start() {
    co_await Api::I().load();
    if (Api::I().token()) {
        try {
            const Json me = co_await Api::I().get(QStringLiteral("/api/me"));
            setUser(requireMap(field(requireMap(me, "/api/me"), "user"), "user"));
            co_return;
        } catch (const ApiError& e) {
            // Only a rejected token is replaced; any other failure keeps it for the next try.
            if (e.status != 401) throw;
        }
    }
    co_await createGuest();
}

namespace {
// Moves on at each sign-out: a reply asked for by the account that left is dropped.
int gAccount = 0;
}  // namespace

QCoro::Task<void> App::createGuest() {
    const Json reply = co_await Api::I().post(QStringLiteral("/api/auth/guest"), Json::object());
    requireMap(reply, "/api/auth/guest");
    const Json& token = field(reply, "token");
    // Without a token the new account could not be reached again: fail before touching the store.
    if (!token.is_string() || !Api::isBearerToken(qs(token.get_ref<const std::string&>()))) throw ReplyShapeError("guest reply without a token");
    const Json& user = requireMap(field(reply, "user"), "user");
    const Json userCopy = user;
    co_await Api::I().setToken(qs(token.get<std::string>()));
    setUser(userCopy);
}

namespace {
// Two Today replies alike but for their record, which setUser compares on its own.
bool sameApartFromUser(const Json& a, const Json& b) {
    if (!a.is_object() || !b.is_object()) return a == b;
    Json x = a, y = b;
    x.erase("user");
    y.erase("user");
    return x == y;
}
}  // namespace

QCoro::Task<void> App::refreshQuietly() {
    try {
        co_await refresh();
    } catch (const ApiError&) {
    } catch (const ReplyShapeError&) {}
}

QCoro::Task<void> App::refresh() {
    const int account = gAccount;
    const Json reply = co_await Api::I().get(QStringLiteral("/api/home"));
    if (account != gAccount) co_return;
    requireMap(reply, "/api/home");
    if (!home_ || !sameApartFromUser(*home_, reply)) pending_ |= Change::Plan;
    home_ = reply;
    setUser(requireMap(field(reply, "user"), "user"));
}

QCoro::Task<void> App::update(Json fields) {
    const int account = gAccount;
    const Json reply = co_await Api::I().put(QStringLiteral("/api/me"), std::move(fields));
    if (account != gAccount) co_return;
    setUser(requireMap(field(requireMap(reply, "/api/me"), "user"), "user"));
}

QCoro::Task<void> App::signOut() {
    ++gAccount;
    co_await Api::I().setToken(std::nullopt);
    // The device's reminders were this account's: the next learner starts with none.
    co_await Reminders::forgetAccount();
    user_.reset();
    home_.reset();
    pending_ = Change::All;
    co_await start();
}

double speedOf(const Json& user) {
    // Read leniently: a record whose speed is the text "0.9" must not fail every start.
    return asNumber(field(user, "speed")).value_or(0.75);
}

App::Changes App::difference(const std::optional<Json>& before, const Json& after) {
    if (!before || !before->is_object() || !after.is_object() || field(*before, "id") != field(after, "id")) return Change::All;
    static const char* const choices[] = {"lang", "tutor", "exam", "target_nclc", "target_date", "job", "speed", "start_level"};
    Changes out;
    auto note = [&](const std::string& key) {
        if (field(*before, key) == field(after, key)) return;
        if (key == "streak") out |= Change::Streak;
        else if (std::find(std::begin(choices), std::end(choices), key) != std::end(choices)) out |= Change::Settings;
        else out |= Change::User;
    };
    for (const auto& [key, value] : before->items()) note(key);
    for (const auto& [key, value] : after.items())
        if (!before->contains(key)) note(key);
    return out;
}

void App::setUser(Json user) {
    const Changes what = difference(user_, user) | pending_;
    pending_ = Change::None;
    user_ = std::move(user);
    emit changed(what);
}
