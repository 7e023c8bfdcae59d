#include "app/session/state.h"

#include "app/base/api.h"
#include "app/base/teardown.h"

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
    if (!token.is_string() || !Api::isBearerToken(qs(token.get_ref<const std::string&>())))
        throw ReplyShapeError("guest reply without a token");
    const Json& user = requireMap(field(reply, "user"), "user");
    const Json userCopy = user;
    co_await Api::I().setToken(qs(token.get<std::string>()));
    setUser(userCopy);
}

QCoro::Task<void> App::refresh() {
    const int account = gAccount;
    const Json reply = co_await Api::I().get(QStringLiteral("/api/home"));
    if (account != gAccount) co_return;
    requireMap(reply, "/api/home");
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
    user_.reset();
    home_.reset();
    co_await start();
}

double speedOf(const Json& user) {
    // Read leniently: a record whose speed is the text "0.9" must not fail every start.
    return asNumber(field(user, "speed")).value_or(0.75);
}

void App::setUser(Json user) {
    user_ = std::move(user);
    emit changed();
}
