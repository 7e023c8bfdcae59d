// The Progress tab's figures, computed from the learner's journal.

#include "devserver/journal.h"
#include "devserver/server.h"

namespace {

Routes progressRoutes([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/progress"), [&s](Request& r) { return Reply::json(journal::progress(s, *r.account)); });
});

}  // namespace
