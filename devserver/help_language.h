#pragma once
// The language of a screen's help. The stand-in carries its hints, twists, the English of
// its lines and its glosses in English only; its goals also come in Hindi and Punjabi. A
// screen keeps one language, so a learner who chose another language gets the goals in
// English too, like the rest of the screen.

#include "devserver/server.h"

// A goal ({"en": …, "hi": …, "pa": …} or a text) as the learner's screen shows it.
Json goalForLearner(const Json& goal, const Account& learner);
