#pragma once
// What follows the learner's record: the voice's speed and the language glosses are asked
// in. The session and speech know nothing of each other; this ties them, once per run,
// before anything else listens to the session.

void pmTieSessionToSpeech();
