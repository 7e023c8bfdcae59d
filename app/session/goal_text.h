#pragma once
// How a mission goal reads: a goal is a text, or a map from language codes to texts.

#include "app/base/json.h"

#include <QString>

// The goal in lang: for a map its lang entry, else its "en" entry, else ""; any other
// value in its text form.
QString goalText(const Json& goal, const QString& lang);
// The same in the learner's language.
QString goalText(const Json& goal);
