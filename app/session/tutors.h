#pragma once
// The tutors as the server gives them: the public list and each tutor's greeting.

#include "app/base/json.h"

#include <QCoroTask>
#include <QString>

#include <vector>

namespace tutors {

// GET /api/public/tutors: the maps of its "tutors" list, in order; a reply that is not a
// map or has no list gives none; a "tutors" that is not a list fails.
QCoro::Task<std::vector<Json>> fetchList();
// GET /api/public/tutor-hello for one tutor; a reply that is not a map fails.
QCoro::Task<Json> fetchHello(QString id);

}  // namespace tutors
